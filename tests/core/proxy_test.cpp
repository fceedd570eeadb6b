// Connection mode 5: the handshake with a scripted proxy on the simulated socket, its replies
// split or merged with game data, and every way it fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/proxy.h"
#include "app/window_proc.h"
#include "fixture.h"
#include "text/gbk.h"

using namespace zorvan;
using test::SimClient;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Server 10.1.2.3 port 8000, proxy 127.0.0.1:1080, user "用户" (4 GBK bytes), password "pw".
std::string ProxyLine(const std::string& server = "10.1.2.3", const std::string& user = "用户") {
    // Builds a start line in the same $-separated form as kGoodLine, with mode 5 and the proxy
    // fields filled in. The server and user can be replaced to build the failure cases.
    return "alice$key1$" + server + "$8000$一号房$5$127.0.0.1$1080$" + user + "$pw$0$$$1$0";
}

const Bytes kGreeting{5, 2, 0, 2};
const Bytes kAuth{1, 4, 0xD3, 0xC3, 0xBB, 0xA7, 2, 'p', 'w'};
const Bytes kConnect{5, 1, 0, 1, 10, 1, 2, 3, 31, 64};
// Its last two bytes give 4 * 256 + 56 = 1080.
const Bytes kOkIPv4{5, 0, 0, 1, 127, 0, 0, 1, 4, 56};

Bytes LoginResult() {
    Packet p = MakePacket(18);
    p[15] = 1;
    return Bytes(p.begin(), p.end());
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The far end of the client's socket: the n-th message the client writes gets replies[n]
// (nothing when there is none), optionally one byte a receive event; closeAt closes instead.
struct ScriptedProxy {
    std::vector<Bytes> replies;
    bool byteByByte = false;
    int closeAt = -1;
    std::vector<Bytes> requests;

    void attach(sim::SimSocket& s) {
        // Every write by the client becomes one request, and its index picks the scripted reply.
        s.farEndReceives = [this, &s](std::span<const std::uint8_t> b) {
            requests.emplace_back(b.begin(), b.end());
            int i = static_cast<int>(requests.size()) - 1;
            // closeAt is checked before any reply, so the close takes the place of that reply.
            if (i == closeAt) {
                s.farClose(1);
                return;
            }
            // Writes past the end of the script get no answer; this is how the silent-proxy case
            // and an unanswered login packet are made.
            if (i >= static_cast<int>(replies.size())) return;
            const Bytes& r = replies[static_cast<std::size_t>(i)];
            if (!byteByByte) {
                if (!r.empty()) s.deliver(r, 1);
                return;
            }
            // Byte k arrives at k + 1 ms, so each byte comes as its own receive event, in order.
            for (std::size_t k = 0; k < r.size(); ++k) s.deliver({r[k]}, static_cast<int>(k) + 1);
        };
    }
};

struct ProxyClient : SimClient {
    ScriptedProxy proxy;
    explicit ProxyClient(const std::string& line = ProxyLine()) : SimClient(line) { proxy.attach(sim.socket); }
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const auto& b : sim.dialogs.shown) out.push_back(b.text);
        return out;
    }
};

void ExpectLoggedInThroughProxy(ProxyClient& t, const std::vector<Bytes>& handshake) {
    ASSERT_EQ(t.sim.socket.host, "127.0.0.1");
    EXPECT_EQ(t.sim.socket.port, 1080);
    // One request beyond the handshake, and that extra request must be the login packet.
    ASSERT_EQ(t.proxy.requests.size(), handshake.size() + 1);
    for (std::size_t i = 0; i < handshake.size(); ++i) EXPECT_EQ(t.proxy.requests[i], handshake[i]) << "message " << i;
    EXPECT_EQ(t.proxy.requests.back(), Bytes(t.c->login.g_LoginPacket.begin(), t.c->login.g_LoginPacket.end()));
    EXPECT_TRUE(t.c->net.g_DirectMode);
    EXPECT_TRUE(t.c->main.TimerBong->enabled());
    // The lobby receives exactly one message, 771.
    EXPECT_EQ(t.lobbyMessages(), std::vector<int>{771});
    ASSERT_EQ(t.c->main.Sysmsg[0].items.size(), 1u);
    EXPECT_EQ(t.c->main.Sysmsg[0].items[0], kProxyConnected);
    EXPECT_TRUE(t.boxes().empty());
    EXPECT_FALSE(t.ended);
}

}  // namespace

