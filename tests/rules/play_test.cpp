/*
 * Tests judgechupai, which takes a hand, the raised slots, whether the player leads, the lead
 * record and the trump settings, and returns an outcome (Send, Refuse or Nothing), a reason, the
 * cards and a packet. Follow tests pass false with a LeadRecord made by Lead; lead tests pass true
 * with an empty LeadRecord. Packets are compared from byte 15 on. In the expectations, byte 17
 * holds the card count, 18 the type, 19 the suit, 20 the trump flag and 21 the kind, and card
 * identifiers follow either flat or in groups. EncodeThrow and FormatSend are tested on the group
 * layout, on writing each card once, and on running out of packet.
 */
#include "rules/play.h"

#include "support.h"

namespace zorvan::rules::test {
namespace {

using Bytes = std::vector<int>;

// r.end is used as a past-the-end position. In the shown expectations, the first body byte is 1
// for follows and 2 for leads.
Bytes Body(const JudgeResult& r) {  // packet bytes 15 .. the last byte written for the cards
    return Bytes(r.packet.begin() + 15, r.packet.begin() + r.end);
}

// Marks each listed slot as raised and ignores the hand. Every slot must be below kHandSlots.
std::array<bool, kHandSlots> Raise(const Hand& h, std::initializer_list<int> slots) {
    std::array<bool, kHandSlots> raised{};
    for (int s : slots) raised[static_cast<std::size_t>(s)] = true;
    (void)h;
    return raised;
}

// The fields are given in LeadRecord's order: card count, type, suit, trump flag and kind, each
// narrowed to int16 except the flag.
LeadRecord Lead(int num, int type, int suit, bool zhu, int kind = 0) {
    return LeadRecord{static_cast<std::int16_t>(num), static_cast<std::int16_t>(type), static_cast<std::int16_t>(suit),
                      zhu, static_cast<std::int16_t>(kind)};
}

using Outcome = JudgeResult::Outcome;

// Hearts are trump at rank 9 and spades led a pair. A follower must give as many spades as it
// holds, up to two. "One of three spades and a heart" is refused, while "the only spade and a
// heart" is sent. 9S is trump here, so "AS 9S 4D" holds one spade and AS with 4D is accepted.
TEST(Judgechupai, Follows) {
    const TrumpSettings t = Trump(9, kHearts);
    const LeadRecord spadePair = Lead(2, kPair, kSpades, false);
    struct Case { const char* name; const char* hand; std::initializer_list<int> raised; LeadRecord lead; Outcome out; };
    // In the two trump-lead cases the hand's trumps are 5H, BJ, 9C and 2H. Raising AD instead of
    // 2H leaves a trump behind and is refused.
    const Case cases[] = {
        {"two of five spades", "AS KS QS JS TS 4D", {1, 2}, spadePair, Outcome::Send},
        {"the only spade and a heart", "AS 4H 4D", {0, 1}, spadePair, Outcome::Send},
        {"one of three spades and a heart", "AS KS QS 4H", {0, 3}, spadePair, Outcome::Refuse},
        {"three cards to a pair", "AS KS QS", {0, 1, 2}, spadePair, Outcome::Refuse},
        {"the trump-rank spade does not follow spades", "AS 9S 4D", {0, 2}, spadePair, Outcome::Send},
        {"a joker never counts as a spade", "AS KS SJ", {0, 2}, spadePair, Outcome::Refuse},
        {"a joker may go with the last spade", "AS SJ 4D", {0, 1}, spadePair, Outcome::Send},
        {"red five, joker, trump rank and trump suit follow trumps", "5H BJ 9C 3S 2H AD", {0, 1, 2, 4},
         Lead(4, kThrow, kHearts, true, 1), Outcome::Send},
        {"a plain card while trumps are left", "5H BJ 9C 3S 2H AD", {0, 1, 2, 5},
         Lead(4, kThrow, kHearts, true, 1), Outcome::Refuse},
        {"nothing raised", "AS KS", {}, spadePair, Outcome::Nothing},
    };
    for (const Case& c : cases) {
        const Hand h = HandOf(c.hand);
        // The outcome depends only on the raised slots, the lead and the settings.
        EXPECT_EQ(judgechupai(h, Raise(h, c.raised), false, c.lead, t).outcome, c.out) << c.name;
    }
    // With mask A of spades the 3 of spades is trump too: four trumps raised of four held.
    const Hand h = HandOf("5H BJ 9C 3S 2H AD");
    const TrumpSettings threes = Trump(9, kClubs, kSpades);
    // Clubs are trump here, so 2H and AD are plain and the four raised cards are every trump held.
    EXPECT_EQ(judgechupai(h, Raise(h, {0, 1, 2, 3}), false, Lead(4, kThrow, kClubs, true, 1), threes).outcome,
              Outcome::Send);
}

// The "#n" suffix sets each card's identifier, which the packet bodies then carry.
TEST(Judgechupai, FollowPackets) {
    const TrumpSettings t = Trump(9, kHearts);
    {
        // Mixed follow: type 3, suit 9, the identifiers in list order.
        const Hand h = HandOf("AS#7 4H#8 4D#9");
        const auto r = judgechupai(h, Raise(h, {0, 1}), false, Lead(2, kPair, kSpades, false), t);
        // Body: count 2, type 3, suit 9, not trump, kind 0, then identifiers 7 and 8 with no group
        // markers.
        EXPECT_EQ(Body(r), (Bytes{1, 0, 2, 3, 9, 0, 0, 7, 8}));
    }
    {
        // A followed throw is grouped up to rank 23, with the kind mask.
        const Hand h = HandOf("KS#1 KS#2 AS#3 4D#4");
        const auto r = judgechupai(h, Raise(h, {0, 1, 2}), false, Lead(3, kThrow, kSpades, false, 3), t);
        // Count 3, type 3, spades (8), kind 3. Then a pair group (2, ids 1 and 2, 0) and a single
        // group (1, id 3, 0), each ending in 0.
        EXPECT_EQ(Body(r), (Bytes{1, 0, 3, 3, 8, 0, 3, 2, 1, 2, 0, 1, 3, 0}));
    }
    {
        // A trump pair follows flat; byte 20 marks trump.
        const Hand h = HandOf("BJ#5 BJ#6 AS");
        const auto r = judgechupai(h, Raise(h, {0, 1}), false, Lead(2, kPair, kHearts, true), t);
        // The suit byte is the trump suit's code (4) and byte 20 is 1.
        EXPECT_EQ(Body(r), (Bytes{1, 0, 2, 2, 4, 1, 0, 5, 6}));
    }
}

// Hearts are trump at rank 7. Singles, pairs and runs list identifiers flat after the header,
// while a throw is grouped. In "run over the trump rank", 6C 6C 8C 8C is sent as type 4 with kind
// 4 because 7 is trump; in "trump run", AH AH 7S 7S carries suit 4 and trump flag 1.
TEST(Judgechupai, Leads) {
    const TrumpSettings t7 = Trump(7, kHearts);
    struct Case { const char* name; const char* hand; std::initializer_list<int> raised; Outcome out; Bytes body; };
    const Case cases[] = {
        {"single", "AS#3", {0}, Outcome::Send, {2, 0, 1, 1, 8, 0, 0, 3}},
        {"trump single", "7C#3", {0}, Outcome::Send, {2, 0, 1, 1, 4, 1, 0, 3}},
        {"pair", "QD#4 QD#5", {0, 1}, Outcome::Send, {2, 0, 2, 2, 1, 0, 0, 4, 5}},
        {"plain throw", "4S#1 4S#2 KS#3", {0, 1, 2}, Outcome::Send, {2, 0, 3, 3, 8, 0, 3, 2, 1, 2, 0, 1, 3, 0}},
        {"heart and club", "AH AC", {0, 1}, Outcome::Refuse, {}},
        {"run over the trump rank", "6C#1 6C#2 8C#3 8C#4", {0, 1, 2, 3}, Outcome::Send,
         {2, 0, 4, 4, 2, 0, 4, 1, 2, 3, 4}},
        {"trump run", "AH#1 AH#2 7S#3 7S#4", {0, 1, 2, 3}, Outcome::Send, {2, 0, 4, 4, 4, 1, 4, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const Hand h = HandOf(c.hand);
        const auto r = judgechupai(h, Raise(h, c.raised), true, LeadRecord{}, t7);
        EXPECT_EQ(r.outcome, c.out) << c.name;
        // Refused leads write no packet worth comparing, so only accepted ones check bytes.
        if (c.out == Outcome::Send) {
            EXPECT_EQ(Body(r), c.body) << c.name;
        }
    }
}

// Each refusal carries the message of the rule it broke. The last case is an accepted follow,
// which must leave the reason empty.
TEST(Judgechupai, RefusalsSayWhichRuleWasBroken) {
    const TrumpSettings t = Trump(9, kHearts);
    struct Case { const char* hand; std::initializer_list<int> raised; bool leading; LeadRecord lead; std::string reason; };
    const Case cases[] = {
        {"AS KS QS 4H", {0, 3}, false, Lead(2, kPair, kSpades, false), "须跟出黑桃"},
        {"AD KD 4H 4C", {2, 3}, false, Lead(2, kPair, kDiamonds, false), "须跟出方块"},
        {"AS KS QS", {0, 1, 2}, false, Lead(2, kPair, kSpades, false), "张数不符"},
        {"5H BJ 9C 3S 2H AD", {0, 1, 2, 5}, false, Lead(4, kThrow, kHearts, true, 1), "须跟出主牌"},
        {"AH AC", {0, 1}, true, LeadRecord{}, "甩牌须同一花色"},
        {"5S 5C 6S 6C", {0, 1, 2, 3}, true, LeadRecord{}, "连对须同一花色"},
        {"AS KS QS", {0, 1}, false, Lead(2, kPair, kSpades, false), ""},
    };
    for (const Case& c : cases) {
        const Hand h = HandOf(c.hand);
        const auto r = judgechupai(h, Raise(h, c.raised), c.leading, c.lead, t);
        // An empty expected reason stands for Send.
        EXPECT_EQ(r.outcome, c.reason.empty() ? Outcome::Send : Outcome::Refuse) << c.hand;
        EXPECT_EQ(r.reason, c.reason) << c.hand;
    }
}

// Both 3s are mask-A trumps of rank 20 but not identical, so the lead is a throw (type 3) in the
// trump suit clubs (2) with kind 1, written as two single groups.
TEST(Judgechupai, TwoDifferentThreesLeadAsTwoSingles) {
    const Hand h = HandOf("3H#1 3S#2");
    const auto r = judgechupai(h, Raise(h, {0, 1}), true, LeadRecord{}, Trump(9, kClubs, kHearts | kSpades));
    EXPECT_EQ(Body(r), (Bytes{2, 0, 2, 3, 2, 1, 1, 1, 1, 0, 1, 2, 0}));
}

TEST(Judgechupai, RunOfMixedSuitsIsRefused) {
    // 5 5 6 6 of two suits analyse as a run when mixed; a lead must be one suit.
    const Hand h = HandOf("5S 5C 6S 6C");
    EXPECT_EQ(judgechupai(h, Raise(h, {0, 1, 2, 3}), true, LeadRecord{}, Trump(9, kHearts)).outcome,
              Outcome::Refuse);
}

// Expected output of EncodeThrow: the groups alone, without the packet header.
struct EncodeCase {
    const char* name;
    const char* cards;
    TrumpSettings t;
    Bytes bytes;
};

// Each group is its type byte, then its identifiers, then 0, and a run also carries its pair count
// after the type. For example, KH KH AH at rank 5 gives a pair group of 1 and 2, then a single of
// 3: {2, 1, 2, 0, 1, 3, 0}.
TEST(FormatSend, GroupsLowToHigh) {
    const EncodeCase cases[] = {
        {"pair and single", "KH#1 KH#2 AH#3", Trump(5), {2, 1, 2, 0, 1, 3, 0}},
        {"run and a single", "6C#1 6C#2 8C#3 8C#4 TC#5", Trump(7), {4, 2, 1, 2, 3, 4, 0, 1, 5, 0}},
        {"trump run with a mask-B 3 inside it", "7S#1 7S#2 SJ#3 SJ#4 BJ#5 BJ#6 3H#7", Trump(7, kSpades, 0, kHearts),
         {4, 3, 1, 2, 3, 4, 5, 6, 0, 1, 7, 0}},
        {"run alone", "3D#1 3D#2 4D#3 4D#4", Trump(9), {4, 2, 1, 2, 3, 4, 0}},
        {"broken run writes lone pairs", "2S#1 2S#2 3S#3 3S#4 4S#5 4S#6", Trump(7, kSpades, kSpades),
         {2, 1, 2, 0, 2, 5, 6, 0, 2, 3, 4, 0}},
        {"red fives, jokers and a lower pair", "5H#1 5H#2 SJ#3 AS#4 AS#5", Trump(7, kSpades),
         {2, 4, 5, 0, 1, 3, 0, 2, 1, 2, 0}},
        {"two different mask-A 3s are two singles", "3H#1 3S#2", Trump(9, kClubs, kHearts | kSpades),
         {1, 1, 0, 1, 2, 0}},
        {"mask-A 3s of two suits, two of each", "3H#1 3S#2 3H#3 3S#4", Trump(9, kClubs, kHearts | kSpades),
         {2, 1, 3, 0, 2, 2, 4, 0}},
        {"three rank-19 threes", "3H#1 3C#2 3H#3", Trump(9, kSpades, 0, kHearts | kClubs), {2, 1, 3, 0, 1, 2, 0}},
        {"different 3s cut out of a run go in rank order", "2C#1 2C#2 3S#3 3D#4 4C#5 4C#6",
         Trump(9, kClubs, kSpades | kDiamonds), {2, 1, 2, 0, 2, 5, 6, 0, 1, 3, 0, 1, 4, 0}},
        {"different 3s between a run's pairs follow the run", "9C#1 9C#2 3H#3 3S#4 SJ#5 SJ#6 BJ#7 BJ#8",
         Trump(9, kClubs, kHearts | kSpades), {4, 3, 1, 2, 5, 6, 7, 8, 0, 1, 3, 0, 1, 4, 0}},
    };
    for (const EncodeCase& c : cases) {
        const auto bytes = EncodeThrow(Cards(c.cards), c.t);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), c.bytes) << c.name;
    }
}

TEST(FormatSend, WritesTheNumberOfPairsCollected) {
    // A table whose run rows do not add up (kind 6, two pairs present) gets a header of 2.
    const auto list = Cards("3D#1 3D#2 4D#3 4D#4");
    Analysis a = newchupaidetail(list, kDiamonds, Trump(9));
    a.row(3).kind = 6;
    a.row(4).kind = 6;
    Packet p{};
    // The bytes are read back from offset 22, which is the fifth argument, up to the returned end.
    const int end = FormatSend(p, list, a, 14, 22, Trump(9));
    EXPECT_EQ(Bytes(p.begin() + 22, p.begin() + end), (Bytes{4, 2, 1, 2, 3, 4, 0}));
}

// Clubs are trump with mask A of spades and hearts, so 3S, 3S and 3H all rank 20.
TEST(FormatSend, EveryCardIsWrittenOnce) {
    // Mask A of two suits puts three 3s on one row; none of them is lost.
    const TrumpSettings t = Trump(9, kClubs, kSpades | kHearts);
    const auto list = Cards("3S#1 3S#2 3H#3 AC#4");
    Packet p{};
    const Analysis a = AnalyzePlay(list, kClubs, t);
    const int end = FormatSend(p, list, a, 23, 22, t);
    std::vector<int> ids;  // the identifiers of the groups
    // Walks groups the way a reader would: a run (4) holds twice its pair count in identifiers
    // after the count byte, and any other type holds that many identifiers. Each group must end in
    // 0.
    for (int k = 22; k < end;) {
        const int type = p[k];
        const int cards = type == 4 ? 2 * p[k + 1] : type;
        const int first = type == 4 ? k + 2 : k + 1;
        for (int i = 0; i < cards; ++i) ids.push_back(p[first + i]);
        ASSERT_EQ(p[first + cards], 0);
        k = first + cards + 1;
    }
    // Each identifier must appear exactly once across all groups.
    for (int id : {1, 2, 3, 4}) EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
}

// Seven plain diamonds at rank 9 are written starting at offset 262; FormatSend must report -1
// instead of writing past the packet.
TEST(FormatSend, StopsAtThePacketEnd) {
    const auto list = Cards("2D 3D 4D 5D 6D 7D 8D");
    const Analysis a = newchupaidetail(list, kDiamonds, Trump(9));
    Packet p{};
    EXPECT_EQ(FormatSend(p, list, a, 14, 262, Trump(9)), -1);
}

}  // namespace
}  // namespace zorvan::rules::test
