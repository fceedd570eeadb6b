// The lobby's window (found by caption, restored or minimised, sent notifications) and the state
// of the client's own main window, which takes turns with it in front.
#pragma once
#include "ui/controls.h"

namespace zorvan {
struct Client;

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
