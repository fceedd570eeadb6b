// The silent reconnect after a lost link: its driver, its packet and the server's answer.
#include "core/client.h"
#include "core/lobby.h"
#include "core/connect.h"
#include "core/trace.h"
#include "props/plugin.h"
#include "records/settle.h"
#include "shell/shell.h"
#include "table/leave.h"

namespace zorvan {

void StopReconnectDriver(Client& c) {
    auto& l = c.leave;
    if (l.TimerCount) l.TimerCount->setEnabled(false);
    if (l.TimerReconnect) l.TimerReconnect->setEnabled(false);
    l.reconnectLoaded = false;
}

void MakeReconnectPacket(Client& c) {
    auto& p = c.login.g_LoginPacket;
    Put8(p, kCommandByte, cmd::Reconnect);
    Put8(p, ReconnectFields::kEcho, c.net.g_EchoBytes[0]);
    Put8(p, ReconnectFields::kEcho + 1, c.net.g_EchoBytes[1]);
    Put32LE(p, ReconnectFields::kResumeKey, static_cast<std::uint32_t>(c.round.g_ResumeKey));
}

void ResetReconnectCounters(Client& c) {
    c.leave.reconnectCountdown = 0;
    c.leave.reconnectAttempts = 0;
}

void StartSilentReconnect(Client& c) {
    auto& l = c.leave;
    if (!l.TimerCount) {
        l.TimerCount = c.os.loop.makeTimer(Guarded(c, [&c] { ReconnectCountTick(c); }));
        l.TimerCount->setInterval(kReconnectIntervalMs);
    }
    ResetReconnectCounters(c);
    l.reconnectLoaded = true;
    // The 1 ms TimerReconnect only arms TimerCount; the first attempt comes 3 s after the loss.
    l.TimerCount->setEnabled(true);
}

void ReconnectCountTick(Client& c) {
    auto& l = c.leave;
    // Connected means the packet stream runs: a proxy handshake still under way is not enough.
    if (c.os.socket.state() == platform::Socket::kConnected && c.net.g_DirectMode) {
        StopReconnectDriver(c);
        return;
    }
    if (l.reconnectAttempts < kReconnectAttempts) {
        ++l.reconnectAttempts;
        Trace(c, "reconnect attempt " + std::to_string(l.reconnectAttempts));
        Reconnect(c);
        return;
    }
    Trace(c, "reconnecting given up");
    if (PluginLoaded(c)) PluginShutdown(c, 0);
    MinimizeMainWindow(c);
    RestoreLobby(c);
    if (!LeaveAndResetTable(c)) return;
    StopReconnectDriver(c);
    ShowOtherExit(c, kLinkLostText);
}

void Reconnect(Client& c) {
    ClearMessageLists(c);
    c.main.Sysmsg[0].AddItem("正在重新连接服务器...");
    MakeReconnectPacket(c);
    // The rings stay: a play or a ready queued while the link was down goes out after the
    // reconnect packet, in order. Only a trailing partial packet of the lost link is dropped.
    OpenConnection(c, ConnectFor::Reconnect);
}

void HandleReconnectResult(Client& c, const Packet& p) {
    if (U8(p, ReconnectResultFields::kResult) == ReconnectResultFields::kResumed) {
        c.login.g_Online = true;
        c.leave.g_Reconnected = true;
        ClearMessageLists(c);
        c.main.Sysmsg[0].AddItem("正在重连服务器，请等待...！");
        if (PluginLoaded(c)) PluginRecState(c, 3, true);
        return;
    }
    if (PluginLoaded(c)) PluginShutdown(c, 0);
    ShowMessageBox(c, "重连服务器失败，退出后请重新入座！", "qelt");  // the program's own title
    RestoreLobby(c);
    ClearHeroTotals(c);
    c.os.EndProgram();
}

}  // namespace zorvan
