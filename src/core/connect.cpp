/*
 * Opens the table's connection. OpenConnection chooses by g_ConnectMode between a direct connect,
 * which the pump completes later, and the proxy handshake. WaitForConnection polls the socket for
 * callers that must block until the link is up.
 */
#include "core/connect.h"

#include "core/client.h"
#include "core/packets.h"
#include "core/proxy.h"
#include "core/timers.h"
#include "core/trace.h"

namespace zorvan {

void OpenConnection(Client& c, ConnectFor why) {
    c.net.g_DirectMode = true;
    if (c.os.socket.state() != platform::Socket::kClosed) c.os.socket.abort();
    if (why == ConnectFor::Reconnect) {
        // A reconnect keeps the whole received packets. A new direct table empties both rings, and
        // the proxy path empties them itself in ConnectThroughProxy.
        KeepWholeIncoming(c);
    } else if (c.login.g_ConnectMode == 0) {
        ResetRings(c);
    }
    if (c.login.g_ConnectMode == 0) {
        StartDirectConnection(c);
    } else if (c.login.g_ConnectMode == 5) {
        c.login.g_Connecting = false;
        ConnectThroughProxy(c);
    }
}

void StartDirectConnection(Client& c) {
    auto& l = c.login;
    ++l.g_ConnectAttempt;
    Trace(c, "connecting to " + l.g_ServerHost + ":" + std::to_string(l.g_ServerPort));
    c.os.socket.connect(l.g_ServerHost, l.g_ServerPort);
    StartPump(c);
    // While g_Connecting is set, DequeueOutgoing sends nothing, so the login or reconnect packet
    // is written ahead of anything queued.
    l.g_Connecting = true;
    c.pump.g_ConnectTicks = 0;
}

ConnectWait WaitForConnection(Client& c, int timeoutMs) {
    auto attempt = c.login.g_ConnectAttempt;
    auto start = c.os.loop.nowMs();
    for (;;) {
        int st = c.os.socket.state();
        if (st == platform::Socket::kConnected) return ConnectWait::Connected;
        if (st == platform::Socket::kError || st == platform::Socket::kClosed) return ConnectWait::Failed;
        if (c.os.loop.nowMs() - start >= timeoutMs) return ConnectWait::Failed;
        if (!WaitMs(c, 20) || attempt != c.login.g_ConnectAttempt) return ConnectWait::Superseded;
    }
}

}  // namespace zorvan
