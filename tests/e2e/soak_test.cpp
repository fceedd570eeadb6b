// Four client cores at one table of the reference server play round after round in virtual time,
// each playing its own turns (hint, then play) and readied by its countdown between rounds.
// Every round: the cards dealt come back exactly once as plays and bottom, every client's hand is
// empty at the round's end, each settlement is in the client's record file and reads back, and no
// client ends. CI plays 50 rounds; ZORVAN_SOAK=1 plays 10,000.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>

#include "e2e/local_table.h"
#include "records/ini.h"
#include "records/record.h"
#include "records/settle.h"

namespace zorvan::test {
namespace {

bool MayPlay(const Client& c) { return c.round.g_PlayEnabled && !c.round.g_PlayLocked && c.main.Operation[0].Visible; }
void Press(Client& c, int index) { c.main.Operation[index].events.Click(c.main.Operation[index]); }

// Four clients sit down at one table and press ready; missed turns never hide their tables.
std::vector<LocalClient*> SeatFourAndReady(LocalTable& t, std::initializer_list<const char*> names,
                                           std::int64_t maxMs = 20'000) {
    std::vector<LocalClient*> players;
    for (const char* name : names) players.push_back(&t.AddClient(name));
    const bool seated = t.RunUntil(
        [&] { return std::all_of(players.begin(), players.end(), [](auto* p) { return p->c->seats.g_SeatedCount == 4; }); },
        maxMs);
    EXPECT_TRUE(seated) << "the four clients were not seated";
    for (auto* p : players) {
        p->c->pump.g_TimeoutLimit = 0;
        PressReady(*p->c);
    }
    return players;
}

// Every player whose turn it is plays: the hint's cards, then the play button.
void PlayDueTurns(const std::vector<LocalClient*>& players) {
    for (auto* p : players)
        if (MayPlay(*p->c)) {
            Press(*p->c, 1);
            Press(*p->c, 0);
        }
}

// The cards dealt in a round come back exactly once, as plays and as the bottom.
void ExpectEveryCardBackOnce(const server::RoundRecord& r) {
    auto dealt = r.dealt, back = r.played;
    back.insert(back.end(), r.buried.begin(), r.buried.end());
    std::sort(dealt.begin(), dealt.end());
    std::sort(back.begin(), back.end());
    ASSERT_EQ(dealt.size(), 108u);
    ASSERT_EQ(std::adjacent_find(dealt.begin(), dealt.end()), dealt.end());
    EXPECT_EQ(back, dealt) << "a card was lost or came back twice";
}

// The server never had to refuse what a client sent or correct its hand: a client whose hand
// drifted from the server's (a card lost, a bury made for it unseen) shows up here.
void ExpectNothingOverruled(const std::vector<std::string>& log) {
    for (const auto& line : log)
        for (const char* sign : {"refused", "out of turn", "does not hold", "malformed"})
            EXPECT_EQ(line.find(sign), std::string::npos) << line;
}

// Four clients share one loop here, and a client's handler that waits (the deal and bottom
// animations) holds the others' handlers until it returns, so their clocks start late, by up
// to a quarter of a minute. The server gives them that time before it acts for them.
server::Options TableOptions(std::uint64_t seed) {
    server::Options o;
    o.seed = seed;
    o.graceSeconds = 30;
    return o;
}

int SoakRounds() {
    const char* soak = std::getenv("ZORVAN_SOAK");
    if (const char* n = std::getenv("ZORVAN_SOAK_ROUNDS")) return std::atoi(n);
    return soak && std::string(soak) == "1" ? 10000 : 50;
}

// Real traffic as seeds for the fuzz targets: what the server sent the client (the receive
// target's stream) and what the client sent (the server target's packets, 272 bytes and a
// connection selector each), cut into a few files of whole rounds.
void WriteFuzzSeeds(const std::string& dir, const LocalClient& p) {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(dir) / "receive");
    fs::create_directories(fs::path(dir) / "server");
    auto write = [](const fs::path& f, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    };
    std::vector<std::uint8_t> stream, packets;
    int file = 0;
    for (const auto& pk : p.received) {
        stream.insert(stream.end(), pk.begin(), pk.end());
        if (pk[3] == 9 && file < 3) write(fs::path(dir) / "receive" / ("round-" + std::to_string(++file)), stream);
    }
    for (const auto& pk : p.sent) {
        packets.insert(packets.end(), pk.begin(), pk.end());
        packets.push_back(1);
    }
    write(fs::path(dir) / "server" / "client-packets", packets);
}

TEST(LocalTableSoak, FourClientsPlayRoundAfterRoundAndNothingIsLost) {
    const int rounds = SoakRounds();
    server::Options o = TableOptions(2026);
    std::vector<server::RoundRecord> records;
    LocalTable t(o, [&](const server::RoundRecord& r) { records.push_back(r); });
    const auto players = SeatFourAndReady(t, {"ann", "ben", "cat", "dan"});
    ASSERT_FALSE(HasFailure());

    std::size_t checked = 0;
    while (records.size() < static_cast<std::size_t>(rounds)) {
        const std::size_t before = records.size();
        const bool moved = t.RunUntil(
            [&] {
                return records.size() > before ||
                       std::any_of(players.begin(), players.end(), [](auto* p) { return MayPlay(*p->c); });
            },
            10 * 60'000);
        ASSERT_TRUE(moved) << "the table stood still in round " << records.size() + 1;
        PlayDueTurns(players);
        // A play the hint could not make legal is left to the countdown, which plays for the player.
        t.Run(100);
        for (; checked < records.size(); ++checked) {
            SCOPED_TRACE("round " + std::to_string(checked + 1));
            ExpectEveryCardBackOnce(records[checked]);
            ASSERT_FALSE(HasFailure());
        }
        ASSERT_EQ(t.ended, 0);
    }
    // Let the last settlement reach every client.
    ASSERT_TRUE(t.RunUntil(
        [&] {
            return std::all_of(players.begin(), players.end(),
                               [&](auto* p) { return SettledRounds(*p->c) >= static_cast<int>(records.size()); });
        },
        60'000));
    for (auto* p : players) {
        Client& c = *p->c;
        SCOPED_TRACE(p->sim.system.cmdline);
        EXPECT_EQ(c.seats.player[0].hand.count, 0);
        classIniFile ini;
        ini.INIFileName = RecordFilePath(c);
        for (int n = 1; n <= SettledRounds(c); ++n)
            ASSERT_FALSE(ini.GetIniSection(RoundSection(n)).empty()) << "round " << n << " is not in the record";
    }
    std::printf("figures: soak: %zu rounds, %.1f virtual hours, every card back once, every settlement in the record\n",
                records.size(), static_cast<double>(t.loop.nowMs()) / 3.6e6);
    if (const char* dir = std::getenv("ZORVAN_WRITE_SEEDS")) WriteFuzzSeeds(dir, *players[0]);
    ExpectNothingOverruled(t.log);
    EXPECT_EQ(t.ended, 0);
}

// The link of one of the four clients dies at random moments of the rounds (200 times in CI), every
// other time inside a packet from the server: each time the client reconnects silently, the round goes on, and the server never has to refuse a
// play or play a turn the client made.
TEST(LocalTableFaults, LinksDroppedAtRandomMomentsResumeAndNoPlayIsLost) {
    const int drops = std::getenv("ZORVAN_SOAK") && std::string(std::getenv("ZORVAN_SOAK")) == "1" ? 2000 : 200;
    server::Options o = TableOptions(77);
    std::vector<server::RoundRecord> records;
    LocalTable t(o, [&](const server::RoundRecord& r) { records.push_back(r); });
    const auto players = SeatFourAndReady(t, {"amy", "bo", "cy", "di"});
    ASSERT_FALSE(HasFailure());
    std::mt19937 rng(4242);
    int cut = 0, midPacket = 0;
    for (int drop = 0; drop < drops; ++drop) {
        SCOPED_TRACE("drop " + std::to_string(drop));
        // Play on for a random stretch and on until a round is under way, then cut the victim's
        // link. (A link lost after the client saw the round end is not reconnected.)
        LocalClient& victim = *players[std::uniform_int_distribution<int>(0, 3)(rng)];
        const std::int64_t stretch = std::uniform_int_distribution<int>(200, 8000)(rng);
        const std::int64_t until = t.loop.nowMs() + stretch, latest = until + 60'000;
        const auto underWay = [&] {
            return victim.c->round.g_GameInProgress && victim.c->login.g_Online &&
                   t.server().tables().begin()->second->InRound();
        };
        while (t.loop.nowMs() < until || (t.loop.nowMs() < latest && !underWay())) {
            PlayDueTurns(players);
            t.Run(100);
        }
        if (!underWay()) continue;
        ++cut;
        if (drop % 2) {
            // Mid-packet: the next packet from the server arrives only in part, and nothing after
            // it, before the link dies.
            bool cutDone = false;
            const int keep = std::uniform_int_distribution<int>(1, static_cast<int>(kPacketSize) - 1)(rng);
            victim.toClient = [&victim, &cutDone, keep](const Packet& p) {
                if (!cutDone) victim.sim.socket.deliver(std::vector<std::uint8_t>(p.begin(), p.begin() + keep));
                cutDone = true;
            };
            for (const std::int64_t end = t.loop.nowMs() + 3000; !cutDone && t.loop.nowMs() < end;) {
                PlayDueTurns(players);
                t.Run(50);
            }
            ++midPacket;
        }
        t.server().Closed(victim.conn);
        victim.sim.socket.farClose();
        victim.toClient = nullptr;
        // The player may act while the link is down: the play waits in the queue for the reconnect.
        t.Run(std::uniform_int_distribution<int>(0, 2500)(rng));
        PlayDueTurns({&victim});
        ASSERT_TRUE(t.RunUntil([&] { return victim.c->login.g_Online && victim.c->leave.g_Reconnected; }, 70'000))
            << "the client did not come back";
        ASSERT_EQ(t.ended, 0);
    }
    for (const auto& r : records) ExpectEveryCardBackOnce(r);
    std::printf("figures: link cuts: %d cuts (%d inside a packet) over %zu rounds, no play refused or lost\n", cut,
                midPacket, records.size());
    EXPECT_GT(cut, drops / 2) << "most cuts fall inside a round";
    EXPECT_GT(midPacket, cut / 3) << "a good share of the cuts fall inside a packet";
    EXPECT_GT(std::count_if(t.log.begin(), t.log.end(),
                            [](const std::string& l) { return l.find("the link lost sent again") != std::string::npos; }),
              midPacket / 2)
        << "the packets a cut link lost were sent again";
    EXPECT_GT(records.size(), 2u);
    ExpectNothingOverruled(t.log);
}

// A slow network (every packet up to 5 s late) and a bursty one (packets held back and released
// together, up to 127 at once): whole rounds still finish with every client playing its own turns.
TEST(LocalTableFaults, SlowAndBurstyNetworksStillFinishTheRound) {
    enum Kind { kSlow, kBursty };
    for (Kind kind : {kSlow, kBursty}) {
        SCOPED_TRACE(kind == kSlow ? "slow" : "bursty");
        server::Options o = TableOptions(91);
        std::vector<server::RoundRecord> records;
        LocalTable t(o, [&](const server::RoundRecord& r) { records.push_back(r); });
        std::mt19937 rng(kind);
        if (kind == kSlow) {
            t.latency = [&] { return std::uniform_int_distribution<int>(0, 5000)(rng); };
        } else {
            // Everything sent within a three-second window arrives at its end, at most 127 a window.
            auto window = std::make_shared<std::pair<std::int64_t, int>>(0, 0);
            t.latency = [&t, window] {
                const std::int64_t now = t.loop.nowMs();
                if (now >= window->first || window->second >= 127) *window = {now + 3000, 0};
                ++window->second;
                return static_cast<int>(window->first - now);
            };
        }
        const auto players = SeatFourAndReady(t, {"eve", "fay", "gus", "hal"}, 60'000);
        ASSERT_FALSE(HasFailure());
        while (records.size() < 2) {
            const std::size_t before = records.size();
            ASSERT_TRUE(t.RunUntil(
                [&] {
                    return records.size() > before ||
                           std::any_of(players.begin(), players.end(), [](auto* p) { return MayPlay(*p->c); });
                },
                10 * 60'000));
            PlayDueTurns(players);
            t.Run(100);
            ASSERT_EQ(t.ended, 0);
        }
        for (const auto& r : records) ExpectEveryCardBackOnce(r);
        ExpectNothingOverruled(t.log);
    }
}

}  // namespace
}  // namespace zorvan::test