TEST(ProxyHandshake, MessagesByteForByte) {
    EXPECT_EQ(ProxyGreeting(), kGreeting);
    EXPECT_EQ(*ProxyAuthRequest("用户", "pw"), kAuth);
    EXPECT_EQ(*ProxyAuthRequest("", "pw"), (Bytes{1, 0, 2, 'p', 'w'}));
    // Lengths are GBK bytes: 128 two-byte characters are 256 bytes, one too many.
    std::string wide;
    for (int i = 0; i < 128; ++i) wide += "用";
    EXPECT_FALSE(ProxyAuthRequest(wide, "pw"));
    EXPECT_FALSE(ProxyAuthRequest("u", std::string(256, 'x')));
    // The limits are inclusive: 1 + 1 + 255 + 1 + 255 = 513 bytes.
    EXPECT_EQ(ProxyAuthRequest(std::string(255, 'u'), std::string(255, 'x'))->size(), 513u);
    EXPECT_EQ(ProxyConnectRequest({10, 1, 2, 3}, 8000), kConnect);
    EXPECT_EQ(ProxyConnectRequest({1, 2, 3, 4}, 65535), (Bytes{5, 1, 0, 1, 1, 2, 3, 4, 255, 255}));
    EXPECT_EQ(ParseIPv4("192.168.0.255"), (std::array<std::uint8_t, 4>{192, 168, 0, 255}));
    // Refused forms: too few or too many parts, a part over 255, an empty part, letters, a
    // trailing space, a sign, and a four-digit part.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1..3.4", "a.b.c.d", "1.2.3.4 ", "-1.2.3.4", "0001.2.3.4"})
        EXPECT_FALSE(ParseIPv4(bad)) << bad;
}

TEST(ProxyHandshake, WithAndWithoutAuthentication) {
    {
        SCOPED_TRACE("no authentication");
        ProxyClient t;
        t.proxy.replies = {{5, 0}, kOkIPv4};
        t.startUp();
        // Start-up alone leaves TimerBong off; it is enabled only once the handshake has finished.
        EXPECT_FALSE(t.c->main.TimerBong->enabled()) << "the pump waits for the proxy";
        t.run(100);
        ExpectLoggedInThroughProxy(t, {kGreeting, kConnect});
        // Only two replies are scripted, so the login packet gets no answer and the login stays
        // pending.
        EXPECT_TRUE(t.c->login.g_LoginPending);
    }
    {
        SCOPED_TRACE("user name and password, every reply one byte a receive event");
        ProxyClient t;
        t.proxy.replies = {{5, 2}, {1, 0}, kOkIPv4};
        t.proxy.byteByByte = true;
        t.startUp();
        t.run(200);
        ExpectLoggedInThroughProxy(t, {kGreeting, kAuth, kConnect});
    }
}

