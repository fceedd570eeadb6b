// Tables played through real SOCKS5 proxies on loopback: microsocks without and with a password,
// danted with its user name method. The proxies are started here and need nothing but their
// packages.
#include <gtest/gtest.h>

#include <memory>

#include "core/proxy.h"
#include "e2e/real_proxy.h"

namespace zorvan::test {
namespace {

constexpr const char* kMicrosocks = "/usr/bin/microsocks";
constexpr const char* kDanted = "/usr/sbin/danted";

struct ProxySetup {
    const char* what;
    const char* program;
    bool dante;
    std::string user, password;  // what the proxy accepts ("" : no authentication)
};

// A temporary folder for the proxy's configuration and log, removed at the end.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("zorvan-proxy-" + std::to_string(::getpid()) + "-" + std::to_string(FreePort()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

bool StartProxy(ProxyProcess& p, const ProxySetup& s, int port, const TempDir& dir) {
    const std::string log = (dir.path / "proxy.log").string();
    if (!s.dante) {
        std::vector<std::string> argv{s.program, "-i", "127.0.0.1", "-p", std::to_string(port)};
        if (!s.user.empty()) argv.insert(argv.end(), {"-u", s.user, "-P", s.password});
        return p.Start(argv, {}, port, log);
    }
    // danted in the foreground as the current user, one process, the account from the preloaded
    // shim; its pid file in the temporary folder.
    const auto conf = dir.path / "danted.conf";
    std::ofstream(conf) << "logoutput: stderr\n"
                        << "internal: 127.0.0.1 port = " << port << "\n"
                        << "external: 127.0.0.1\n"
                        << "socksmethod: username\n"
                        << "clientmethod: none\n"
                        << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                        << "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n";
    return p.Start({s.program, "-f", conf.string(), "-p", (dir.path / "danted.pid").string(), "-N", "1"},
                   {"LD_PRELOAD=" ZORVAN_DANTE_USERS, "ZORVAN_DANTE_USER=" + s.user,
                    "ZORVAN_DANTE_PASSWORD=" + s.password},
                   port, log);
}

// A player on a bot table whose connection goes through the proxy.
struct ProxyTable {
    ProxySetup setup;
    TempDir dir;
    ProxyProcess proxy;
    int proxyPort = FreePort();
    LocalTable t{BotTable(7)};
    std::unique_ptr<ProxyBridge> bridge;
    LocalClient* me = nullptr;

    explicit ProxyTable(ProxySetup s) : setup(std::move(s)) {}
    ~ProxyTable() { bridge.reset(); }

    // Starts the proxy and the client; the client logs in with the given credentials.
    bool Start(const std::string& user, const std::string& password) {
        if (!StartProxy(proxy, setup, proxyPort, dir)) return false;
        me = &t.AddClient("paul", [&](LocalClient& lc) {
            bridge = std::make_unique<ProxyBridge>(t, lc);
            lc.sim.system.cmdline = "paul$key$127.0.0.1$" + std::to_string(bridge->serverPort()) + "$一号房$5$127.0.0.1$" +
                                    std::to_string(proxyPort) + "$" + user + "$" + password + "$0$$$0$0";
        });
        return true;
    }
    Client& c() { return *me->c; }
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const auto& b : me->sim.dialogs.shown) out.push_back(b.text);
        return out;
    }
};

std::vector<ProxySetup> Proxies() {
    return {
        {"microsocks", kMicrosocks, false, "", ""},
        {"microsocks with a password", kMicrosocks, false, "mia", "s3cret"},
        {"danted", kDanted, true, "dana", "pa55word"},
    };
}

bool Installed(const ProxySetup& s) {
    if (HaveProgram(s.program)) return true;
    ADD_FAILURE() << s.program << " is missing: run scripts/setup";
    return false;
}

TEST(RealProxy, ARoundIsPlayedThroughEachProxy) {
    for (const auto& s : Proxies()) {
        SCOPED_TRACE(s.what);
        if (!Installed(s)) continue;
        ProxyTable pt(s);
        ASSERT_TRUE(pt.Start(s.user, s.password)) << pt.proxy.Log();
        ASSERT_TRUE(SeatAndPressReady(pt.t, *pt.me)) << pt.proxy.Log();
        Client& c = pt.c();
        EXPECT_EQ(pt.bridge->handshakeReplies, s.user.empty() ? 2 : 3);
        EXPECT_TRUE(c.login.g_Online);
        ASSERT_TRUE(pt.t.RunUntil([&] { return Count(pt.me->received, 9) > 0; }, 30 * 60'000)) << pt.proxy.Log();
        EXPECT_EQ(pt.me->sent.front()[3], 18);
        EXPECT_GT(Count(pt.me->sent, 7), 0) << "the client played its turns";
        EXPECT_TRUE(pt.boxes().empty());
        EXPECT_EQ(pt.t.ended, 0);
    }
}

TEST(RealProxy, WrongPasswordShowsTheAuthenticationMessage) {
    for (const auto& s : Proxies()) {
        if (s.user.empty()) continue;
        SCOPED_TRACE(s.what);
        if (!Installed(s)) continue;
        ProxyTable pt(s);
        ASSERT_TRUE(pt.Start(s.user, "wrong")) << pt.proxy.Log();
        pt.t.Run(2'000);
        EXPECT_EQ(pt.boxes(), std::vector<std::string>{kProxyAuthFailed});
        EXPECT_EQ(pt.me->sim.socket.state(), platform::Socket::kClosed);
        EXPECT_TRUE(pt.me->sent.empty()) << "no login reached the server";
        EXPECT_EQ(pt.t.ended, 0);
    }
}

// The proxy dies in the middle of a round and comes back: the silent reconnect goes through it
// again and the round goes on.
TEST(RealProxy, ReconnectThroughTheProxyResumesTheRound) {
    ProxySetup s{"microsocks with a password", kMicrosocks, false, "mia", "s3cret"};
    if (!Installed(s)) return;
    ProxyTable pt(s);
    ASSERT_TRUE(pt.Start(s.user, s.password));
    ASSERT_TRUE(SeatAndPressReady(pt.t, *pt.me));
    Client& c = pt.c();
    ASSERT_TRUE(pt.t.RunUntil([&] { return Count(pt.me->received, 6) >= 3; }, 5 * 60'000));

    pt.proxy.Kill();
    ASSERT_TRUE(pt.proxy.Restart()) << pt.proxy.Log();
    ASSERT_TRUE(pt.t.RunUntil([&] { return Count(pt.me->received, 29) == 1; }, 30'000));
    ASSERT_TRUE(pt.t.RunUntil([&] { return c.login.g_Online; }, 5'000));
    EXPECT_EQ(Count(pt.me->sent, 28), 1);
    EXPECT_TRUE(c.leave.g_Reconnected);
    EXPECT_TRUE(c.round.g_GameInProgress);
    const int playsBefore = Count(pt.me->sent, 7);
    ASSERT_TRUE(pt.t.RunUntil([&] { return Count(pt.me->received, 9) > 0; }, 30 * 60'000));
    EXPECT_GT(Count(pt.me->sent, 7), playsBefore);
    EXPECT_TRUE(pt.boxes().empty());
    EXPECT_EQ(pt.t.ended, 0);
}

}  // namespace
}  // namespace zorvan::test
