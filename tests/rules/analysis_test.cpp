/*
 * Tests the card analysis layer. AnalyzePlay sorts a play into rank rows, each with a card count
 * and a kind, and also yields a kind mask, a longest-run length (m_LDlength) and m_Extra for
 * further groups on one rank. These are checked against a table of small plays under different
 * trump settings, and the table also checks PlayType's verdict for each play. Further tests cover
 * the list indexes stored in rows, newchupaidetail's plainer ranking, PlaySuit and PlayType. A
 * last test feeds cards and settings no real round has and checks that rows 0 and 1 stay empty.
 */
#include "rules/analysis.h"

#include <map>

#include "support.h"

namespace zorvan::rules::test {
namespace {

using Rows = std::map<int, std::pair<int, int>>;  // rank -> (count, kind), rows holding cards

// Keeps only rows that hold cards and only their count and kind, so a table entry can ignore empty
// rows and the list indexes. For example, "5H 5H" with spades trump and rank 7 gives just {23: (2,
// 2)}.
Rows RowsOf(const Analysis& a) {
    Rows rows;
    for (int r = kFirstRow; r <= kLastRow; ++r)
        if (a.row(r).count > 0) rows[r] = {a.row(r).count, a.row(r).kind};
    return rows;
}

// One table row: the expected non-empty rows, m_KindMask, m_LDlength and the PlayType result for
// the same cards.
struct Case {
    const char* name;
    const char* cards;
    TrumpSettings t;
    bool trumpSet;  // analyse as trumps (ChuPaiHS = trump suit), else as PlaySuit
    Rows rows;
    int kindMask;
    int ldLength;
    int playType;
};

// Worked example from the first row: with 7 as trump rank, 6S 6S 8S 8S fills rows 6 and 8 with
// count 2 and kind 4, giving ldLength 4 and kRun, because the trump-rank 7 leaves the table and 6
// and 8 become adjacent.
TEST(AnalyzePlay, TableOfSets) {
    const TrumpSettings spades7 = Trump(7, kSpades);
    const Case cases[] = {
        {"plain run over the trump rank", "6S 6S 8S 8S", Trump(7), false,
         {{6, {2, 4}}, {8, {2, 4}}}, 4, 4, kRun},
        {"two separate pairs", "5C 5C 7C 7C", Trump(9), false, {{5, {2, 2}}, {7, {2, 2}}}, 2, 0, kThrow},
        {"two runs, the later one counts", "3C 3C 4C 4C 5C 5C 9C 9C TC TC", Trump(2), false,
         {{3, {2, 6}}, {4, {2, 6}}, {5, {2, 6}}, {9, {2, 4}}, {10, {2, 4}}}, 4, 4, kThrow},
        {"scanning resumes after a run", "3D 3D 4D 4D 6D 6D", Trump(14), false,
         {{3, {2, 4}}, {4, {2, 4}}, {6, {2, 2}}}, 6, 4, kThrow},
        {"run with a single met while extending", "3D 3D 4D 4D 5D", Trump(9), false,
         {{3, {2, 4}}, {4, {2, 4}}, {5, {1, 1}}}, 5, 4, kThrow},
        {"trump chain of ten", "AS AS 7H 7H 7S 7S SJ SJ BJ BJ", spades7, true,
         {{14, {2, 10}}, {17, {2, 10}}, {18, {2, 10}}, {21, {2, 10}}, {22, {2, 10}}}, 4, 10, kRun},
        {"no off-suit pair: trump-suit rank pair starts a chain", "AS AS 7S 7S", spades7, true,
         {{14, {2, 2}}, {18, {2, 2}}}, 2, 2, kThrow},
        {"rank pair and jokers", "7S 7S SJ SJ BJ BJ", spades7, true,
         {{18, {2, 6}}, {21, {2, 6}}, {22, {2, 6}}}, 4, 6, kRun},
        {"only the highest off-suit pair joins", "7D 7D 7H 7H 7S 7S", spades7, true,
         {{15, {2, 2}}, {17, {2, 4}}, {18, {2, 4}}}, 6, 4, kThrow},
        {"off-suit pair without the trump-suit pair", "KS KS AS AS 7H 7H 7S", spades7, true,
         {{13, {2, 6}}, {14, {2, 6}}, {17, {2, 6}}, {18, {1, 1}}}, 5, 6, kThrow},
        {"joker run above a missing trump-suit rank pair", "7S SJ SJ BJ BJ", spades7, true,
         {{18, {1, 1}}, {21, {2, 4}}, {22, {2, 4}}}, 5, 4, kThrow},
        {"two red fives", "5H 5H", spades7, true, {{23, {2, 2}}}, 2, 0, kPair},
        {"red five is no pair with the trump suit's five", "5H 5S", spades7, true,
         {{5, {1, 1}}, {23, {1, 1}}}, 1, 0, kThrow},
        {"trump-three break", "2S 2S 3S 3S 4S 4S", Trump(7, kSpades, kSpades), true,
         {{2, {2, 2}}, {4, {2, 2}}, {20, {2, 2}}}, 2, 2, kThrow},
        {"break keeps the rest of a run", "2S 2S 3S 3S 4S 4S 5S 5S 6S 6S", Trump(9, kSpades, kSpades), true,
         {{2, {2, 2}}, {4, {2, 6}}, {5, {2, 6}}, {6, {2, 6}}, {20, {2, 2}}}, 6, 6, kThrow},
        {"mask 3 and trump-suit 3 are no pair", "3S 3H", Trump(9, kSpades, kHearts), true,
         {{3, {1, 1}}, {20, {1, 1}}}, 1, 0, kThrow},
        {"mask 3s stay off a trump-suit run", "2S 2S 3S 3S 4S 4S 3H", Trump(9, kSpades, 0, kHearts), true,
         {{2, {2, 6}}, {3, {2, 6}}, {4, {2, 6}}, {19, {1, 1}}}, 5, 6, kThrow},
        {"red five with a mask B pair", "5H 3H 3H", Trump(9, kSpades, 0, kHearts), true,
         {{19, {2, 2}}, {23, {1, 1}}}, 3, 0, kThrow},
        {"no trump suit: joker pairs run", "9D 9D SJ SJ BJ BJ", Trump(9), true,
         {{18, {2, 2}}, {21, {2, 4}}, {22, {2, 4}}}, 6, 4, kThrow},
        {"no trump suit: a trump pair outside the joker run has no kind", "9D 9D BJ", Trump(9), true,
         {{18, {2, 0}}, {22, {1, 1}}}, 1, 0, kThrow},
        {"no trump suit: one joker pair has no kind", "SJ SJ 9D", Trump(9), true,
         {{18, {1, 1}}, {21, {2, 0}}}, 1, 0, kThrow},
        {"different mask-A 3s are no pair", "3H 3S", Trump(9, kClubs, kHearts | kSpades), true,
         {{20, {1, 1}}}, 1, 2, kThrow},
        {"different mask-A 3s cut out of a run", "2C 2C 3S 3D 4C 4C", Trump(9, kClubs, kSpades | kDiamonds), true,
         {{2, {2, 2}}, {4, {2, 2}}, {20, {1, 1}}}, 3, 2, kThrow},
        {"three rank-19 threes: a pair and a single", "3H 3C 3H", Trump(9, kSpades, 0, kHearts | kClubs), true,
         {{19, {2, 2}}}, 3, 0, kThrow},
        {"no trump suit: the 3s of diamonds and clubs are no pair", "3D 3C", Trump(9, 0, kDiamonds | kClubs), true,
         {{19, {1, 1}}}, 1, 0, kThrow},
    };
    for (const Case& c : cases) {
        const auto list = Cards(c.cards);
        // Trump plays are analysed against the trump suit itself; plain plays use PlaySuit, so the
        // suit matches what PlaySuit reports for those cards.
        const int suit = c.trumpSet ? c.t.g_zhuhuase : PlaySuit(list, c.t);
        const Analysis a = AnalyzePlay(list, suit, c.t);
        EXPECT_EQ(RowsOf(a), c.rows) << c.name;
        EXPECT_EQ(a.m_KindMask, c.kindMask) << c.name;
        EXPECT_EQ(a.m_LDlength, c.ldLength) << c.name;
        // PlayType takes no suit, so its verdict is checked apart from the suit chosen above.
        EXPECT_EQ(PlayType(list, c.t), c.playType) << c.name;
    }
}

// Clubs are trump and mask A holds hearts, spades and diamonds, so all five 3s rank 20. The hearts
// pair (list positions 0 and 2) keeps row 20, and the spades pair (1 and 3) and the lone diamond
// (4) go to m_Extra in that order instead of merging with the hearts.
TEST(AnalyzePlay, FurtherGroupsOfARankHoldIdenticalCards) {
    const auto list = Cards("3H 3S 3H 3S 3D");
    const Analysis a = AnalyzePlay(list, kClubs, Trump(9, kClubs, kHearts | kSpades | kDiamonds));
    EXPECT_EQ(a.row(20), (PaiRow{2, 0, 2, 2}));
    EXPECT_EQ(a.m_Extra, (std::vector<RankGroup>{{20, PaiRow{2, 1, 3, 2}}, {20, PaiRow{1, 4, 0, 1}}}));
    EXPECT_EQ(a.m_KindMask, 3);
}

// 5H 9S 5H SJ with spades trump at rank 9: the red fives at list positions 0 and 2 share row 23,
// the small joker at position 3 sits on row 21, and the trump-suit rank card at position 1 sits on
// row 18.
TEST(AnalyzePlay, RowsHoldListIndexes) {
    const auto list = Cards("5H 9S 5H SJ");
    const Analysis a = AnalyzePlay(list, kSpades, Trump(9, kSpades));
    EXPECT_EQ(a.row(23), (PaiRow{2, 0, 2, 2}));
    EXPECT_EQ(a.row(21), (PaiRow{1, 3, 0, 1}));
    EXPECT_EQ(a.row(18), (PaiRow{1, 1, 0, 1}));
}

TEST(Newchupaidetail, SharesRowsWithTheTrumpSuit) {
    // Without AnalyzePlay's own ranks the red five sits on row 5 with the trump suit's 5.
    const auto list = Cards("5H 5S");
    // These same two cards are split by AnalyzePlay onto rows 5 and 23 (see the red-five case in
    // the table), but here they count as two cards on row 5.
    const Analysis a = newchupaidetail(list, kSpades, Trump(9, kSpades));
    EXPECT_EQ(a.row(5).count, 2);
    EXPECT_EQ(a.row(23).count, 0);
}

// Hearts are trump at rank 9, and mask A holds spades. The table returns the trump suit when every
// card is trump ("AH 9S"), the suit when every card is plain of one suit ("AC KC"), and 9 for any
// mix. "KC 9C" is mixed because 9C is the trump rank, and "AS 3S" is mixed because mask A makes 3S
// trump.
TEST(PlaySuit, AllTrumpOneSuitOrMixed) {
    const TrumpSettings t = Trump(9, kHearts, kSpades);
    struct C { const char* cards; int suit; };
    const C cases[] = {{"SJ AC", 9},     {"AC KC", kClubs},  {"9C 5H BJ 3S", kHearts}, {"AH 9S", kHearts},
                       {"AS 3S", 9},     {"AS KH", 9},       {"2D", kDiamonds},       {"KC 9C", 9},
                       {"AD SJ", 9}};
    for (const C& c : cases) EXPECT_EQ(PlaySuit(Cards(c.cards), t), c.suit) << c.cards;
    // With no trump suit, an all-trump play reports 0 instead.
    EXPECT_EQ(PlaySuit(Cards("SJ 9S"), Trump(9)), 0);  // all trump, no trump suit
}

// A pair needs two identical cards.
TEST(PlayType, PairsNeedIdenticalCards) {
    const TrumpSettings t = Trump(9, kSpades);
    EXPECT_EQ(PlayType(Cards("SJ SJ"), t), kPair);
    // Two small jokers built with different identifiers still make a pair, so the identifier takes
    // no part.
    EXPECT_EQ(PlayType(std::vector<CardValue>{MakeCard(0, kSmallJoker, 1), MakeCard(1, kSmallJoker, 2)}, t), kPair);
    EXPECT_EQ(PlayType(Cards("SJ BJ"), t), kThrow);
    // Same trump rank in two suits is not identical, so it is a throw.
    EXPECT_EQ(PlayType(Cards("9D 9H"), t), kThrow);
    EXPECT_EQ(PlayType(Cards("AS"), t), kSingle);
    EXPECT_EQ(PlayType(Cards("AS AS KS"), t), kThrow);
}

// The test builds 10 faces by 5 suits (50 cards) and runs them under 7 trump suits by 6 trump
// ranks (42 settings). Only AnalyzePlay's rows 0 and 1 are checked; the other two calls only have
// to complete on the same inputs.
TEST(Analysis, NeverLeavesRowsTwoToTwentyThree) {
    // Faces and suits no card has, and trump settings no round has, stay inside the table.
    std::vector<CardValue> odd;
    for (int face : {0, 1, 2, 14, 15, 16, 17, 23, 24, 255})
        for (int suit : {0, 1, 3, 8, 15}) odd.push_back(MakeCard(suit, face, 1));
    for (int zhs : {0, 3, 9, 16, 255, 32767, -1})
        for (int zpm : {0, 2, 14, 15, 16, 255}) {
            // Masks of 255 set bits beyond the four suit bits.
            const TrumpSettings t = Trump(zpm, zhs, 255, 255);
            const Analysis a = AnalyzePlay(odd, zhs, t);
            EXPECT_EQ(a.row(0), PaiRow{});
            EXPECT_EQ(a.row(1), PaiRow{});
            (void)newchupaidetail(odd, 1, t);
            (void)PlayType(odd, t);
        }
}

}  // namespace
}  // namespace zorvan::rules::test
