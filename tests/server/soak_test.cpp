// Four bots play many rounds in virtual time; after every round the packet stream and the
// round's record must agree with the rules of the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

#include "packet_check.h"
#include "server/server.h"

namespace zorvan::server::test {
namespace {

struct Round {
    int dealer = -1;
    std::array<int, 2> levels{};
    int trumpRank = 0;
    int trickPoints = 0, defenderPoints = 0, plays = 0;
    int total = -1, bottomPoints = 0, multiplier = 0, penalty = 0;
    int failedDefender = 0, failedDealer = 0;
};

// Follows seat 0's packets of table 1 and records what each round looked like.
struct Follower {
    std::vector<Round> rounds;
    std::vector<std::string> faults;
    std::vector<RoundRecord> records;
    bool defender(int seat) const { return seat % 2 != rounds.back().dealer % 2; }

    void See(int seat, const Packet& p) {
        const std::string fault = CheckPacket(p, seat);
        if (!fault.empty() && faults.size() < 20) faults.push_back(fault);
        if (seat != 0) return;
        switch (CommandOf(p)) {
            case cmd::Deal: {
                Round r;
                r.levels = {p[DealFields::kOwnLevel], p[DealFields::kOtherLevel]};
                r.trumpRank = p[DealFields::kTrumpRank];
                r.dealer = p[DealFields::kDealer] ? __builtin_ctz(p[DealFields::kDealer]) : -1;
                rounds.push_back(r);
                break;
            }
            case cmd::Trump: {
                using T = TrumpFields;
                if (p[T::kKind] != T::kTurn && (p[T::kStage] == T::kFinal || p[T::kKind] == T::kNoCall))
                    rounds.back().dealer = __builtin_ctz(p[T::kDealer]);
                break;
            }
            case cmd::Play: {
                using F = PlayFields;
                Round& r = rounds.back();
                if (p[F::kCount] == 0) break;
                r.trickPoints += Points(PlayedCards(p));
                if (p[F::kStep] == F::kNewTrick || p[F::kStep] == F::kLastTrick) {
                    const int winner = __builtin_ctz(p[F::kNext]);
                    const bool def = defender(winner);
                    if (def) r.defenderPoints += r.trickPoints;
                    if ((p[F::kDefendersScore] != 0) != (def && r.trickPoints > 0))
                        faults.push_back("byte 10 does not mark a defenders' trick with points");
                    r.trickPoints = 0;
                }
                break;
            }
            case cmd::RoundEnd: {
                using F = SettleFields;
                using B = SettleBlock;
                Round& r = rounds.back();
                for (std::size_t j = 0; j < 8; ++j) r.bottomPoints += Points({{p[F::BottomCard(j)], p[F::BottomCard(j) + 1]}});
                for (int h = 0; h < 4; ++h) {
                    const std::size_t b = F::Block(static_cast<std::size_t>(h));
                    if (defender(h)) r.total = U16BE(p, b + B::kTotal);
                    r.multiplier = std::max<int>(r.multiplier, p[b + B::kMultiplier]);
                    (defender(h) ? r.failedDefender : r.failedDealer) += p[b + B::kFailedThrows];
                }
                break;
            }
            default:
                break;
        }
    }
};

// Levels, winners and the next dealer as the rules of the server give them.
struct Outcome {
    std::array<int, 2> levels;
    int nextDealer;
};
Outcome Expected(const Round& r) {
    const int side = r.dealer % 2;
    int winners = side, gain = 0;
    if (r.total == 0) gain = 3;
    else if (r.total < 40) gain = 2;
    else if (r.total < 80) gain = 1;
    else winners = 1 - side, gain = (r.total - 80) / 40;
    Outcome o{r.levels, winners == side ? (r.dealer + 2) % 4 : (r.dealer + 1) % 4};
    // The deal names levels from seat 0's side: byte 10 is side 0, byte 11 side 1.
    o.levels[winners] += gain;
    if (o.levels[winners] > 14) o.levels = {2, 2};
    return o;
}

void PlayUntil(Server& server, const std::function<bool()>& done) {
    for (int guard = 0; guard < 10'000'000 && !done(); ++guard) {
        const std::int64_t w = server.NextWake();
        ASSERT_NE(w, INT64_MAX) << "the table stalled";
        server.Advance(w);
        server.TakeOutput();
    }
}

TEST(ServerSoak, TwoHundredBotRoundsKeepCardsPointsAndLevelsStraight) {
    Options opt;
    opt.fast = true;
    opt.seed = 20240611;
    Follower f;
    Server server(opt, nullptr, [&](const RoundRecord& r) { f.records.push_back(r); });
    server.Observe([&](int, int seat, const Packet& p) { f.See(seat, p); });
    server.AddBotTable();
    const int kRounds = 200;
    PlayUntil(server, [&] { return static_cast<int>(f.records.size()) >= kRounds; });
    ASSERT_GE(f.records.size(), static_cast<std::size_t>(kRounds));
    EXPECT_TRUE(f.faults.empty()) << f.faults.front();

    int noCalls = 0, bottomKills = 0, levelChanges = 0;
    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        const RoundRecord& rec = f.records[static_cast<std::size_t>(i)];
        const Round& r = f.rounds[static_cast<std::size_t>(i)];
        // Every identifier dealt once, and played or buried once.
        std::vector<int> dealt = rec.dealt;
        std::sort(dealt.begin(), dealt.end());
        for (int id = 0; id < 108; ++id) ASSERT_EQ(dealt[static_cast<std::size_t>(id)], id);
        std::vector<int> gone = rec.played;
        gone.insert(gone.end(), rec.buried.begin(), rec.buried.end());
        std::sort(gone.begin(), gone.end());
        ASSERT_EQ(gone, dealt);
        ASSERT_EQ(rec.buried.size(), 8u);
        // Points: what the stream shows the defenders took, the multiplied bottom, the no-call
        // bonus and the failed-throw charge.
        EXPECT_EQ(r.defenderPoints, rec.defenderTrickPoints);
        EXPECT_EQ(r.bottomPoints, rec.bottomPoints);
        EXPECT_EQ(r.multiplier, rec.multiplier);
        EXPECT_EQ(r.failedDealer * 10 - r.failedDefender * 10, rec.penalty);
        const int expected = std::max(0, r.defenderPoints + r.bottomPoints * r.multiplier + (rec.noCall ? 20 : 0) + rec.penalty);
        EXPECT_EQ(r.total, expected);
        EXPECT_TRUE(r.multiplier == 0 || r.multiplier == 2 || r.multiplier == 4 || r.multiplier % 4 == 0);
        EXPECT_EQ(r.dealer, rec.dealer);
        // Trump rank is the dealer side's level (rank 2 while the first dealer is unknown).
        if (i > 0) {
            EXPECT_EQ(r.trumpRank, r.levels[static_cast<std::size_t>(r.dealer % 2)]);
        }
        // Levels and the next dealer, as the next deal shows them.
        if (i + 1 < static_cast<int>(f.rounds.size())) {
            const Outcome o = Expected(r);
            const Round& next = f.rounds[static_cast<std::size_t>(i) + 1];
            EXPECT_EQ(next.levels, o.levels);
            EXPECT_EQ(next.dealer, o.nextDealer);
            levelChanges += next.levels != r.levels;
        }
        noCalls += rec.noCall;
        bottomKills += rec.multiplier > 0;
    }
    // The soak covered the interesting cases at least once.
    (void)noCalls;  // bots nearly always call; the no-call decision has its own test
    EXPECT_GT(bottomKills, 0);
    EXPECT_GT(levelChanges, 100);
}

TEST(ServerSoak, SameSeedSameGame) {
    auto play = [](std::uint64_t seed) {
        Options opt;
        opt.fast = true;
        opt.seed = seed;
        std::vector<int> totals;
        Server server(opt, nullptr, [&](const RoundRecord& r) { totals.push_back(r.total); });
        server.AddBotTable();
        PlayUntil(server, [&] { return totals.size() >= 10; });
        return totals;
    };
    EXPECT_EQ(play(7), play(7));
    EXPECT_NE(play(7), play(8));
}

}  // namespace
}  // namespace zorvan::server::test
