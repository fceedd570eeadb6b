// The main window's own message procedure: the lobby's messages, system commands, screen dumps.
#pragma once
#include <cstdint>

#include "core/lobby.h"

namespace zorvan {
struct Client;

std::intptr_t MainWindowProc(Client& c, int msg, std::intptr_t wParam, std::intptr_t lParam);
}  // namespace zorvan