// The end of the connect reply and the first game packet arrive in one segment: the reply's bytes
// never reach the receive ring, the packet does, whatever the length of the bound address.
TEST(ProxyHandshake, GameBytesBehindTheConnectReplyAreKept) {
    // Three bound-address forms of different lengths, so the end of the reply must be found from
    // its address type.
    const std::vector<Bytes> replies = {
        kOkIPv4,
        {5, 0, 0, 3, 9, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't', 4, 56},
        Cat({5, 0, 0, 4}, Bytes(18, 0)),
    };
    for (const Bytes& reply : replies) {
        for (bool split : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "address type " << int(reply[3]) << (split ? ", split" : ""));
            ProxyClient t;
            t.proxy.replies = {{5, 0}};
            if (split) {
                // The reply but its last byte, then that byte together with the packet.
                t.proxy.replies.push_back(Bytes(reply.begin(), reply.end() - 1));
                // The wrapper runs the scripted far end first. Once the second request (the
                // connect request) has arrived, it delivers the reply's last byte joined to the
                // login result at 5 ms, after the truncated reply at 1 ms.
                t.sim.socket.farEndReceives = [&t, farEnd = t.sim.socket.farEndReceives, reply](auto b) {
                    farEnd(b);
                    if (t.proxy.requests.size() == 2) t.sim.socket.deliver(Cat({reply.back()}, LoginResult()), 5);
                };
            } else {
                t.proxy.replies.push_back(Cat(reply, LoginResult()));
            }
            t.startUp();
            t.run(300);
            EXPECT_TRUE(t.c->login.g_Online) << "the login result was dispatched";
            // The read and write positions meet at exactly one packet, so no byte of the reply
            // entered the ring.
            EXPECT_EQ(t.c->net.g_RecvRead, t.c->net.g_RecvWrite);
            EXPECT_EQ(t.c->net.g_RecvWrite, static_cast<int>(kPacketSize));
        }
    }
}

