// One table client: the platform it runs on, its windows and all its state, grouped by subsystem.
// Subsystem code is free functions taking the Client& they work on.
#pragma once
#include <functional>
#include <string>

#include "state/client.h"

namespace zorvan {

// Wraps a callback from the outside world (timer, socket, window message, input) so that an error
// inside it takes the fatal path (restore the lobby, end) and never escapes into the toolkit.
std::function<void()> Guarded(Client& c, std::function<void()> fn);
// Runs fn under the same protection, now.
void RunGuarded(Client& c, const std::function<void()>& fn);
// The fatal path: trace the reason, restore the lobby, end the program.
[[noreturn]] void FatalError(Client& c, const std::string& why);

// Waits ms while other events keep coming (the client's WaitMs). Returns false when the table the
// caller started on is gone (left or closed meanwhile): the caller then returns at once.
bool WaitMs(Client& c, int ms);

}  // namespace zorvan
