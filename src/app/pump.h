// The 50 ms main pump (TimerBong): its counters, what a countdown does when it ends, and the small
// timers of the main window.
#pragma once
#include "core/timers.h"
#include "state/core.h"

namespace zorvan {
struct Client;

// Creates the main window's timers (TimerBong, TimerKeepAlive, TimerChat, TimerMusic, TimerShuffle).
void CreateMainTimers(Client& c);

// One TimerBong tick: send, receive, connect, blink, countdowns, watchdog, plug-in. A tick entered while another is still active returns at once.
void PumpTick(Client& c);

void DequeueIncoming(Client& c);

void TimerKeepAliveTick(Client& c);
void TimerChatTick(Client& c);
void TimerMusicTick(Client& c);

}  // namespace zorvan
