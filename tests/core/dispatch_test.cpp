// Whatever the server sends, a packet is either handled or ends the program on the fatal path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string_view>

#include "app/dispatch.h"
#include "fixture.h"

using namespace zorvan;
using zorvan::test::SimClient;

namespace {
// Random packets, half of them with a command the client handles, some with small field values so
// that handlers get past their first checks.
Packet RandomPacket(std::mt19937& rng) {
    static const std::uint8_t known[] = {1, 2, 3, 6, 9, 16, 18, 19, 20, 21, 22, 23, 29, 44, 45, 46};
    Packet p;
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 15), coin(0, 3);
    bool small = coin(rng) == 0;
    for (auto& b : p) b = static_cast<std::uint8_t>(small ? byte(rng) % 16 : byte(rng));
    if (coin(rng) < 2) p[3] = known[pick(rng)];
    if (p[3] == 18 && coin(rng) != 0) p[15] = 1;  // mostly accepted logins, so runs last longer
    return p;
}
// Whether the client brought the lobby forward in one of the window messages from `since` on:
// every end caused by a packet does that first.
bool LobbyRestored(const SimClient& t, std::size_t since = 0) {
    const auto posted = t.desk.to(zorvan::test::kLobby);
    for (std::size_t i = since; i < posted.size(); ++i)
        if (posted[i].msg == platform::WindowBus::kSysCommand && posted[i].w == platform::WindowBus::kScRestore)
            return true;
    return false;
}

// Whether a trace line from `since` on starts with `prefix`.
bool TracedSince(const SimClient& t, std::size_t since, std::string_view prefix) {
    const auto& lines = t.sim.system.traceLines;
    for (std::size_t i = since; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return true;
    return false;
}

// Packets that reached the dispatcher (the simulated system always traces).
int Dispatched(const SimClient& t) {
    int n = 0;
    for (const auto& line : t.sim.system.traceLines) n += line.rfind("recv ", 0) == 0;
    return n;
}
}  // namespace

TEST(Dispatch, RandomPacketsAreHandledOrEndTheProgramNeverCrash) {
    const bool soak = !std::getenv("ZORVAN_SOAK") ? false : std::string(std::getenv("ZORVAN_SOAK")) == "1";
    const int total = soak ? 1000000 : 10000;
    std::mt19937 rng(20240611);
    int ends = 0, fatalEnds = 0, handled = 0;
    auto t = std::make_unique<SimClient>();
    t->login();
    for (int i = 0; i < total; ++i) {
        const Packet p = RandomPacket(rng);
        t->c->net.g_RxPacket = p;
        const std::size_t traceBefore = t->sim.system.traceLines.size();
        const std::size_t lobbyBefore = t->desk.to(zorvan::test::kLobby).size();
        bool ended = false;
        try {
            DispatchPacket(*t->c);
            // Let waits, timers and posted messages of the handler run too.
            if (i % 50 == 0) t->loop.runFor(60);
        } catch (const platform::ProgramEnded&) {
            ended = true;
        }
        // Every packet reached the dispatcher and was traced as received, whatever came of it.
        ASSERT_TRUE(TracedSince(*t, traceBefore, "recv cmd=" + std::to_string(p[kCommandByte]) + " "))
            << "packet " << i << " was not dispatched";
        if (ended || t->sim.ended) {
            ++ends;
            // An end restores the lobby first: a handler's own end (a refused login, the own
            // player removed) and the fatal path of a fault alike.
            ASSERT_TRUE(LobbyRestored(*t, lobbyBefore)) << "the client ended at packet " << i << " without the lobby";
            fatalEnds += TracedSince(*t, traceBefore, "fatal: ");
            t = std::make_unique<SimClient>();
            t->login();
        } else {
            ++handled;
        }
    }
    EXPECT_EQ(ends + handled, total);
    EXPECT_GT(handled, total / 2);
    EXPECT_GT(fatalEnds, 0) << "no packet took the fatal path: the faults are not reached";
}

TEST(Dispatch, RandomBytesThroughTheSocketNeverCrash) {
    std::mt19937 rng(7);
    SimClient t;
    t.login();
    const int before = Dispatched(t);
    const std::size_t lobbyBefore = t.desk.to(zorvan::test::kLobby).size();
    std::uniform_int_distribution<int> len(1, 600), byte(0, 255);
    for (int i = 0; i < 300 && !t.ended; ++i) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(len(rng)));
        for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(rng));
        t.sim.socket.deliver(bytes);
        t.run(120);
    }
    // The bytes were cut into packets and handled; an end took the path that restores the lobby.
    EXPECT_GT(Dispatched(t), before);
    if (t.ended) {
        EXPECT_TRUE(LobbyRestored(t, lobbyBefore));
    }
}

TEST(Dispatch, UnknownCommandWithoutPluginChangesOnlyTheEchoBytes) {
    SimClient t;
    t.login();
    Packet p = MakePacket(99);
    p[260] = 3;
    p[261] = 4;
    t.c->net.g_RxPacket = p;
    auto queued = QueuedSendPackets(*t.c);
    DispatchPacket(*t.c);
    EXPECT_EQ(t.c->net.g_EchoBytes, (std::array<std::uint8_t, 2>{3, 4}));
    EXPECT_EQ(QueuedSendPackets(*t.c), queued);
    bool traced = false;
    bool dropTraced = false;
    for (const auto& l : t.sim.system.traceLines) {
        traced |= l.rfind("recv cmd=99 ", 0) == 0 && l.size() == 12 + 544;
        dropTraced |= l == "no plug-in: cmd=99 not shown";
    }
    EXPECT_TRUE(traced);
    EXPECT_TRUE(dropTraced) << "a packet nothing shows is traced, not dropped silently";
}
