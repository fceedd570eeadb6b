/*
 * Builds the nine main buttons on the table's bottom bar and routes their clicks, hover and the
 * function keys. CreateMainButtons places and wires them, and every event runs through RunGuarded
 * into ButtonMouseMove, ClickMainButton or the key handlers. Hover state lives in
 * table.g_ButtonHover: ButtonMouseMove sets a mark and shows the highlighted entry (normal + 1),
 * and RestoreButtonPictures clears the marks and reloads the normal entries when the mouse reaches
 * the table or the bottom bar pictures. The table's key handler sets the time-out and away flags
 * before passing the key on to OnMainKeyDown.
 */
#include "table/buttons.h"

#include <cmath>
#include <initializer_list>

#include "core/client.h"
#include "core/lobby.h"
#include "core/packets.h"
#include "core/connect.h"
#include "media/images.h"
#include "media/sound.h"
#include "table/sound_settings.h"
#include "round/trick.h"
#include "props/plugin.h"
#include "records/boards.h"
#include "records/settle.h"
#include "view/view.h"
#include "shell/shell.h"
#include "social/chat.h"
#include "social/memory.h"
#include "social/phrases.h"
#include "table/leave.h"
#include "table/seats.h"
#include "table/table.h"

namespace zorvan {
namespace {

// Key codes of F1 and F6, with F2..F5 lying between them, and of the C key. Alt is the bit of
// value 4 in the shift state.
constexpr int kF1 = 112, kF6 = 117;
constexpr int kKeyC = 67;
constexpr int kAltMask = 4;

// Guards every index into the per-button hover and pressed arrays, which hold exactly kMainButtons
// entries.
bool IsButton(int button) { return button >= 0 && button < kMainButtons; }
std::size_t At(int button) { return static_cast<std::size_t>(button); }

int Twips(double v) { return static_cast<int>(std::nearbyint(v)); }

// Strips only the space character, not tabs. "  ab " gives "ab", and a text made only of spaces
// gives an empty string.
std::string TrimSpaces(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Does nothing unless a plug-in is loaded.
void TellPluginWindowChanged(Client& c) {
    if (PluginLoaded(c)) PluginSetBankState(c, 2);
}

}  // namespace

void CreateMainButtons(Client& c) {
    MainForm& f = c.main;
    // Only elements 1..8 are loaded here. Element 0 must already exist before it is moved below.
    for (int i = 1; i < kMainButtons; ++i) f.AnNiu.Load(i);
    // 0 beside the chat box; 1-4 and 5-8 in two rows 70 pixels apart, the second row 32 lower.
    f.AnNiu[0].Move(SX(c, 573), SY(c, 731), SX(c, 50), SY(c, 30));
    for (int i = 1; i < kMainButtons; ++i) {
        // Example: for button 6, col = 1 and row = 1, so it goes to table pixels (718, 731).
        int col = (i - 1) % 4, row = (i - 1) / 4;
        f.AnNiu[i].Move(SX(c, 648 + 70 * col), SY(c, 699 + 32 * row), SX(c, 60), SY(c, 30));
        f.AnNiu[i].Visible = true;
    }
    // Clearing the marks first lets the first mouse move over any button highlight it.
    c.table.g_ButtonHover.fill(false);
    for (int i = 0; i < kMainButtons; ++i) {
        auto& b = f.AnNiu[i];
        b.Stretch = true;
        ShowButtonPicture(c, i, NormalButtonEntry(c, i));
        b.events.Click = [&c](ui::Control& ctl) { RunGuarded(c, [&] { ClickMainButton(c, ctl.Index()); }); };
        b.events.MouseMove = [&c](ui::Control& ctl, const ui::MouseEvent&) {
            RunGuarded(c, [&] { ButtonMouseMove(c, ctl.Index()); });
        };
    }
    // While this mark is set, a ready click only hides the boards and clears g_FreshTable. The
    // mark has to be cleared before a ready click does anything more.
    c.table.g_ButtonPressed[2] = true;

    f.events.KeyDown = [&c](int key, int shift) { RunGuarded(c, [&] { OnMainKeyDown(c, key, shift); }); };
    for (ui::PictureBox* table : {&f.Pic1, &f.Pic2})
        table->events.KeyDown = [&c](ui::Control&, int key, int shift) {
            RunGuarded(c, [&] { OnTableKeyDown(c, key, shift); });
        };
    f.Pic1.events.MouseMove = [&c](ui::Control&, const ui::MouseEvent&) {
        RunGuarded(c, [&] {
            RestoreButtonPictures(c);
            RestoreOperationPictures(c);
        });
    };
    // The main buttons stand on the bottom bar: a mouse that leaves one for the bar, the room
    // plate or the top bar (rather than the table) gives the normal pictures back as well.
    for (ui::Control* ctl : std::initializer_list<ui::Control*>{&f.imgDilan, &f.imgDinglan, &f.imgLocation}) {
        // The previous handler is kept and called first, so the bar's own mouse-move behaviour
        // still runs.
        auto before = ctl->events.MouseMove;
        ctl->events.MouseMove = [&c, before](ui::Control& self, const ui::MouseEvent& e) {
            if (before) before(self, e);
            RunGuarded(c, [&] {
                RestoreButtonPictures(c);
                RestoreOperationPictures(c);
            });
        };
    }
}

// An out-of-range button or entry, or an element that is not loaded, leaves the current picture as
// it is.
void ShowButtonPicture(Client& c, int button, int entry) {
    if (!IsButton(button) || entry < 0 || entry >= static_cast<int>(c.images.buttons.size())) return;
    if (!c.main.AnNiu.exists(button)) return;
    LoadGifResource(c, c.images.buttons[At(entry)], "GIF", c.main.AnNiu[button]);
}

// Buttons 0 and 1 map to entries 0 and 2. The ready button uses two pairs (4/5 and 6/7), so button
// 3 starts at 8 and button 8 at 18.
int NormalButtonEntry(const Client& c, int button) {
    if (button < 2) return 2 * button;
    if (button == 2) return SettledRounds(c) <= 0 && c.table.g_FreshTable ? 4 : 6;
    return 2 * button + 2;
}

void ButtonMouseMove(Client& c, int button) {
    // An already marked button returns at once, so the picture is not reloaded on every move
    // inside the button.
    if (!IsButton(button) || c.table.g_ButtonHover[At(button)]) return;
    c.table.g_ButtonHover[At(button)] = true;
    ShowButtonPicture(c, button, HighlightedButtonEntry(c, button));
}

void RestoreButtonPictures(Client& c) {
    for (int i = 0; i < kMainButtons; ++i) {
        if (!c.table.g_ButtonHover[At(i)]) continue;
        c.table.g_ButtonHover[At(i)] = false;
        ShowButtonPicture(c, i, NormalButtonEntry(c, i));
    }
}

// Indexes outside 0..8 do nothing.
void ClickMainButton(Client& c, int button) {
    switch (button) {
    case 0: ClickSendChat(c); break;
    case 1: ClickChatHistory(c); break;
    case 2: ClickReady(c); break;
    case 3: ClickSoundSettings(c); break;
    case 4: ClickHide(c); break;
    case 5: ClickScoreBoard(c); break;
    case 6: ClickHeroBoard(c); break;
    case 7: ClickHelp(c); break;
    case 8: ClickExit(c); break;
    default: break;
    }
}

void ClickSendChat(Client& c) {
    // As Enter in the chat box, but neither the sending pace nor the spectator rule applies.
    Packet p = ChatPacket(c);
    std::string text = c.main.Chat.Text;
    // The box is emptied even when nothing ends up being sent.
    c.main.Chat.Text.clear();
    c.main.Chat.SelStart = 0;
    if (text.empty()) return;
    std::string prefix = ReplyPrefix(c);
    // A text that is only the reply prefix, once outer spaces are trimmed, is dropped and no
    // packet goes out.
    if (!prefix.empty() && TrimSpaces(text) == prefix) return;
    c.net.g_ChatText = ComposeChatMessage(c, p, text);
    SendPacket(c, p);
}

void ClickChatHistory(Client& c) {
    if (ChatHistoryVisible(c)) HideChatHistory(c);
    else ShowChatHistory(c);
}

void ClickReady(Client& c) {
    auto& t = c.table;
    // g_RoundCount counts deals only: the first deal after a click is still the first round.
    HideHeroBoard(c);
    HideScoreBoard(c);
    t.g_FreshTable = false;
    if (t.g_ButtonPressed[2]) return;  // already ready for the coming round
    // Entry 6 is the normal picture of the ready pair.
    ShowButtonPicture(c, 2, 6);
    c.main.OK[0].Visible = true;
    c.main.OK[0].ZOrder(0);
    c.pump.g_ReadyTimer = false;
    HideClock(c);
    t.g_ButtonPressed[2] = true;
    // During a game the server takes no ready packet; the table is still made ready for the next.
    PlayerGetsReady(c, !c.round.g_GameInProgress);
}

void ClickSoundSettings(Client& c) {
    // The plug-in is told before the window toggles.
    TellPluginWindowChanged(c);
    if (SoundSettingsVisible(c)) HideSoundSettings(c);
    else ShowSoundSettings(c);
}

void ClickHide(Client& c) {
    // The hide action hides and minimises everything else the button hides.
    HideTable(c);
    HideTishi(c);
}

void ClickScoreBoard(Client& c) {
    if (ScoreBoardVisible(c)) {
        HideScoreBoard(c);
    } else {
        ColourScoreBoardNames(c);
        ShowScoreBoardCentred(c);
    }
    TellPluginWindowChanged(c);
}

void ClickHeroBoard(Client& c) {
    // The score board is hidden first, so it does not stay open over the hero board.
    HideScoreBoard(c);
    if (HeroBoardVisible(c)) HideHeroBoard(c);
    else ShowHeroBoardCentred(c);
    TellPluginWindowChanged(c);
}

std::string HelpAddress() { return std::string(kOperatorSite) + kHelpPath; }

void ClickHelp(Client& c) { c.os.system.openUrl(HelpAddress()); }

void ClickExit(Client& c) {
    TellPluginWindowChanged(c);
    ShowExitConfirm(c);
}

void HideTable(Client& c) {
    c.login.g_HiddenMode = true;
    c.login.g_ShortTurnTime = 0;
    HidePlayerCard(c);
    HideChatHistory(c);
    HideSoundSettings(c);
    UnloadExitConfirm(c);
    HideHeroBoard(c);
    HideScoreBoard(c);
    HidePhraseWindow(c);
    // The table's windows are hidden before the main window and the lobby are minimised.
    MinimizeMainWindow(c);
    MinimizeLobby(c);
}

bool KeyGoesToPlugin(int keyCode, bool chatFocused) {
    // Example: F3 with the chat box focused gives false, F1 always gives true, and F7 (118) gives
    // false.
    return keyCode >= kF1 && keyCode <= kF6 && (keyCode == kF1 || !chatFocused);
}

void OnMainKeyDown(Client& c, int keyCode, int /*shift*/) {
    // Focus is decided by comparing the focused control's address with the chat box.
    bool chatFocused = c.main.focused == &c.main.Chat;
    if (PluginLoaded(c) && KeyGoesToPlugin(keyCode, chatFocused)) PluginSetKeyDown(c, keyCode);
    // F1 hides the table whether or not a plug-in is loaded.
    if (keyCode == kF1) HideTable(c);
}

void OnTableKeyDown(Client& c, int keyCode, int shift) {
    // Every key sets the mark, including Alt+C, before anything else is checked.
    c.table.g_TimeoutMark = true;
    // Alt+C returns here and never reaches the main window's handler.
    if (keyCode == kKeyC && (shift & kAltMask)) {
        HideChatHistory(c);
        return;
    }
    // Hiding during a game makes the player away: the round's countdowns shrink to 1 second until
    // the window is shown again.
    if (keyCode == kF1 && c.round.g_GameInProgress) c.table.g_Away = true;
    OnMainKeyDown(c, keyCode, shift);
}

void ClearTimeoutMark(Client& c) { c.table.g_TimeoutMark = false; }


// Three cases. In the reduced layout, the window sits at the window's right edge offset by Pic1
// and 1.35 heights above the bottom. In the full layout on a screen wider than 1024 pixels, it
// goes under the room plate. Otherwise it is placed relative to the window only. Example: Width
// 15360, Pic1.Left 0, Left 0 and width 3000 give left 15360 - 3300 = 12060.
FormPlace SoundSettingsPlace(const Client& c, int width, int height) {
    const MainForm& f = c.main;
    if (!FullLayout(c))
        return {Twips(f.Pic1.Left + f.Left + f.Width - 1.1 * width), Twips(f.Height - 1.35 * height)};
    if (c.os.screen.widthPx() > 1024)
        // imgLocation's top is in table pixels and is added as it stands.
        return {Twips(f.Pic1.Left + f.Left + f.Width - 1.1 * width),
                Twips(f.Top + f.Pic1.Top + f.imgLocation.Top + 0.85 * height)};
    return {Twips(f.Width - 1.1 * width), Twips(f.Height - 1.355 * height)};
}

}  // namespace zorvan
