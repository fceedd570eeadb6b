// The services of the main window's timers that every subsystem may call: the one countdown
// shown in the clock, switching the 50 ms pump, and the keep-alive timer.
#pragma once
#include "state/core.h"

namespace zorvan {
struct Client;

// Switches the pump on / off. A tick in progress honours the last call when it ends, so a tick that
// left the table does not restart the pump.
void StartPump(Client& c);
void StopPump(Client& c);

// Starts one countdown at `seconds` (every other countdown and all countdown tick counters are
// cleared first), showing Number and Time_Img.
void StartCountdown(Client& c, Countdown which, int seconds);
// Stops every countdown and hides Number and Time_Img.
void StopCountdowns(Client& c);
// The running flag of one countdown.
bool& CountdownFlag(PumpState& pm, Countdown which);
// Whether a countdown runs, and which.
bool CountdownRunning(const Client& c, Countdown which);
// Writes the seconds left into the clock, red for the last five.
void ShowCountdownValue(Client& c);
// Hides the clock (Number and Time_Img).
void HideCountdownClock(Client& c);

// Switches TimerKeepAlive on with its 5-second interval / off.
void StartKeepAlive(Client& c);
void StopKeepAlive(Client& c);

}  // namespace zorvan
