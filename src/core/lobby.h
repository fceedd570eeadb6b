// The lobby's window (found by caption, restored or minimised, sent notifications) and the state
// of the client's own main window, which takes turns with it in front.
#pragma once
#include "ui/controls.h"

namespace zorvan {
struct Client;

// The operator's site, shown after a successful login and used for the help page.
inline constexpr const char* kOperatorSite = "http://www.quenlo.com/";

// The window messages between the lobby and the client.
constexpr int kMsgLobbyConnect = 22;      // lobby -> client: connect to a (new) table; client -> lobby: connecting
constexpr int kMsgLoginSent = 771;        // client -> lobby: login under way / accepted; lobby -> client: leave when idle
constexpr int kMsgLeaveNow = 1024;        // lobby -> client: leave now; client -> lobby: not in a game
constexpr int kMsgQuery = 1125;           // lobby -> client: in a game?; client -> lobby: in a game
constexpr int kMsgLoginPending = 1126;    // client -> lobby: login still pending
constexpr int kMsgDealt = 1127;           // client -> lobby: a deal arrived
constexpr int kMsgScreenDump = 32769;     // anyone -> client: write zorvan-dump-<wParam>.json

// Whether the lobby's window (by its title) is still there.
bool LobbyExists(const Client& c);
// Restores the lobby window; ends the program when it has vanished. No-op while the title is empty.
void RestoreLobby(Client& c);
// Minimises the lobby window; ends the program when it has vanished.
void MinimizeLobby(Client& c);
// Posts a parameterless message to the lobby window (when it exists).
void PostToLobby(Client& c, int msg);

// Sets the main window's state the way assigning WindowState does: the resize event runs.
void SetMainWindowState(Client& c, ui::WindowState state);
void MinimizeMainWindow(Client& c);
// The client's own restores (the table filled, the deal) take the window system's path.
void RestoreMainWindow(Client& c);
}  // namespace zorvan