TEST(ProxyHandshake, FailuresShowTheirMessageAndClose) {
    struct Case {
        const char* what;
        std::vector<Bytes> replies;
        int closeAt;
        const char* message;
        std::string line = ProxyLine();
    };
    std::string longUser;
    for (int i = 0; i < 128; ++i) longUser += "用";
    const Case cases[] = {
        {"no acceptable method", {{5, 255}}, -1, kProxyRequestFailed},
        {"garbage", {Bytes{'H', 'T', 'T', 'P', '/', '1', '.', '0', ' ', '4', '0', '0'}}, -1, kProxyRequestFailed},
        {"version 4 answer", {{0, 90, 0, 0, 0, 0, 0, 0}}, -1, kProxyRequestFailed},
        {"closes at once", {}, 0, kProxyRequestFailed},
        {"wrong password", {{5, 2}, {1, 1}}, -1, kProxyAuthFailed},
        {"closes after the password", {{5, 2}}, 1, kProxyAuthFailed},
        {"user name of 256 bytes", {{5, 2}}, -1, kProxyAuthFailed, ProxyLine("10.1.2.3", longUser)},
        {"server unreachable", {{5, 0}, {5, 4, 0, 1, 0, 0, 0, 0, 0, 0}}, -1, kProxyConnectFailed},
        {"unknown address type", {{5, 0}, {5, 0, 0, 7, 0, 0, 0, 0, 0, 0}}, -1, kProxyConnectFailed},
        {"closes after the connect request", {{5, 0}}, 1, kProxyConnectFailed},
        {"server name without address", {{5, 0}}, -1, kProxyConnectFailed, ProxyLine("game.invalid")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ProxyClient t(k.line);
        t.proxy.replies = k.replies;
        t.proxy.closeAt = k.closeAt;
        t.startUp();
        // Twenty seconds, past the 15-second limit, so any case that would wait for an answer ends
        // too.
        t.run(20'000);
        EXPECT_EQ(t.boxes(), std::vector<std::string>{k.message});
        EXPECT_EQ(t.sim.dialogs.shown.at(0).title, "qelt");
        EXPECT_EQ(t.sim.socket.state(), platform::Socket::kClosed);
        EXPECT_FALSE(t.c->main.TimerBong->enabled());
        EXPECT_FALSE(t.c->login.g_LoginPending) << "the lobby can still send the client away";
        // No request has the size of a packet, so the login packet was never written.
        for (const auto& r : t.proxy.requests) EXPECT_NE(r.size(), kPacketSize) << "no login written";
        EXPECT_FALSE(t.ended);
    }
}

TEST(ProxyHandshake, SilentProxyTimesOutAfter15Seconds) {
    ProxyClient t;
    t.proxy.replies = {{5, 0}};  // the connect request gets no answer
    t.startUp();
    // At 14.9 s no box has been shown; by 15.1 s the request-failed box has appeared.
    t.run(14'900);
    EXPECT_TRUE(t.boxes().empty());
    t.run(200);
    EXPECT_EQ(t.boxes(), std::vector<std::string>{kProxyRequestFailed});
    EXPECT_EQ(t.sim.socket.state(), platform::Socket::kClosed);

    // A proxy that never accepts the connection times out the same way.
    ProxyClient never;
    // A 60-second connect delay shows that the same limit also covers the time spent connecting.
    never.sim.socket.connectDelayMs = 60'000;
    never.startUp();
    never.run(15'100);
    EXPECT_EQ(never.boxes(), std::vector<std::string>{kProxyRequestFailed});
}

TEST(ProxyHandshake, ServerNameIsResolvedAndTheLobbyCanConnectAgain) {
    ProxyClient t(ProxyLine("game.example"));
    t.sim.socket.hostAddresses["game.example"] = "10.1.2.3";
    // The second reply refuses the connection. Request 1 equal to kConnect proves the name was
    // resolved to 10.1.2.3.
    t.proxy.replies = {{5, 0}, {5, 1}};
    t.startUp();
    t.run(100);
    ASSERT_EQ(t.proxy.requests.size(), 2u);
    EXPECT_EQ(t.proxy.requests[1], kConnect);
    EXPECT_EQ(t.boxes(), std::vector<std::string>{kProxyConnectFailed});

    // The lobby sends the client to a table again: the same routine, through the proxy.
    t.proxy.requests.clear();
    t.proxy.replies = {{5, 0}, kOkIPv4};
    // The lobby's connect message runs through the window procedure; guard records an end of the
    // program if one happens.
    t.guard([&] { MainWindowProc(*t.c, kMsgLobbyConnect, 0, 0); });
    t.run(100);
    EXPECT_EQ(t.sim.socket.connectCount, 2);
    ASSERT_EQ(t.proxy.requests.size(), 3u);
    EXPECT_EQ(t.proxy.requests[1], kConnect);
    // Byte 3 holds the command; 18 marks the login packet.
    EXPECT_EQ(t.proxy.requests[2][3], 18) << "the login packet";
    EXPECT_TRUE(t.c->net.g_DirectMode);
}

// The silent reconnect goes through the proxy too; a refusal on the way is shown in the message
// list (no box for each attempt) and the next attempt comes 3 s later.
TEST(ProxyHandshake, SilentReconnectRetriesThroughTheProxy) {
    ProxyClient t;
    // The third reply answers the login packet with the login result.
    t.proxy.replies = {{5, 0}, kOkIPv4, LoginResult()};
    t.startUp();
    t.run(300);
    ASSERT_TRUE(t.c->login.g_Online);
    // With a game in progress, a far close leads to the silent reconnect rather than to an end.
    t.c->round.g_GameInProgress = true;

    t.proxy.requests.clear();
    t.proxy.replies = {{5, 255}};
    t.sim.socket.farClose();
    // The first retry comes at 3 s, and its greeting is refused, so the failure appears only in
    // Sysmsg.
    t.run(3'500);
    ASSERT_EQ(t.sim.socket.connectCount, 2);
    EXPECT_TRUE(t.boxes().empty());
    const auto& lines = t.c->main.Sysmsg[0].items;
    EXPECT_NE(std::find(lines.begin(), lines.end(), kProxyRequestFailed), lines.end());

    t.proxy.requests.clear();
    t.proxy.replies = {{5, 0}, kOkIPv4};
    t.run(3'000);
    ASSERT_EQ(t.sim.socket.connectCount, 3);
    ASSERT_EQ(t.proxy.requests.size(), 3u);
    // The reconnect sends command 28 instead of the login's 18.
    EXPECT_EQ(t.proxy.requests[2][3], 28) << "the reconnect packet";
    EXPECT_TRUE(t.c->net.g_DirectMode);
    EXPECT_FALSE(t.ended);
}
