// The exit confirmation and the leave-or-stay message: built on first use, unloaded by hiding.
#include "core/client.h"
#include "core/lobby.h"
#include "core/timers.h"
#include "props/plugin.h"
#include "records/settle.h"
#include "shell/shell.h"
#include "table/leave.h"
#include "view/view.h"

namespace zorvan {
namespace {

constexpr int kTw = ui::kTwipsPerPixel;

// The dialog is built and added to c.forms only on the first call and then reused. Later changes
// happen through its captions and visibility.
ExitForm& ExitDialog(Client& c) {
    auto& l = c.leave;
    if (!l.frmExit) {
        l.frmExit = std::make_unique<ExitForm>();
        auto& f = *l.frmExit;
        f.picture = ui::Picture::Named("frmExit");
        // The window is its picture's size: the lines sit under the title bar, the buttons show
        // the dialog-button pictures at their own size.
        f.Width = 280 * kTw;
        f.Height = 140 * kTw;
        f.add(f.Label1, "Label1");
        f.Label1.Move(16 * kTw, 44 * kTw, 248 * kTw, 20 * kTw);
        f.add(f.Label2, "Label2");
        f.Label2.Move(16 * kTw, 68 * kTw, 248 * kTw, 20 * kTw);
        // Both lines are centred. Label2, the warning line, is drawn in red.
        for (ui::Label* l : {&f.Label1, &f.Label2}) {
            l->alignment = ui::Alignment::Center;
            l->FontSize = 10.5;
        }
        f.Label2.ForeColor = ui::Rgb{200, 0, 0};
        f.add(f.pbCloseMe, "pbCloseMe");
        f.pbCloseMe.Move(55 * kTw, 98 * kTw, 70 * kTw, 30 * kTw);
        f.pbCloseMe.picture = ui::Picture::Gif(c.images.dialogButtons[0]);
        f.add(f.pbCancel, "pbCancel");
        f.pbCancel.Move(155 * kTw, 98 * kTw, 70 * kTw, 30 * kTw);
        f.pbCancel.picture = ui::Picture::Gif(c.images.dialogButtons[2]);
        f.pbCloseMe.events.Click = [&c](ui::Control&) { RunGuarded(c, [&] { ConfirmExit(c); }); };
        f.pbCancel.events.Click = [&c](ui::Control&) { RunGuarded(c, [&] { UnloadExitConfirm(c); }); };
        MakeTranslucent(c, f);
        c.forms.push_back(&f);
    }
    return *l.frmExit;
}

// Built lazily like the exit dialog. Its single label word-wraps over 56 pixels to hold a longer
// message.
OtherExitForm& OtherExit(Client& c) {
    auto& l = c.leave;
    if (!l.frmOtherExit) {
        l.frmOtherExit = std::make_unique<OtherExitForm>();
        auto& f = *l.frmOtherExit;
        f.picture = ui::Picture::Named("frmOtherExit");
        f.Width = 320 * kTw;
        f.Height = 160 * kTw;
        f.add(f.Label1, "Label1");
        f.Label1.Move(20 * kTw, 46 * kTw, 280 * kTw, 56 * kTw);
        f.Label1.WordWrap = true;
        f.Label1.alignment = ui::Alignment::Center;
        f.Label1.FontSize = 10.5;
        f.add(f.imgOK, "imgOK");
        f.imgOK.Move(75 * kTw, 112 * kTw, 70 * kTw, 30 * kTw);
        f.imgOK.picture = ui::Picture::Gif(c.images.dialogButtons[0]);
        f.add(f.imgCancel, "imgCancel");
        f.imgCancel.Move(175 * kTw, 112 * kTw, 70 * kTw, 30 * kTw);
        f.imgCancel.picture = ui::Picture::Gif(c.images.dialogButtons[2]);
        f.imgOK.events.Click = [&c](ui::Control&) { RunGuarded(c, [&] { OtherExitLeave(c); }); };
        f.imgCancel.events.Click = [&c](ui::Control&) { RunGuarded(c, [&] { OtherExitStay(c); }); };
        MakeTranslucent(c, f);
        c.forms.push_back(&f);
    }
    return *l.frmOtherExit;
}

// Centred over the main window, on top and brought forward.
void ShowOver(Client& c, ui::Form& f) {
    ui::CentreOver(f, c.main);
    f.Topmost = true;
    f.Show();
    f.raiseRequested = true;
    ++f.revision;
}

// The end of a table in a leave: minimised and the lobby forward, or the end when it is gone.
void BackToLobbyOrEnd(Client& c) {
    // Without a lobby the program is ended.
    if (!LobbyExists(c)) c.os.EndProgram();
    MinimizeMainWindow(c);
    RestoreLobby(c);
}

}  // namespace

bool ExitConfirmVisible(const Client& c) { return c.leave.frmExit && c.leave.frmExit->Visible; }
bool OtherExitVisible(const Client& c) { return c.leave.frmOtherExit && c.leave.frmOtherExit->Visible; }
// Returns an empty text when the window was never built. It does not create the window.
std::string OtherExitText(const Client& c) { return c.leave.frmOtherExit ? c.leave.frmOtherExit->Label1.Caption.get() : ""; }

// Builds the window on first use.
void SetOtherExitText(Client& c, const std::string& text) { OtherExit(c).Label1.Caption = text; }

void ShowOtherExit(Client& c, const std::string& text) {
    SetOtherExitText(c, text);
    ShowOver(c, OtherExit(c));
}

// Shows the window with whatever text it last held.
void ShowOtherExitAgain(Client& c) { ShowOver(c, OtherExit(c)); }

void UnloadOtherExit(Client& c) {
    // Only hides the window. The form is kept for the next show.
    if (c.leave.frmOtherExit) c.leave.frmOtherExit->Hide();
}

// The captions are reset on every call. A call while the dialog is visible hides it instead.
void ShowExitConfirm(Client& c) {
    if (PluginLoaded(c)) PluginSetBankState(c, 2);
    auto& f = ExitDialog(c);
    f.Label1.Caption = "您真的要退出吗？";
    f.Label1.Visible = true;
    f.Label2.Caption = "游戏正在进行，逃跑会扣分！";
    f.Label2.Visible = false;
    if (f.Visible) {
        f.Hide();
        return;
    }
    // The penalty line shows only during a game and only for a seated player, not a spectator.
    f.Label2.Visible = c.round.g_GameInProgress && !c.login.g_Spectator;
    ShowOver(c, f);
}

void ConfirmExit(Client& c) {
    if (PluginLoaded(c)) {
        PluginUpdateMyProp(c, false);
        // The 250 ms wait runs only when a plug-in is loaded. An ended table returns before any
        // leave packet is sent.
        if (!WaitMs(c, 250)) return;  // the table ended meanwhile: nothing is left to leave
    }
    c.round.g_GameInProgress = false;
    // The leave packet is sent only on a connected socket. The link watch and its tick count are
    // cleared first.
    if (c.os.socket.state() == platform::Socket::kConnected) {
        c.pump.g_WatchLink = false;
        c.pump.g_WatchTicks = 0;
        SendLeavePacket(c);
    }
    c.round.g_RoundCountB = 0;
    // If leaving fails, the dialog stays up and the hero totals are kept.
    if (!LeaveAndResetTable(c)) return;
    ClearHeroTotals(c);
    UnloadExitConfirm(c);
    BackToLobbyOrEnd(c);
}

// Unlike ConfirmExit, this path sends no leave packet. It leaves the table first and only then
// clears the round count.
void OtherExitLeave(Client& c) {
    if (!LeaveAndResetTable(c)) return;
    c.round.g_RoundCountB = 0;
    ClearHeroTotals(c);
    UnloadOtherExit(c);
    BackToLobbyOrEnd(c);
}

void OtherExitStay(Client& c) {
    // Staying marks the table closed and the game over without leaving. The player remains on the
    // closed table.
    c.table.g_TableClosed = true;
    c.round.g_GameInProgress = false;
    c.pump.g_WatchLink = false;
    UnloadOtherExit(c);
}

}  // namespace zorvan
