/*
 * Runs a SOCKS5 handshake on the table's socket before game traffic starts. ConnectThroughProxy
 * dials the proxy and ProxySocketConnected sends the greeting. Each reply is fed in by
 * ProxyDataArrived and judged by ReplyStep, which either has RequestStep send the next request or
 * ends with Fail or Succeed. g_ProxyState alternates between to-send and sent stages, and only the
 * sent stages take reply bytes, which collect in the g_ProxyBuf ring that is emptied before each
 * request. One timer covers every wait and is restarted with each send. Succeed switches to direct
 * mode, writes the login packet and starts the pump; Fail closes the socket and reports the
 * stage's text.
 */
#include "core/proxy.h"

#include <algorithm>
#include <charconv>

#include "core/client.h"
#include "core/lobby.h"
#include "core/packets.h"
#include "core/timers.h"
#include "core/trace.h"
#include "text/gbk.h"

namespace zorvan {
namespace {

// Each request has a to-send stage, in which RequestStep builds and sends it, and a sent stage, in
// which reply bytes are accepted.
enum : std::uint8_t {
    kIdle = 0,
    kGreetingToSend = 1,
    kGreetingSent = 2,
    kAuthToSend = 3,
    kAuthSent = 4,
    kConnectToSend = 5,
    kConnectSent = 6,
};

constexpr const char* kProgramTitle = "qelt";

int Buffered(const NetState& n) { return (n.g_ProxyWrite - n.g_ProxyRead + kProxyBufSize) % kProxyBufSize; }

std::uint8_t ReplyByte(const NetState& n, int i) {
    return n.g_ProxyBuf[static_cast<std::size_t>((n.g_ProxyRead + i) % kProxyBufSize)];
}

bool AwaitingReply(const NetState& n) {
    return n.g_ProxyState == kGreetingSent || n.g_ProxyState == kAuthSent || n.g_ProxyState == kConnectSent;
}

// The whole length of the reply being received, as far as the bytes present tell. The connect
// reply is 4 bytes of head and the bound address by its type: IPv4 (10 in all), a name with its
// length byte (7 + length) or IPv6 (22). An unknown type needs no more bytes: it is judged at once.
int ReplyLength(const NetState& n) {
    // Greeting and auth replies are two bytes. Example: a connect reply of type 3 with a name
    // length of 9 is 4 head bytes, 1 length byte, 9 name bytes and 2 port bytes, so 16 bytes in
    // all.
    if (n.g_ProxyState != kConnectSent) return 2;
    int have = Buffered(n);
    if (have < 4) return 4;
    switch (ReplyByte(n, 3)) {
    case 1: return 10;
    case 3: return have < 5 ? 5 : 7 + ReplyByte(n, 4);
    case 4: return 22;
    default: return 4;
    }
}

void Fail(Client& c, const char* text);

void ArmTimeout(Client& c) {
    auto& t = c.net.TimerProxy;
    if (!t) {
        // The timer is created once and reused. Its callback switches the timer off, so each
        // arming gives one timeout, and it ignores a handshake that has already ended.
        t = c.os.loop.makeTimer(Guarded(c, [&c] {
            c.net.TimerProxy->setEnabled(false);
            if (!ProxyHandshakeRunning(c)) return;
            Trace(c, "proxy: no answer within " + std::to_string(kProxyTimeoutMs / 1000) + " s");
            Fail(c, kProxyRequestFailed);
        }));
        t->setInterval(kProxyTimeoutMs);
    }
    // Switching off and on restarts the interval.
    t->setEnabled(false);
    t->setEnabled(true);
}

void StopTimeout(Client& c) {
    if (c.net.TimerProxy) c.net.TimerProxy->setEnabled(false);
}

void Fail(Client& c, const char* text) {
    auto& n = c.net;
    Trace(c, std::string("proxy: ") + text);
    StopTimeout(c);
    n.g_ProxyState = kIdle;
    n.proxyDialing = false;
    // Nothing of this connection is pending any more: the lobby may send the client elsewhere.
    c.login.g_LoginPending = false;
    c.pump.g_WatchLink = false;
    c.pump.g_WatchTicks = 0;
    c.os.socket.close();
    // While the silent reconnect runs, its driver tries again in a few seconds: the reason is shown
    // in the message list instead of a box for every attempt.
    if (c.leave.reconnectLoaded) {
        c.main.Sysmsg[0].AddItem(text);
        return;
    }
    ShowMessageBox(c, text, kProgramTitle);
}

void Send(Client& c, const std::vector<std::uint8_t>& bytes) {
    // Every reply is read from the start of the buffer.
    c.net.g_ProxyRead = c.net.g_ProxyWrite = 0;
    ArmTimeout(c);
    c.os.socket.send(bytes);
}

// The address the proxy is asked to connect to: the dotted address itself, or the name resolved.
std::optional<std::array<std::uint8_t, 4>> ServerAddress(Client& c) {
    const auto& host = c.login.g_ServerHost;
    // A host already in dotted form is used as it stands. Otherwise the socket's resolver is
    // asked, and an answer that is not a dotted IPv4 address gives no address.
    if (auto a = ParseIPv4(host)) return a;
    std::string resolved = c.os.socket.resolveIPv4(host);
    auto a = ParseIPv4(resolved);
    Trace(c, "proxy: " + host + (a ? " is " + resolved : " has no IPv4 address"));
    return a;
}

void RequestStep(Client& c) {
    auto& n = c.net;
    auto& l = c.login;
    switch (n.g_ProxyState) {
    case kGreetingToSend:
        Send(c, ProxyGreeting());
        n.g_ProxyState = kGreetingSent;
        break;
    case kAuthToSend: {
        auto auth = ProxyAuthRequest(l.g_ProxyUser, l.g_ProxyPassword);
        if (!auth) {
            Trace(c, "proxy: the user name or the password is longer than 255 bytes");
            Fail(c, kProxyAuthFailed);
            return;
        }
        Send(c, *auth);
        n.g_ProxyState = kAuthSent;
        break;
    }
    case kConnectToSend: {
        // A host that does not resolve fails the handshake at the connect stage, and no request is
        // sent.
        auto address = ServerAddress(c);
        if (!address) {
            Fail(c, kProxyConnectFailed);
            return;
        }
        Send(c, ProxyConnectRequest(*address, l.g_ServerPort));
        n.g_ProxyState = kConnectSent;
        break;
    }
    default: break;
    }
}

void Succeed(Client& c) {
    auto& n = c.net;
    Trace(c, "proxy: connected to " + c.login.g_ServerHost + ":" + std::to_string(c.login.g_ServerPort));
    StopTimeout(c);
    n.g_ProxyState = kIdle;
    // From here on, OnSocketData stores the bytes in the receive ring and the proxy code takes no
    // more.
    n.g_DirectMode = true;
    PostToLobby(c, 771);
    c.main.Sysmsg[0].Clear();
    c.main.Sysmsg[0].AddItem(kProxyConnected);
    // The login packet reaches the socket before StartPump, so it precedes every packet the pump
    // dequeues.
    WriteDirect(c, c.login.g_LoginPacket);
    StartPump(c);
}

// Judges the reply once enough of it is there.
void ReplyStep(Client& c) {
    auto& n = c.net;
    int have = Buffered(n);
    if (have < 2) return;
    const std::uint8_t b0 = ReplyByte(n, 0), b1 = ReplyByte(n, 1);
    switch (n.g_ProxyState) {
    case kGreetingSent:
        // The greeting reply names the method the proxy chose: 2 asks for a user name and
        // password, and 0 asks for none.
        if (b0 == 5 && (b1 == 0 || b1 == 2)) {
            n.g_ProxyState = b1 == 2 ? kAuthToSend : kConnectToSend;
            RequestStep(c);
        } else {
            Fail(c, kProxyRequestFailed);
        }
        break;
    case kAuthSent:
        if (b0 == 1 && b1 == 0) {
            n.g_ProxyState = kConnectToSend;
            RequestStep(c);
        } else {
            Fail(c, kProxyAuthFailed);
        }
        break;
    case kConnectSent:
        if (b0 != 5 || b1 != 0) {
            Fail(c, kProxyConnectFailed);
        } else if (have >= 4) {
            std::uint8_t type = ReplyByte(n, 3);
            if (type != 1 && type != 3 && type != 4) Fail(c, kProxyConnectFailed);
            else if (have >= ReplyLength(n)) Succeed(c);
        }
        break;
    default: break;
    }
}

}  // namespace

// SOCKS version 5, offering two methods: 0 (none) and 2 (user name and password).
std::vector<std::uint8_t> ProxyGreeting() { return {5, 2, 0, 2}; }

std::optional<std::vector<std::uint8_t>> ProxyAuthRequest(const std::string& user, const std::string& password) {
    auto u = text::Utf8ToGbk(user), p = text::Utf8ToGbk(password);
    if (u.size() > 255 || p.size() > 255) return std::nullopt;
    // Each field follows its own one-byte length, which gives the 255-byte limit. Example: user
    // "ab" and password "xyz" give 1 2 'a' 'b' 3 'x' 'y' 'z'.
    std::vector<std::uint8_t> m{1, static_cast<std::uint8_t>(u.size())};
    m.insert(m.end(), u.begin(), u.end());
    m.push_back(static_cast<std::uint8_t>(p.size()));
    m.insert(m.end(), p.begin(), p.end());
    return m;
}

std::vector<std::uint8_t> ProxyConnectRequest(const std::array<std::uint8_t, 4>& address, int port) {
    // Version 5, command 1 (connect), a reserved 0, address type 1, the four address bytes, then
    // the port high byte first: port 8080 gives 31 and 144.
    return {5, 1, 0, 1, address[0], address[1], address[2], address[3],
            static_cast<std::uint8_t>(port / 256 % 256), static_cast<std::uint8_t>(port % 256)};
}

std::optional<std::array<std::uint8_t, 4>> ParseIPv4(const std::string& text) {
    std::array<std::uint8_t, 4> a{};
    std::size_t start = 0;
    // The text must hold exactly four decimal parts of one to three digits, each at most 255.
    // "1.2.3" fails because the third dot is missing, and "1.2.3.4.5" fails because the last part
    // stops at a dot.
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t end = i < 3 ? text.find('.', start) : text.size();
        if (end == std::string::npos) return std::nullopt;
        std::string_view part(text.data() + start, end - start);
        unsigned v = 0;
        auto [stop, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        if (part.empty() || part.size() > 3 || ec != std::errc() || stop != part.data() + part.size() || v > 255)
            return std::nullopt;
        a[i] = static_cast<std::uint8_t>(v);
        start = end + 1;
    }
    return a;
}

void ConnectThroughProxy(Client& c) {
    auto& n = c.net;
    auto& l = c.login;
    // The rings start empty on every proxy connection, reconnect or not, and direct mode stays off
    // until Succeed.
    ResetRings(c);
    n.g_DirectMode = false;
    n.g_ProxyState = kIdle;
    n.g_ProxyRead = n.g_ProxyWrite = 0;
    n.proxyDialing = true;
    l.g_Connecting = false;
    // A new attempt number makes a WaitForConnection still running for the previous attempt return
    // Superseded.
    ++l.g_ConnectAttempt;
    Trace(c, "connecting to the proxy " + l.g_ProxyHost + ":" + std::to_string(l.g_ProxyPort));
    ArmTimeout(c);
    c.os.socket.connect(l.g_ProxyHost, l.g_ProxyPort);
}

void ProxySocketConnected(Client& c) {
    auto& n = c.net;
    // Only the connect event of a proxy dial counts here; every other connect event is ignored.
    if (!n.proxyDialing || n.g_DirectMode) return;
    n.proxyDialing = false;
    c.login.g_LoginPending = true;
    n.g_ProxyState = kGreetingToSend;
    RequestStep(c);
    c.pump.g_WatchLink = true;
    c.pump.g_WatchTicks = 0;
    c.pump.linkLossReported = false;
}

std::size_t ProxyDataArrived(Client& c, std::span<const std::uint8_t> bytes) {
    auto& n = c.net;
    std::size_t used = 0;
    // Each round takes only the bytes the current reply still needs, and at least one. Example: a
    // 10-byte IPv4 connect reply and 20 game bytes arrive in one segment. First 4 head bytes are
    // taken, then 6 more, and Succeed switches to direct mode. The function returns 10, leaving 20
    // bytes for the receive ring.
    while (used < bytes.size() && !n.g_DirectMode && AwaitingReply(n)) {
        std::size_t want = static_cast<std::size_t>(std::max(1, ReplyLength(n) - Buffered(n)));
        std::size_t take = std::min(want, bytes.size() - used);
        for (std::size_t i = 0; i < take; ++i) {
            n.g_ProxyBuf[static_cast<std::size_t>(n.g_ProxyWrite)] = bytes[used + i];
            n.g_ProxyWrite = (n.g_ProxyWrite + 1) % kProxyBufSize;
            if (n.g_ProxyWrite == n.g_ProxyRead) FatalError(c, "proxy buffer overflow");
        }
        used += take;
        ReplyStep(c);
    }
    // Bytes nobody waits for (after a failure, or before any request) are dropped.
    return n.g_DirectMode ? used : bytes.size();
}

void ProxySocketLost(Client& c) {
    // The failure text follows the stage the handshake had reached. A loss while dialing or at the
    // greeting counts as a failed request.
    switch (c.net.g_ProxyState) {
    case kAuthToSend:
    case kAuthSent: Fail(c, kProxyAuthFailed); break;
    case kConnectToSend:
    case kConnectSent: Fail(c, kProxyConnectFailed); break;
    default: Fail(c, kProxyRequestFailed); break;
    }
}

bool ProxyHandshakeRunning(const Client& c) {
    // True from ConnectThroughProxy until Succeed, Fail or StopProxyHandshake.
    return !c.net.g_DirectMode && (c.net.proxyDialing || c.net.g_ProxyState != kIdle);
}

void StopProxyHandshake(Client& c) {
    // Unlike Fail, this leaves the socket, the pending login and the watchdog as they are, and
    // shows nothing.
    StopTimeout(c);
    c.net.g_ProxyState = kIdle;
    c.net.proxyDialing = false;
}

}  // namespace zorvan
