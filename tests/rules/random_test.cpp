// Randomized checks over many deals: every suggestion the hints make that judgechupai accepts
// encodes every card exactly once inside the packet, pairs only of identical cards, and no
// accepted follow has the wrong number of cards or fewer cards of the led suit than the hand
// allows; the automatic play is accepted every time.
// ZORVAN_SOAK=1 runs a hundred times as many deals.
#include <algorithm>
#include <cstdlib>
#include <random>

#include "rules/prompt.h"
#include "support.h"

namespace zorvan::rules::test {
namespace {

// 5000 deals, or 500000 when ZORVAN_SOAK is exactly "1"; any other value keeps 5000. The loops and
// the count thresholds both call it.
int Deals() {
    const char* soak = std::getenv("ZORVAN_SOAK");
    return soak && std::string(soak) == "1" ? 500000 : 5000;
}

// Two copies of 52 cards plus two jokers give 108 cards with identifiers 0 to 107. Identical cards
// differ only by identifier, which lets packets be matched back to cards. Jokers take suit 0.
std::vector<CardValue> Pack() {
    std::vector<CardValue> pack;
    int id = 0;
    for (int copy = 0; copy < 2; ++copy) {
        for (int suit : {kDiamonds, kClubs, kHearts, kSpades})
            for (int face = 2; face <= 14; ++face) pack.push_back(MakeCard(suit, face, id++));
        pack.push_back(MakeCard(0, kSmallJoker, id++));
        pack.push_back(MakeCard(0, kBigJoker, id++));
    }
    return pack;
}

// Trump rank is 2 to 14 and the trump suit is none or one suit bit. Half the time the masks are
// set, with mask A's bit cleared from mask B so they never share a suit: for example, A = 8 and a
// drawn B of 8 leaves B = 0.
TrumpSettings RandomTrump(std::mt19937& rng) {
    const int suits[] = {0, 1, 2, 4, 8};
    TrumpSettings t;
    t.g_ZhuPaiMian = static_cast<std::int16_t>(std::uniform_int_distribution<int>(2, 14)(rng));
    t.g_zhuhuase = static_cast<std::int16_t>(suits[std::uniform_int_distribution<int>(0, 4)(rng)]);
    if (rng() % 2) {
        t.g_TrumpThreeMaskA = static_cast<std::int16_t>(suits[rng() % 5]);
        t.g_TrumpThreeMaskB = static_cast<std::int16_t>(suits[rng() % 5] & ~t.g_TrumpThreeMaskA);
    }
    return t;
}

// Trump settings with 3s of several suits in each mask.
TrumpSettings RandomTrumpWideMasks(std::mt19937& rng) {
    TrumpSettings t = RandomTrump(rng);
    // Any combination of the four suit bits, with B again stripped of A's bits.
    t.g_TrumpThreeMaskA = static_cast<std::int16_t>(rng() % 16);
    t.g_TrumpThreeMaskB = static_cast<std::int16_t>(rng() % 16 & ~t.g_TrumpThreeMaskA);
    return t;
}

// The identifiers a play packet carries, flat or in groups; false when the groups are malformed.
// Every pair of a group (a pair group, each pair of a run) goes to `pairs`.
bool PacketIds(const JudgeResult& r, std::vector<int>& ids, std::vector<std::pair<int, int>>& pairs) {
    const auto& p = r.packet;
    const int n = p[17];
    // Rejects an end past the packet before any group is read.
    if (r.end > static_cast<int>(kPacketSize)) return false;
    // Non-throws and mixed-suit throws list count identifiers flat from byte 22, and the end must
    // sit right after them.
    if (p[18] != kThrow || p[19] == kMixedSuit) {
        for (int k = 22; k < 22 + n; ++k) ids.push_back(p[k]);
        return r.end == 22 + n;
    }
    int k = 22;
    while (k < r.end) {
        const int type = p[k];
        // Any other type byte makes the packet malformed.
        if (type != 1 && type != 2 && type != 4) return false;
        const int cards = type == 4 ? 2 * p[k + 1] : type;
        const int first = type == 4 ? k + 2 : k + 1;
        for (int i = 0; i < cards; ++i) ids.push_back(p[first + i]);
        if (type != 1)
            for (int i = 0; i + 1 < cards; i += 2) pairs.emplace_back(p[first + i], p[first + i + 1]);
        if (p[first + cards] != 0) return false;
        k = first + cards + 1;
    }
    // The walk must land exactly on r.end, and the identifiers must match the header count in byte
    // 17.
    return k == r.end && static_cast<int>(ids.size()) == n;
}

void ExpectEncodesItsCards(const JudgeResult& r, const char* what) {
    std::vector<int> ids, want;
    std::vector<std::pair<int, int>> pairs;
    ASSERT_TRUE(PacketIds(r, ids, pairs)) << what;
    // Sorting both lists makes this a multiset comparison, so a missing or doubled card fails.
    for (CardValue v : r.cards) want.push_back(ind(v));
    std::sort(ids.begin(), ids.end());
    std::sort(want.begin(), want.end());
    ASSERT_EQ(ids, want) << what << ": " << Names(r.cards);
    // Identifiers already matched r.cards above, so each lookup finds its card.
    auto card = [&](int id) {
        for (CardValue v : r.cards)
            if (ind(v) == id) return v;
        return CardValue{0};
    };
    for (auto [a, b] : pairs) ASSERT_TRUE(SameCard(card(a), card(b))) << what << ": a pair of two cards in " << Names(r.cards);
}

// The lead record and structure the round flow would take from a lead's packet.
void RecordLead(const JudgeResult& r, const TrumpSettings& t, LeadRecord& lead, LeadStructure& ls) {
    const auto& p = r.packet;
    // Copies header bytes 17 to 21. A suit above 8 (such as mixed, 9) is recorded as the trump
    // suit.
    lead = LeadRecord{p[17], p[18], p[19], p[20] == 1, p[21]};
    if (lead.formerHS > 8) lead.formerHS = t.g_zhuhuase;
    ls = LeadStructure{};
    // Only grouped throws have structure; other leads keep an empty LeadStructure.
    if (p[18] != kThrow || p[19] == kMixedSuit) return;
    for (int k = 22; k < r.end;) {
        const int type = p[k];
        if (type == 1) ++ls.g_LeadSingles;
        // Counts single groups and stores run lengths, keeping at most 12 lengths.
        if (type == 4 && ls.g_LeadRuns < 12) ls.g_LeadRunLengths[static_cast<std::size_t>(ls.g_LeadRuns++)] = p[k + 1];
        // A run spans its type, count, 2×count identifiers and terminator (2c + 3 bytes); a pair
        // spans 4 bytes and a single 3.
        k += type == 4 ? 2 * p[k + 1] + 3 : type + 2;
    }
}

std::array<bool, kHandSlots> Marks(const std::vector<int>& slots) {
    std::array<bool, kHandSlots> m{};
    for (int s : slots) m[static_cast<std::size_t>(s)] = true;
    return m;
}

// A lead: the leader's cards of one random suit (or its trumps), a random part of them.
std::vector<int> RandomLead(const Hand& h, const TrumpSettings& t, std::mt19937& rng) {
    const int pick = static_cast<int>(rng() % 5);
    std::vector<int> group;
    for (int s = 0; s < h.count; ++s) {
        const CardValue v = h.card[s].value;
        const bool trump = IsTrump(v, t);
        if (pick == 4 ? trump : (!trump && hs(v) == (1 << pick))) group.push_back(s);
    }
    // With no such card the last slot leads alone.
    if (group.empty()) return {h.count - 1};
    const int start = static_cast<int>(rng() % group.size());
    // Takes up to 8 consecutive cards of the group from a random start. For example, with 5 cards
    // and a start of 3, the length is 1 or 2.
    const int len = 1 + static_cast<int>(rng() % std::min<std::size_t>(8, group.size() - start));
    return std::vector<int>(group.begin() + start, group.begin() + start + len);
}

// A follow must have exactly the lead's card count. The cards that follow the lead must number
// min(A, formerNum), where A counts the hand's cards that follow it. For example, with a pair led
// and three spades held, A = 3 and two spades must be given; with one spade held, one must be
// given.
void CheckFollowRule(const Hand& follower, const JudgeResult& r, const LeadRecord& lead, const TrumpSettings& t) {
    ASSERT_EQ(static_cast<int>(r.cards.size()), lead.formerNum);
    int A = 0, B = 0;
    for (int s = 0; s < follower.count; ++s) A += FollowsLead(follower.card[s].value, lead, t);
    for (CardValue v : r.cards) B += FollowsLead(v, lead, t);
    ASSERT_EQ(B, std::min(A, static_cast<int>(lead.formerNum)));
}

TEST(RandomDeals, HintsEncodeAndFollowsObeyTheSuit) {
    // Fixed seeds make every failing deal repeat.
    std::mt19937 rng(20240611);
    const auto pack = Pack();
    int acceptedFollows = 0, acceptedHints = 0;
    for (int deal = 0; deal < Deals(); ++deal) {
        auto cards = pack;
        std::shuffle(cards.begin(), cards.end(), rng);
        const TrumpSettings t = RandomTrump(rng);
        const int size = 1 + static_cast<int>(rng() % 25);
        // Hands of 1 to 25 cards. The follower starts at pack position 25, so the two hands never
        // share a card.
        Hand leader = Hand::Dealt({cards.begin(), cards.begin() + size});
        Hand follower = Hand::Dealt({cards.begin() + 25, cards.begin() + 25 + size});
        for (Hand* h : {&leader, &follower}) {
            // Both hands are sorted by suit and then by value before any play is judged.
            sortbyhs(*h, h->count, t);
            sortbyval(*h, h->count, t);
        }

        // The lead hint must be accepted in every deal.
        const auto leadHint = judgechupai(leader, Marks(LeadHint(leader, AllAtBaseline())), true, {}, t);
        ASSERT_EQ(leadHint.outcome, JudgeResult::Outcome::Send) << Names(leader.values());
        ExpectEncodesItsCards(leadHint, "lead hint");

        const auto led = judgechupai(leader, Marks(RandomLead(leader, t, rng)), true, {}, t);
        if (led.outcome != JudgeResult::Outcome::Send) continue;
        ExpectEncodesItsCards(led, "lead");
        LeadRecord lead;
        LeadStructure ls;
        RecordLead(led, t, lead, ls);
        // A follower with fewer cards than were led cannot follow, so the deal is skipped.
        if (lead.formerNum > follower.count) continue;

        const auto hint = FollowHint(follower, AllAtBaseline(), lead, ls, t);
        const auto r = judgechupai(follower, Marks(hint), false, lead, t);
        if (r.outcome == JudgeResult::Outcome::Send) {
            ++acceptedHints;
            ExpectEncodesItsCards(r, "follow hint");
            CheckFollowRule(follower, r, lead, t);
        }
        // Random selections near the lead's size: whatever is accepted obeys the rule.
        for (int tries = 0; tries < 4; ++tries) {
            std::vector<int> slots(static_cast<std::size_t>(follower.count));
            for (int s = 0; s < follower.count; ++s) slots[static_cast<std::size_t>(s)] = s;
            std::shuffle(slots.begin(), slots.end(), rng);
            // Selections of the led size plus or minus one, clamped to 1 through the hand size, so
            // wrong counts get tried and must be refused.
            const int want = std::clamp<int>(lead.formerNum + static_cast<int>(rng() % 3) - 1, 1, follower.count);
            slots.resize(static_cast<std::size_t>(want));
            std::sort(slots.begin(), slots.end());
            const auto any = judgechupai(follower, Marks(slots), false, lead, t);
            if (any.outcome != JudgeResult::Outcome::Send) continue;
            ++acceptedFollows;
            ExpectEncodesItsCards(any, "follow");
            CheckFollowRule(follower, any, lead, t);
        }
    }
    // At least a quarter of the deals must yield an accepted follow hint, so the checks above run
    // often.
    EXPECT_GT(acceptedHints, Deals() / 4);
    EXPECT_GT(acceptedFollows, 0);
}

// Both the automatic lead and the automatic follow must be sent and encode their cards. fellBack
// counts deals where FollowHint alone is refused, and it must be nonzero, which shows the
// automatic play goes beyond the hint.
TEST(RandomDeals, TheAutomaticPlayIsAlwaysAccepted) {
    std::mt19937 rng(20261213);
    const auto pack = Pack();
    int follows = 0, fellBack = 0;
    for (int deal = 0; deal < Deals(); ++deal) {
        auto cards = pack;
        std::shuffle(cards.begin(), cards.end(), rng);
        // Odd deals use wide masks, which put 3s of several suits in each mask.
        const TrumpSettings t = deal % 2 ? RandomTrumpWideMasks(rng) : RandomTrump(rng);
        const int size = 1 + static_cast<int>(rng() % 25);
        Hand leader = Hand::Dealt({cards.begin(), cards.begin() + size});
        Hand follower = Hand::Dealt({cards.begin() + 25, cards.begin() + 25 + size});
        for (Hand* h : {&leader, &follower}) {
            sortbyhs(*h, h->count, t);
            sortbyval(*h, h->count, t);
        }
        const auto opening = judgechupai(leader, Marks(AutoPlaySlots(leader, true, {}, {}, t)), true, {}, t);
        ASSERT_EQ(opening.outcome, JudgeResult::Outcome::Send) << Names(leader.values());
        ExpectEncodesItsCards(opening, "automatic lead");

        const auto led = judgechupai(leader, Marks(RandomLead(leader, t, rng)), true, {}, t);
        if (led.outcome != JudgeResult::Outcome::Send) continue;
        ExpectEncodesItsCards(led, "lead");
        LeadRecord lead;
        LeadStructure ls;
        RecordLead(led, t, lead, ls);
        const auto slots = AutoPlaySlots(follower, false, lead, ls, t);
        const auto r = judgechupai(follower, Marks(slots), false, lead, t);
        ASSERT_EQ(r.outcome, JudgeResult::Outcome::Send)
            << "lead " << Names(led.cards) << " (" << lead.formerNum << "," << lead.formerType << "," << lead.formerHS
            << "," << lead.formerZhu << "," << lead.formerKind << "), hand " << Names(follower.values()) << ": " << r.reason;
        ExpectEncodesItsCards(r, "automatic follow");
        CheckFollowRule(follower, r, lead, t);
        ++follows;
        const auto hint = FollowHint(follower, AllAtBaseline(), lead, ls, t);
        if (judgechupai(follower, Marks(hint), false, lead, t).outcome != JudgeResult::Outcome::Send) ++fellBack;
    }
    EXPECT_GT(follows, Deals() / 2);
    EXPECT_GT(fellBack, 0) << "the hint alone falls short in some deals";
}

// Sorting a 33-card hand must keep every card exactly once and leave each slot's imgIndex equal to
// its position.
TEST(RandomDeals, SortingIsAPermutationThatKeepsPictures) {
    std::mt19937 rng(7);
    const auto pack = Pack();
    for (int deal = 0; deal < Deals() / 3; ++deal) {
        auto cards = pack;
        std::shuffle(cards.begin(), cards.end(), rng);
        const TrumpSettings t = RandomTrump(rng);
        Hand h = Hand::Dealt({cards.begin(), cards.begin() + 33});
        sortbyhs(h, h.count, t);
        sortbyval(h, h.count, t);
        auto got = h.values();
        std::vector<CardValue> want(cards.begin(), cards.begin() + 33);
        for (int i = 0; i < 33; ++i) ASSERT_EQ(h.card[i].imgIndex, i);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        ASSERT_EQ(got, want);
        // Every trump comes before every plain card once the trump suit is known (the scan
        // limits only bind with mask-B 3s behind ten front cards, which the masks here avoid
        // unless mask A holds one suit: at most 2 + 2 + 2 + 2 front cards).
        bool plainSeen = false;
        // Once a plain card appears, no trump may come after it.
        for (int i = 0; i < 33; ++i) {
            const bool trump = IsTrump(h.card[i].value, t);
            if (!trump) plainSeen = true;
            ASSERT_FALSE(trump && plainSeen) << Names(h.values());
        }
    }
}

}  // namespace
}  // namespace zorvan::rules::test
