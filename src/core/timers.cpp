/*
 * Keeps the pump state's countdown flags and the main window's clock and timers in step.
 * StartCountdown leaves only the chosen flag set and shows c.pump.g_Countdown in the clock. The
 * pump timer follows pumpWanted, and the keep-alive timer runs at 5000 ms.
 */
#include "core/timers.h"

#include <string>

#include "core/client.h"

namespace zorvan {
bool& CountdownFlag(PumpState& pm, Countdown which) {
    // Ready, and any value not listed, falls through to g_ReadyTimer.
    switch (which) {
    case Countdown::Call: return pm.g_CallTimer;
    case Countdown::Counter: return pm.g_CounterTimer;
    case Countdown::CounterPass: return pm.g_CounterPassTimer;
    case Countdown::Bury: return pm.g_BuryTimer;
    case Countdown::Play: return pm.g_PlayTimer;
    case Countdown::Ready: break;
    }
    return pm.g_ReadyTimer;
}

void HideCountdownClock(Client& c) {
    c.main.Number.Visible = false;
    c.main.Time_Img.Visible = false;
}

void ShowCountdownValue(Client& c) {
    auto& n = c.main.Number;
    n.Caption = std::to_string(c.pump.g_Countdown);
    // Green from 6 up, red for 5 down to 0 and for any negative value.
    n.ForeColor = c.pump.g_Countdown < 6 ? ui::kRed : ui::kGreen;
}

void StartPump(Client& c) {
    c.pump.pumpWanted = true;
    // While a tick runs, the timer is left alone: the tick decides from pumpWanted when it ends,
    // so a StopPump made inside that tick still wins.
    if (!c.pump.tickActive) c.main.TimerBong->setEnabled(true);
}

void StopPump(Client& c) {
    c.pump.pumpWanted = false;
    c.main.TimerBong->setEnabled(false);
}

void StartCountdown(Client& c, Countdown which, int seconds) {
    auto& pm = c.pump;
    // All six flags and the tick counters are cleared, so the new countdown starts from a whole
    // second with no other countdown running.
    pm.g_CallTimer = pm.g_CounterTimer = pm.g_CounterPassTimer = false;
    pm.g_BuryTimer = pm.g_PlayTimer = pm.g_ReadyTimer = false;
    pm.g_SecondTicks = 0;
    pm.g_PlayTicks = 0;
    pm.g_ReadyTicks = 0;
    // Stored as 16 bits, so seconds must fit that range.
    pm.g_Countdown = static_cast<std::int16_t>(seconds);
    CountdownFlag(pm, which) = true;
    ShowCountdownValue(c);
    c.main.Number.Visible = true;
    c.main.Time_Img.Visible = true;
}

void StopCountdowns(Client& c) {
    auto& pm = c.pump;
    pm.g_CallTimer = pm.g_CounterTimer = pm.g_CounterPassTimer = false;
    pm.g_BuryTimer = pm.g_PlayTimer = pm.g_ReadyTimer = false;
    HideCountdownClock(c);
}

bool CountdownRunning(const Client& c, Countdown which) {
    // CountdownFlag hands back a writable reference; the cast lets this read-only query share it.
    return CountdownFlag(const_cast<PumpState&>(c.pump), which);
}

void StartKeepAlive(Client& c) {
    // Setting the interval restarts a running timer: only when it differs.
    if (c.main.TimerKeepAlive->interval() != 5000) c.main.TimerKeepAlive->setInterval(5000);
    c.main.TimerKeepAlive->setEnabled(true);
}

void StopKeepAlive(Client& c) { c.main.TimerKeepAlive->setEnabled(false); }

}  // namespace zorvan
