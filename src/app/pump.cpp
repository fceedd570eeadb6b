#include "app/pump.h"

#include "app/dispatch.h"
#include <string>

#include "core/client.h"
#include "core/timers.h"
#include "core/lobby.h"
#include "core/packets.h"
#include "app/startup.h"
#include "core/trace.h"
#include "media/sound.h"
#include "props/plugin.h"
#include "round/bottom.h"
#include "round/calling.h"
#include "state/round.h"
#include "round/trick.h"
#include "round/trump.h"
#include "shell/shell.h"
#include "social/chat.h"
#include "table/buttons.h"
#include "table/leave.h"
#include "table/seats.h"
#include "table/table.h"

namespace zorvan {

void DequeueIncoming(Client& c) {
    auto& n = c.net;
    if (!IncomingDue(c)) return;
    if (QueuedRecvBytes(c) >= static_cast<int>(kPacketSize)) {
        std::int32_t before = n.g_RecvRead;
        std::copy_n(n.g_RecvRing.begin() + n.g_RecvRead, kPacketSize, n.g_RxPacket.begin());
        n.g_RecvRead = (n.g_RecvRead + static_cast<int>(kPacketSize)) % kRingSize;
        if (n.g_RxPacket[3] == 21 && n.g_SettleHold) {
            // A player who left during the settlement pause: it waits at the head of the ring, and
            // everything behind it, until the pause ends.
            n.g_RecvRead = before;
        } else {
            DispatchPacket(c);
        }
        if (c.round.g_GameInProgress) c.pump.g_StallTicks = 0;
    }
    n.g_QuietTicks = QueuedRecvBytes(c) >= static_cast<int>(kPacketSize) ? 1 : 0;
}
namespace {

constexpr int kStallLimit = 5000;
constexpr int kTicksPerSecond = 20;

void ReadyCountdownEnd(Client& c) {
    HideCountdownClock(c);
    if (!c.table.g_TableReset) ShowButtonPicture(c, 2, 6);
    // The player is ready now: a later click on the button sends no second ready packet.
    c.table.g_ButtonPressed[2] = true;
    // Resets table and round when not done yet this round, queues the ready packet and starts an
    // announced random-seat display.
    PlayerGetsReady(c);
    if (auto* ok = c.main.find("OK", 0)) ok->Visible = true;
}

// The action of a countdown one second after it showed 0. The flag is cleared before the action
// runs, since actions may wait inside and must not be taken twice.
void EndCountdown(Client& c, Countdown which) {
    auto& pm = c.pump;
    CountdownFlag(pm, which) = false;
    switch (which) {
    case Countdown::Call:
    case Countdown::CounterPass:
        HideCountdownClock(c);
        pm.g_SecondTicks = 0;
        OnCallCountdownEnd(c);
        break;
    case Countdown::Counter:
        // The counter-trump offer ran out: its call images and their marks go, without a pass,
        // and so do the pass button and the frame that offered the call.
        ClearCallOptions(c);
        c.main.ImageGuo.Visible = c.main.ImageGuo.Enabled = false;
        c.main.imgBaopaiKuang.Visible = c.main.Imgfanzhu.Visible = false;
        HideCountdownClock(c);
        pm.g_SecondTicks = 0;
        break;
    case Countdown::Bury:
        HideCountdownClock(c);
        OnBuryCountdownEnd(c);
        break;
    case Countdown::Play:
        OnPlayCountdownEnd(c);
        HideCountdownClock(c);
        break;
    case Countdown::Ready:
        ReadyCountdownEnd(c);
        break;
    }
}

void CountdownSecond(Client& c, Countdown which) {
    auto& pm = c.pump;
    if (pm.g_Countdown > 0) {
        if (which == Countdown::Play && PlayCountdownAutoPlay(c)) return;
        --pm.g_Countdown;
        ShowCountdownValue(c);
        // The warning ticks with the last five seconds shown (5 down to 1); 0 is the end itself.
        if (which == Countdown::Play && pm.g_Countdown < 6 && pm.g_Countdown > 0) PlayCountdownWarning(c);
        return;
    }
    EndCountdown(c, which);
}

void RunCountdowns(Client& c) {
    auto& pm = c.pump;
    if (pm.g_SecondTicks >= kTicksPerSecond) {
        for (Countdown w : {Countdown::Call, Countdown::Counter, Countdown::CounterPass, Countdown::Bury})
            if (CountdownFlag(pm, w)) { CountdownSecond(c, w); break; }
    }
    if (pm.g_PlayTimer && pm.g_PlayTicks >= kTicksPerSecond) CountdownSecond(c, Countdown::Play);
    if (pm.g_ReadyTimer && pm.g_ReadyTicks >= kTicksPerSecond) CountdownSecond(c, Countdown::Ready);
}

// Nothing dispatched for 5000 receive steps during a game: the table is given up. The link is
// dead, so no leave packet is sent.
void GiveUpStalledTable(Client& c) {
    if (!c.os.windows.exists(c.login.g_LobbyTitle)) c.os.EndProgram();
    Trace(c, "no packet for 5000 receive steps: the table is given up");
    MinimizeMainWindow(c);
    RestoreLobby(c);
    c.table.g_TableReset = false;
    LeaveTable(c);
    ResetPlayers(c);
    ResetTable(c);
    c.main.Sysmsg[0].Clear();
    c.main.Sysmsg[0].AddItem("已经与服务器断开连接，请重新入座！");
}

void ReceiveStep(Client& c) {
    auto& pm = c.pump;
    if (!c.net.g_DataArrived) {
        if (c.net.g_QuietTicks > 1) c.net.g_QuietTicks = 0;
        return;
    }
    if (!IncomingDue(c)) return;
    if (c.round.g_GameInProgress && ++pm.g_StallTicks >= kStallLimit) {
        pm.g_StallTicks = 0;
        GiveUpStalledTable(c);
        return;
    }
    DequeueIncoming(c);
}

void BlinkStep(Client& c) {
    auto& pm = c.pump;
    if (pm.g_Blink && pm.g_BlinkTicks >= 8) {
        if (pm.g_BlinkCount < 1) {
            ShowButtonPicture(c, 1, 2);
            pm.g_Blink = false;
        } else {
            ShowButtonPicture(c, 1, pm.g_BlinkCount % 2 ? 2 : 3);
            --pm.g_BlinkCount;
        }
    }
    if (pm.g_BlinkTicks > 7) pm.g_BlinkTicks = 0;
}

void WatchdogStep(Client& c) {
    auto& pm = c.pump;
    if (!pm.g_WatchLink) {
        if (pm.g_WatchTicks > 1) pm.g_WatchTicks = 0;
        return;
    }
    if (pm.g_WatchTicks < 2) return;
    if (c.os.socket.state() == platform::Socket::kConnected) {
        pm.linkLossReported = false;
    } else {
        bool firstLook = !pm.linkLossReported;
        pm.linkLossReported = true;
        if (firstLook && PluginLoaded(c)) PluginRecState(c, 3, false);
        if (!c.os.windows.exists(c.login.g_LobbyTitle)) c.os.EndProgram();
        if (!c.round.g_GameInProgress) {
            pm.g_ReadyTimer = false;
            if (firstLook) StopKeepAlive(c);
        } else if (c.login.g_Online) {
            Trace(c, "connection lost during a game: reconnecting");
            c.login.g_Online = false;
            pm.g_WatchLink = false;
            pm.g_WatchTicks = 0;
            StartKeepAlive(c);
            StartSilentReconnect(c);
        }
    }
    pm.g_WatchTicks = 0;
}

// Ends a tick on every path: the pump comes back on only when it is still wanted. The timer itself
// runs on through the tick, so ticks keep to the 50 ms timeline whatever a tick's own duration; a
// timer expiry that comes while a tick is active (a nested wait) returns at once.
struct TickScope {
    Client& c;
    explicit TickScope(Client& cl) : c(cl) { c.pump.tickActive = true; }
    ~TickScope() {
        c.pump.tickActive = false;
        if (c.pump.pumpWanted && c.main.TimerBong) c.main.TimerBong->setEnabled(true);
    }
};

}  // namespace

void CreateMainTimers(Client& c) {
    auto& f = c.main;
    auto make = [&c](std::unique_ptr<platform::Timer>& t, int interval, void (*tick)(Client&)) {
        t = c.os.loop.makeTimer(Guarded(c, [&c, tick] { tick(c); }));
        t->setInterval(interval);
    };
    make(f.TimerBong, 50, PumpTick);
    make(f.TimerKeepAlive, 5000, TimerKeepAliveTick);
    make(f.TimerChat, 800, TimerChatTick);
    make(f.TimerMusic, 500, TimerMusicTick);
    make(f.TimerShuffle, 1000, TimerShuffleTick);
}

void PumpTick(Client& c) {
    auto& pm = c.pump;
    if (pm.tickActive) return;
    TickScope scope(c);

    ++c.net.g_QuietTicks;
    ++pm.g_ConnectTicks;
    ++pm.g_BlinkTicks;
    ++pm.g_WatchTicks;
    ++pm.g_PlayTicks;
    ++pm.g_ReadyTicks;
    ++pm.g_SecondTicks;

    DequeueOutgoing(c);
    ReceiveStep(c);

    if (c.login.g_Connecting) {
        if (pm.g_ConnectTicks >= 4) CompleteDirectConnection(c);
    } else if (pm.g_ConnectTicks > 3) {
        pm.g_ConnectTicks = 0;
    }

    BlinkStep(c);
    if (c.login.g_Online) RunCountdowns(c);
    WatchdogStep(c);

    if (pm.g_SecondTicks > 19) pm.g_SecondTicks = 0;
    if (pm.g_PlayTicks > 19) pm.g_PlayTicks = 0;
    if (pm.g_ReadyTicks > 19) pm.g_ReadyTicks = 0;

    PollPlugin(c);
}

void TimerKeepAliveTick(Client& c) {
    Packet p = MakePacket(24);
    p[6] = static_cast<std::uint8_t>(OwnSeatBit(c));
    SendPacket(c, p);
}

void TimerChatTick(Client& c) {
    c.main.TimerChat->setEnabled(false);
    AllowChat(c);
}

void TimerMusicTick(Client& c) {
    c.main.TimerMusic->setEnabled(false);
    PlayMusicOnce(c);
}

}  // namespace zorvan
