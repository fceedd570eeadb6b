#include "app/main_form.h"

#include "app/startup.h"
#include "core/client.h"
#include "core/lobby.h"
#include "props/plugin.h"
#include "records/settle.h"
#include "shell/shell.h"
#include "social/bubbles.h"
#include "social/memory.h"
#include "social/phrases.h"
#include "table/buttons.h"
#include "table/leave.h"
#include "table/table.h"
#include "view/adviews.h"

namespace zorvan {

// The client is put together here, on top of every subsystem: its windows, then the events of
// the socket and the lobby.
Client::Client(platform::Platform& o) : os(o) {
    tableActions.resetTable = ResetTable;
    tableActions.leaveTable = LeaveTable;
    forms.push_back(&main);
    BuildMainForm(*this);
    InstallCoreEvents(*this);
}

namespace {

// The main window's events that reach every subsystem: the drag strip, resizing, activation.
void InstallMainWindowEvents(Client& c) {
    MainForm& f = c.main;
    f.LbMove.events.MouseDown = [&c](ui::Control&, const ui::MouseEvent& e) { DragStripMouseDown(c, e.button); };
    f.events.Resize = [&c] { OnMainResize(c); };
    f.events.Activate = [&c] { OnMainActivate(c); };
}

}  // namespace

void OnMainResize(Client& c) {
    MainForm& f = c.main;
    if (f.windowState == ui::WindowState::Minimised) {
        HideSpeechBubbles(c);
        return;
    }
    f.raiseRequested = true;
    MinimizeLobby(c);
    if (c.table.g_Away) {
        c.login.g_HiddenMode = false;
        c.table.g_Away = false;
        c.login.g_ShortTurnTime = 1;
        ClearTimeoutMark(c);
    }
    c.pump.g_TimeoutCount = 0;
    if (SettledRounds(c) > 0 || c.round.g_GameInProgress) ResetSpeechBubbles(c);
    if (PluginLoaded(c)) PluginFixBuffPos(c);
}

void OnMainActivate(Client& c) { c.main.Chat.SetFocus(); }

void DragStripMouseDown(Client& c, int button) {
    if (button != static_cast<int>(ui::MouseButton::Left)) return;
    HideChatHistory(c);
    HidePhraseWindow(c);
    c.main.moveRequested = true;
}

void BuildMainForm(Client& c) {
    MainForm& f = c.main;
    f.Caption = "qelt";
    f.windowState = ui::WindowState::Minimised;
    f.add(f.Pic1, "Pic1");
    f.add(f.Pic2, "Pic2");
    f.Pic2.Visible = false;
    f.Pic1.picture = ui::Picture::Named("Pic1");
    f.Pic2.picture = ui::Picture::Named("Pic2");

    f.add(f.imgDilan, "imgDilan", &f.Pic1);
    f.add(f.imgDinglan, "imgDinglan", &f.Pic1);
    f.imgDilan.picture = ui::Picture::Named("imgDilan");
    f.imgDinglan.picture = ui::Picture::Named("imgDinglan");

    for (int i = 0; i < 2; ++i) f.addArrayElement(f.Sysmsg, "Sysmsg", i, &f.Pic1);
    f.add(f.Time_Img, "Time_Img", &f.Pic1);
    f.Time_Img.picture = ui::Picture::Named("Time_Img");
    f.Time_Img.Visible = false;
    f.add(f.Number, "Number", &f.Pic1);
    f.Number.Visible = false;
    f.add(f.Location, "Location", &f.Pic1);
    f.Location.FontSize = 12;
    f.Location.ForeColor = ui::Rgb{255, 255, 0};  // yellow: the plate under the room name is dark brown
    f.addArrayElement(f.AnNiu, "AnNiu", 0, &f.Pic1);
    f.add(f.Chat, "Chat", &f.Pic1);
    f.Chat.MaxLength = 100;
    f.Chat.FontSize = 15.75;
    BuildShellControls(c);
    InstallMainWindowEvents(c);
    BuildTableControls(c);
    // The animated views sit on the table; their ticks run guarded like every other timer.
    for (ui::AniGif* v : {&f.bombPlayer, &f.ucAniGIF1}) {
        f.add(*v, v == &f.bombPlayer ? "bombPlayer" : "ucAniGIF1", &f.Pic1);
        v->attach(&c.os.loop, c.os.downloads, [&c](const std::function<void()>& fn) { RunGuarded(c, fn); });
    }
    BuildAdViews(c);
    // The props' boxes, label and flights lie over everything else on the table.
    BuildPropControls(c);
    // The room name is drawn on its plate imgLocation, which the table controls add later.
    f.Location.ZOrder(0);
    SizeDesignPictures(c);
}

}  // namespace zorvan
