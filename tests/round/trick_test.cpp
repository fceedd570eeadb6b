// Trick play as a player sees it: plays arriving at the table, the own turn, the play and hint
// buttons, the refusal window, the packet sent, and failed throws.
#include <algorithm>
#include <functional>

#include "round/table_fixture.h"
#include "records/boards.h"
#include "protocol/round.h"
#include "round/trick.h"

namespace zorvan::testing {
namespace {

constexpr int kOwn = 1;  // own seat bit: positions equal seat indices

// Seats all four players with the own seat at 1, deals the plain 25-card hand with trump rank 7,
// and lets the deal run out. The other three records get placeholder hands so that each test
// starts from 25 cards everywhere and can check counts as plays arrive.
struct TrickTest : TableFixture {
    TrickTest() {
        for (int seat : {1, 2, 4, 8}) HandlePlayerInfo(c, PlayerInfo(kOwn, seat, seat == kOwn ? "me" : "p" + std::to_string(seat)));
        HandleDeal(c, Deal(PlainHand(), 7));
        // Runs 10,360 ms of simulated time, which the tests treat as enough for all 25 dealt cards
        // to reach the hand. The factor 25 matches PlainHand's size, so a larger deal would need a
        // longer wait.
        loop.runFor(350 + 400 * 25 + 10);
        // Indices 1 to 3 are screen positions, not seats. Filling them with 25 zero-valued cards
        // makes hand.count start at 25, so a play of n cards from another seat is seen as a drop
        // to 25 - n.
        for (int q = 1; q < 4; ++q) c.seats.player[static_cast<std::size_t>(q)].hand = rules::Hand::Dealt(std::vector<CardValue>(25, 0));
    }
    // Counts own hand slots that SlotRaised reports as lifted, which is how the tests see the
    // current selection.
    int RaisedCount() {
        int n = 0;
        for (int i = 0; i < c.seats.player[0].hand.count; ++i) n += SlotRaised(c, i) ? 1 : 0;
        return n;
    }
    // The button indices used below are 0 play, 1 hint, 2 sort, 3 previous trick and 4 restore.
    void Click(int index) { c.main.Operation[index].events.Click(c.main.Operation[index]); }
    // Button 1 toggles a card's lift: a second press lowers it again, as the mixed-suit test
    // relies on. Button 2 plays the raised cards.
    void MouseDown(int img, int button) { c.main.cardImage0[img].events.MouseDown(c.main.cardImage0[img], ui::MouseEvent{button}); }
    // Matches the whole card value, identifier included. MakeCard(8, 3, 21) finds only PlainHand's
    // card 21, not another card of the same suit and face. Returns -1 once the card has left the
    // hand.
    int SlotOf(CardValue v) {
        auto& h = c.seats.player[0].hand;
        for (int i = 0; i < h.count; ++i)
            if (h.card[static_cast<std::size_t>(i)].value == v) return i;
        return -1;
    }
};

// Command 6: `seat` played `cards` (plain list), `next` plays next.
Packet Play(int seat, int next, int b15, const std::vector<CardValue>& cards, int type = 1, int suit = 1) {
    using F = PlayFields;
    Packet p = MakePacket(cmd::Play);
    p[F::kPlayer] = static_cast<std::uint8_t>(seat);
    p[F::kNext] = static_cast<std::uint8_t>(next);
    // The b15 byte takes the values the tests use: 1 for Opening and for a trick's last play, 0
    // for an ordinary play, 10 for a message after which no own turn is offered, and kFailedThrow
    // for failed throws.
    p[F::kStep] = static_cast<std::uint8_t>(b15);
    p[F::kCount] = static_cast<std::uint8_t>(cards.size());
    p[F::kType] = static_cast<std::uint8_t>(type);
    p[F::kSuit] = static_cast<std::uint8_t>(suit);
    for (std::size_t j = 0; j < cards.size(); ++j) {
        // Each card takes two bytes from kCards on, the pm byte first and then the hs byte. A play
        // of n cards therefore fills 2n bytes.
        p[F::kCards + 2 * j] = static_cast<std::uint8_t>(rules::pm(cards[j]));
        p[F::kCards + 2 * j + 1] = static_cast<std::uint8_t>(rules::hs(cards[j]));
    }
    // Twenty seconds per turn is why the time-out tests run the loop 25,000 ms before expecting
    // the automatic play.
    p[F::kTurnSeconds] = 20;
    return p;
}
// An empty play from seat 0 that starts a trick and names the seat to act next. Every test opens
// with it before any card is played.
Packet Opening(int next) { return Play(0, next, 1, {}); }

// The part of a failed throw the server plays: one type and suit for all its cards.
struct ForcedPlay {
    int type, suit;
    std::vector<CardValue> cards;
};

// Command 6 announcing a failed throw: `seat` threw `thrown` (a plain list of `suit`), the
// server played `forced` for it and gives `returned` back to the thrower's hand.
Packet FailedThrowPacket(int seat, int next, const std::vector<CardValue>& thrown, int suit, const ForcedPlay& forced,
                         const std::vector<CardValue>& returned = {}) {
    using F = FailedThrowFields;
    // The thrown cards go in as an ordinary plain list of type 1. The forced part and the returned
    // cards are written after them at the FailedThrowFields offsets.
    Packet p = Play(seat, next, F::kFailedThrow, thrown, 1, suit);
    // The forced cards use the same two-byte pm/hs form as the plain list. The returned cards'
    // positions depend on how many forced cards precede them.
    p[F::kForcedCount] = static_cast<std::uint8_t>(forced.cards.size());
    p[F::kForcedType] = static_cast<std::uint8_t>(forced.type);
    p[F::kForcedSuit] = static_cast<std::uint8_t>(forced.suit);
    for (std::size_t k = 0; k < forced.cards.size(); ++k) {
        p[F::ForcedCard(k)] = static_cast<std::uint8_t>(rules::pm(forced.cards[k]));
        p[F::ForcedCard(k) + 1] = static_cast<std::uint8_t>(rules::hs(forced.cards[k]));
    }
    // Returned cards are whole card values, highest byte first.
    for (std::size_t k = 0; k < returned.size(); ++k)
        Put32BE(p, F::Returned(forced.cards.size(), k), static_cast<std::uint32_t>(returned[k]));
    return p;
}

// Command 6: a throw of pairs, as a group list.
Packet PairsThrow(int seat, int next, const std::vector<CardValue>& pairs, int suit, bool trump) {
    // Starts from an empty type-3 play and then writes a grouped layout. Byte 17 holds the total
    // card count, byte 20 the trump flag and byte 21 the group size 2. Each pair takes six bytes
    // from 22: a count byte 2 and two copies of the card. Two pairs give byte 17 = 4 and groups at
    // 22 and 28.
    Packet p = Play(seat, next, 0, {}, 3, suit);
    p[17] = static_cast<std::uint8_t>(2 * pairs.size());
    p[20] = trump ? 1 : 0;
    p[21] = 2;
    std::size_t at = 22;
    for (CardValue v : pairs) {
        p[at] = 2;
        for (int k = 0; k < 2; ++k) {
            p[at + 1 + 2 * static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(rules::pm(v));
            p[at + 2 + 2 * static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(rules::hs(v));
        }
        at += 6;
    }
    return p;
}

TEST_F(TrickTest, AnotherSeatsPlayIsDrawnAtItsSpot) {
    // The spot moves out with the size of the play (x 300, 320 or 390 on the left, 700, 680 or 750
    // on the right, 500 across); the row is centred on it, one card 19.8 pixels from the next.
    struct Case { int seat, n; double firstLeft; double y; };
    // Worked against a 90-pixel card, which the own-spot check below implies (one card at x 455
    // centred on 500). Ten cards at seat 2 span 9 × 19.8 = 178.2 px, and 255.9 + 89.1 + 45 = 390,
    // the far left spot. Three cards give 235.2 + 19.8 + 45 = 300. Seven at seat 8 give 575.6 +
    // 59.4 + 45 = 680. Two across give 445.1 + 9.9 + 45 = 500.
    const Case cases[] = {{2, 10, 255.9, 310}, {8, 7, 575.6, 310}, {2, 3, 235.2, 310}, {4, 2, 445.1, 165 + 20}};
    for (const auto& k : cases) {
        const int pos = ScreenPosition(c, k.seat);
        auto& arr = pos == 1 ? c.main.cardImage1 : pos == 2 ? c.main.cardImage2 : c.main.cardImage3;
        // Earlier cases' pictures stay on the table, so each new play is expected at arr[before +
        // j], after the ones already shown for that position.
        const int before = c.round.g_OppPlayedCount[static_cast<std::size_t>(pos - 1)];
        const int hand = c.seats.player[static_cast<std::size_t>(pos)].hand.count;
        HandlePlay(c, Opening(k.seat));
        // The cards are identical because only their count and placement are checked. The next
        // seat is any seat other than the player.
        HandlePlay(c, Play(k.seat, k.seat == 2 ? 4 : 2, 0, std::vector<CardValue>(static_cast<std::size_t>(k.n), MakeCard(4, 7))));
        for (int j = 0; j < k.n; ++j) {
            auto& img = arr[before + j];
            EXPECT_TRUE(img.Visible) << k.seat << " card " << j;
            EXPECT_DOUBLE_EQ(img.Top, k.y) << k.seat;
            EXPECT_NEAR(img.Left, k.firstLeft + j * 19.8, 1e-9) << k.seat;
        }
        EXPECT_EQ(c.round.g_OppPlayedCount[static_cast<std::size_t>(pos - 1)], before + k.n);
        EXPECT_EQ(c.seats.player[static_cast<std::size_t>(pos)].hand.count, hand - k.n);
        // formerNum follows the size of the latest play, which is n here.
        EXPECT_EQ(c.round.lead.formerNum, k.n);
    }
}

TEST_F(TrickTest, OwnTurnOffersPlayAndHintUnlessNobodyPlaysNext) {
    struct Case { int next, b15; bool offered; };
    // The three cases are the own turn at an opening, another seat's turn, and a step-10 message
    // that names the own seat yet offers nothing and hides the clock.
    for (const auto& k : {Case{kOwn, 1, true}, Case{2, 1, false}, Case{kOwn, 10, false}}) {
        // The step-10 case first opens a trick for seat 2, so that the message arrives in a trick
        // already under way.
        if (k.b15 == 10) HandlePlay(c, Opening(2));
        HandlePlay(c, k.b15 == 10 ? Play(0, k.next, 10, {}) : Opening(k.next));
        EXPECT_EQ(c.main.Operation[0].Visible, k.offered) << k.next << "/" << k.b15;
        EXPECT_EQ(c.main.Operation[1].Enabled, k.offered);
        EXPECT_EQ(c.round.g_PlayEnabled, k.offered);
        // In every case the lock is the exact opposite of the offer.
        EXPECT_EQ(c.round.g_PlayLocked, !k.offered);
        EXPECT_EQ(c.main.Time_Img.Visible, k.b15 != 10);
    }
}

TEST_F(TrickTest, RefusedFollowShowsChuPaiAndSendsNothing) {
    HandlePlay(c, Opening(2));
    // A pair led by seat 2 with the own seat to follow.
    HandlePlay(c, Play(2, kOwn, 0, {MakeCard(8, 13), MakeCard(8, 13)}, 2, 8));  // a pair of spades
    ASSERT_TRUE(c.round.g_PlayEnabled);
    // The first suit-8 card in PlainHand (identifier 21). A single card cannot answer a pair.
    const int slot = SlotOf(MakeCard(8, 3, 21));
    ASSERT_GE(slot, 0);
    MouseDown(c.seats.player[0].hand.card[static_cast<std::size_t>(slot)].imgIndex, 1);  // one card for a pair
    Click(0);
    EXPECT_TRUE(c.round.ChuPai->Visible);
    EXPECT_EQ(c.round.ChuPai->Label2.Caption, "不符合规则！");
    EXPECT_EQ(c.round.ChuPai->Label3.Caption, "张数不符");
    // A refusal queues no command 7, keeps the card raised and leaves all 25 cards in hand.
    EXPECT_TRUE(QueuedOf(7).empty());
    EXPECT_EQ(RaisedCount(), 1);
    EXPECT_EQ(c.seats.player[0].hand.count, 25);
    Click(4);  // restore lowers the selection and the next click hides the window
    EXPECT_EQ(RaisedCount(), 0);
    EXPECT_FALSE(c.round.ChuPai->Visible);
}

TEST_F(TrickTest, AcceptedLeadSendsCommandSevenAndTheEchoShowsIt) {
    HandlePlay(c, Opening(kOwn));
    const CardValue card = MakeCard(4, 12, 20);
    const int slot = SlotOf(card);
    const int img = c.seats.player[0].hand.card[static_cast<std::size_t>(slot)].imgIndex;
    MouseDown(img, 1);
    // Raising lifts a card by a fifth of its own height above the hand row.
    EXPECT_DOUBLE_EQ(c.main.cardImage0[img].Top, c.table.g_HandTop - c.main.cardImage0[img].Height / 5);
    MouseDown(img, 2);  // the right button plays
    auto sent = QueuedOf(7);
    ASSERT_EQ(sent.size(), 1u);
    // In the sent command 7, byte 6 is the own seat and byte 17 the card count. Byte 15 is 2 for
    // this lead, while the follow in the hint test sends 1.
    EXPECT_EQ(sent[0][6], kOwn);
    EXPECT_EQ(sent[0][15], 2);
    EXPECT_EQ(sent[0][17], 1);
    EXPECT_EQ(c.seats.player[0].hand.count, 24);
    // The card leaves the hand as soon as it is queued, before any echo from the server.
    EXPECT_EQ(SlotOf(card), -1);
    EXPECT_FALSE(c.main.cardImage0[img].Visible);
    EXPECT_FALSE(c.main.Operation[0].Visible);
    MouseDown(c.seats.player[0].hand.card[0].imgIndex, 2);  // no second play in the same turn
    EXPECT_EQ(QueuedOf(7).size(), 1u);

    // The server's echo of the own play brings the same picture back, now at the own play spot.
    HandlePlay(c, Play(kOwn, 2, 0, {card}, 1, 4));
    EXPECT_TRUE(c.main.cardImage0[img].Visible);
    EXPECT_DOUBLE_EQ(c.main.cardImage0[img].Top, c.seats.player[0].anchorY);
    EXPECT_NEAR(c.main.cardImage0[img].Left, 455, 1e-9);  // one card centred on the own spot at x 500

    // Next trick the server plays for the player: that card leaves the hand too.
    HandlePlay(c, Opening(kOwn));
    // Takes whatever card now sits in slot 5, so the check does not depend on how the hand was
    // sorted.
    const CardValue next = c.seats.player[0].hand.card[5].value;
    HandlePlay(c, Play(kOwn, 2, 0, {next}, 1, rules::hs(next)));
    EXPECT_EQ(c.seats.player[0].hand.count, 23);
    EXPECT_TRUE(c.main.cardImage0[img].Visible) << "the earlier play's picture is not reused";
}

TEST_F(TrickTest, HintThenPlayFollowsTheLead) {
    HandlePlay(c, Opening(2));
    HandlePlay(c, Play(2, kOwn, 0, {MakeCard(2, 13)}, 1, 2));
    Click(1);
    EXPECT_EQ(RaisedCount(), 1);
    Click(0);
    auto sent = QueuedOf(7);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][15], 1);
    EXPECT_EQ(sent[0][19], 2);  // a club follows a club
}

// The pump must run for the countdown to fire. With a limit of 2, each expired turn sends one
// automatic command 7, takes one card and adds one time-out, so the second turn reaches the limit.
TEST_F(TrickTest, CountdownEndPlaysForThePlayerAndCountsTheTimeout) {
    StartPump(c);
    c.round.g_GameInProgress = true;
    c.pump.g_TimeoutLimit = 2;
    for (int turn = 1; turn <= 2; ++turn) {
        HandlePlay(c, Opening(kOwn));
        loop.runFor(25'000);
        EXPECT_EQ(QueuedOf(7).size(), static_cast<std::size_t>(turn));
        EXPECT_EQ(c.seats.player[0].hand.count, 25 - turn);
        EXPECT_FALSE(c.main.Operation[0].Visible);
        EXPECT_EQ(c.pump.g_TimeoutCount, turn);
    }
    EXPECT_TRUE(c.table.g_Away);  // the second time-out hid the table as F1 does
}

TEST_F(TrickTest, DefendersTakePointCardsOfTheTrick) {
    HandlePlay(c, Opening(2));
    HandlePlay(c, Play(2, 4, 0, {MakeCard(1, 5)}));
    HandlePlay(c, Play(4, 8, 0, {MakeCard(1, 10)}));
    HandlePlay(c, Play(8, kOwn, 0, {MakeCard(1, 13)}));
    // The own play as the server made it for the player (nothing was sent): the card still
    // leaves the hand. The defenders take the trick.
    Packet last = Play(kOwn, 2, 1, {MakeCard(1, 3, 0)});
    last[10] = 1;
    HandlePlay(c, last);
    // The defenders' points are 5 + 10 + 10 from the 5, the 10 and the face-13 card of suit 1. The
    // own 3 adds nothing, so three point cards are counted.
    EXPECT_EQ(c.round.g_DefenderPoints, 25);
    EXPECT_EQ(c.round.g_PointCardCount, 3);
    EXPECT_EQ(c.main.lblDeFen.Caption, "25");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(c.main.imgDeFen[i].Visible) << i;
    EXPECT_EQ(c.seats.player[0].hand.count, 24);
    EXPECT_EQ(SlotOf(MakeCard(1, 3, 0)), -1);
}

TEST_F(TrickTest, OwnFailedThrowKeepsTheForcedCardAndReturnsTheRest) {
    HandlePlay(c, Opening(kOwn));
    std::vector<CardValue> thrown = {MakeCard(1, 12, 6), MakeCard(1, 11, 5), MakeCard(1, 9, 4), MakeCard(1, 8, 3)};
    // Raises four suit-1 cards. Playing them queues one command 7 and leaves 25 - 4 = 21 cards.
    for (auto v : thrown) MouseDown(c.seats.player[0].hand.card[static_cast<std::size_t>(SlotOf(v))].imgIndex, 1);
    Click(0);
    ASSERT_EQ(QueuedOf(7).size(), 1u);
    ASSERT_EQ(c.seats.player[0].hand.count, 21);
    // Copies the picture indices of the thrown selection before the failure packet changes them,
    // so the kept card's picture can be checked afterwards.
    const auto pics = c.round.g_MySelPics;
    // The 8 of diamonds is forced; the other three come back.
    Packet p = FailedThrowPacket(kOwn, 2, thrown, 1, {1, 1, {MakeCard(1, 8)}}, {thrown[0], thrown[1], thrown[2]});
    HandlePlay(c, Opening(kOwn));
    std::string notice;
    // HandlePlay keeps the loop running while the notice is up, and the notice is hidden again
    // before it returns. This one-second timer copies both captions during that wait, so the text
    // can be checked at all.
    auto peek = loop.makeTimer([&] { notice = c.round.frmTishi->lbTishi[0].Caption + "/" + c.round.frmTishi->lbTishi[1].Caption; });
    peek->setInterval(1000);
    peek->setEnabled(true);
    HandlePlay(c, p);
    peek->setEnabled(false);
    EXPECT_EQ(notice, "您甩牌失败！/自动出小!");
    EXPECT_FALSE(c.round.frmTishi->Visible);
    EXPECT_EQ(c.seats.player[0].hand.count, 24);
    for (int k = 0; k < 3; ++k) EXPECT_GE(SlotOf(thrown[static_cast<std::size_t>(k)]), 0) << k;
    // The lead size becomes the one forced card, not the four thrown.
    EXPECT_EQ(c.round.lead.formerNum, 1);
    EXPECT_TRUE(c.main.cardImage0[pics[0]].Visible);
    EXPECT_EQ(c.round.g_TablePics[0][27], 1);
}

TEST_F(TrickTest, OtherSeatsFailedThrowTakesOnlyTheForcedCards) {
    HandlePlay(c, Opening(2));
    // Five thrown and a forced pair, so seat 2's record drops by only 2, to 23, and only two of
    // its pictures appear.
    Packet p = FailedThrowPacket(2, 4, std::vector<CardValue>(5, MakeCard(2, 9)), 2, {2, 2, {MakeCard(2, 9), MakeCard(2, 9)}});
    HandlePlay(c, p);
    // Lets 2.1 s pass before checking, so the results are read after the failed throw has been
    // handled in full.
    loop.runFor(2100);
    EXPECT_EQ(c.seats.player[1].hand.count, 23);
    EXPECT_EQ(c.round.g_OppPlayedCount[0], 2);
    EXPECT_EQ(c.round.lead.formerType, 2);
    EXPECT_TRUE(c.main.cardImage1[0].Visible);
    EXPECT_TRUE(c.main.cardImage1[1].Visible);
    EXPECT_FALSE(c.main.cardImage1[4].Visible);
}

TEST_F(TrickTest, PreviousTrickViewShowsTheLastTrickForOneAndAHalfSeconds) {
    c.round.g_GameInProgress = true;
    c.round.g_FormerViewIdle = true;
    HandlePlay(c, Opening(2));
    for (int seat : {2, 4, 8}) HandlePlay(c, Play(seat, seat == 8 ? 2 : seat * 2, 0, {MakeCard(2, 9)}));
    HandlePlay(c, Play(0, 2, 0, {}));  // one more message: the (three-play) trick stays
    c.round.g_TrickPlays = 4;
    HandlePlay(c, Opening(2));  // the table is cleared, the trick moves to the previous one
    HandlePlay(c, Play(2, 4, 0, {MakeCard(4, 3)}));
    // Seat 2 sits at position 1. Picture 0 holds its card from the finished trick and picture 1
    // its new card.
    auto& previous = c.main.cardImage1[0];
    auto& current = c.main.cardImage1[1];
    ASSERT_FALSE(previous.Visible);
    ASSERT_TRUE(current.Visible);
    struct Case { bool secondClick; std::int64_t after; };
    // Without a second click, the view ends on its own within 1.6 s. With one, it ends after 0.5
    // s. Either way the idle flag comes back and the timer stops, so the next iteration can open
    // the view again.
    for (const auto& k : {Case{false, 1600}, Case{true, 0}}) {
        Click(3);
        EXPECT_TRUE(previous.Visible);
        EXPECT_FALSE(current.Visible);
        if (k.secondClick) {
            loop.runFor(500);
            Click(3);
        } else {
            loop.runFor(k.after);
        }
        EXPECT_FALSE(previous.Visible) << k.secondClick;
        EXPECT_TRUE(current.Visible);
        EXPECT_TRUE(c.round.g_FormerViewIdle);
        EXPECT_FALSE(c.round.Timerformer->enabled());
    }
}

TEST_F(TrickTest, SortWorksOncePerTurnAndRightClickOnTheSecondTablePlays) {
    HandlePlay(c, Opening(kOwn));
    ASSERT_TRUE(c.round.g_SortAllowed);
    Click(2);
    EXPECT_FALSE(c.round.g_SortAllowed);
    // Lifting the picture by hand raises the card without a MouseDown, so the right press on the
    // second table has something to play.
    c.main.cardImage0[c.seats.player[0].hand.card[3].imgIndex].Top -= 24;
    c.main.Pic2.events.MouseDown(c.main.Pic2, ui::MouseEvent{2});
    EXPECT_EQ(QueuedOf(7).size(), 1u);
    // The second right press is ignored because the play already locked the turn.
    c.main.Pic2.events.MouseDown(c.main.Pic2, ui::MouseEvent{2});  // locked until the next turn
    EXPECT_EQ(QueuedOf(7).size(), 1u);
}

TEST_F(TrickTest, PlayButtonsShowTheirHoverPictureUntilTheMouseIsBackOnTheTable) {
    auto& hint = c.main.Operation[1];
    hint.events.MouseMove(hint, ui::MouseEvent{});
    // Picture 182 is the hint button's hover state and 181 its normal one. Moving onto Pic1
    // restores the normal picture and clears the hover flag.
    EXPECT_EQ(hint.picture->gifId, 182);
    c.main.Pic1.events.MouseMove(c.main.Pic1, ui::MouseEvent{});
    EXPECT_EQ(hint.picture->gifId, 181);
    EXPECT_FALSE(c.round.g_OperationHover[1]);
}

TEST_F(TrickTest, FacesDownFansShrinkWithTheHandAndVanishAtZero) {
    // Fan pictures by cards left: 1-8, 9-14, 15-19, 20 and more (the left player's set 400..403).
    struct Case { int left; bool failedThrow; int gif; };
    // The cases sit on both sides of each boundary (20/19, 15/14, 9/8, 1/0). At 0 the fan keeps
    // Visible but holds picture 0.
    for (const auto& k : {Case{20, false, 403}, Case{19, false, 402}, Case{14, false, 401}, Case{9, false, 401},
                          Case{8, false, 400}, Case{8, true, 400}, Case{1, false, 400}, Case{0, false, 0}}) {
        auto& rec = c.seats.player[1];
        // Resets the played count so that each case's pictures start at index 0 for position 1.
        c.round.g_OppPlayedCount[0] = 0;
        HandlePlay(c, Opening(2));
        if (k.failedThrow) {
            // The failed-throw case starts two higher because the forced pair takes two cards.
            rec.hand.count = static_cast<std::int16_t>(k.left + 2);
            Packet p = FailedThrowPacket(2, 4, std::vector<CardValue>(4, MakeCard(2, 9)), 2,
                                         {2, 2, {MakeCard(2, 9), MakeCard(2, 9)}});
            HandlePlay(c, p);
        } else {
            rec.hand.count = static_cast<std::int16_t>(k.left + 1);
            HandlePlay(c, Play(2, 4, 0, {MakeCard(2, 9)}));
        }
        ASSERT_EQ(rec.hand.count, k.left);
        const auto& fan = c.main.shanImage[0];
        EXPECT_EQ(fan.picture->gifId, k.gif) << k.left << (k.failedThrow ? " after a failed throw" : "");
        EXPECT_TRUE(fan.Visible);
        // Position and width are checked only when a picture is shown, since picture 0 has no size
        // to compare.
        if (k.gif) {
            EXPECT_EQ(fan.Left, 0);
            EXPECT_EQ(fan.Width, PictureSize(c, ui::Picture::Gif(k.gif)).width) << k.left;
        }
    }
}

TEST_F(TrickTest, TheOwnPlayEndsTheTurnOnScreenAndCountsNoTimeOut) {
    StartPump(c);
    c.round.g_GameInProgress = true;
    struct Case { const char* how; std::function<void(int img)> play; };
    const Case cases[] = {
        {"play button", [&](int img) { MouseDown(img, 1); Click(0); }},
        {"right button", [&](int img) { MouseDown(img, 1); MouseDown(img, 2); }},
        {"hand run out", [&](int) { c.round.g_HandRunOut = true; loop.runFor(1100); }},
    };
    for (const auto& k : cases) {
        // The time-out count is reset and the queue size recorded for each case, because the cases
        // share one fixture and its queue.
        c.pump.g_TimeoutCount = 0;
        const std::size_t before = QueuedOf(7).size();
        HandlePlay(c, Opening(kOwn));
        k.play(c.seats.player[0].hand.card[0].imgIndex);
        ASSERT_EQ(QueuedOf(7).size(), before + 1) << k.how;
        EXPECT_FALSE(c.round.g_MyTurn) << k.how;
        EXPECT_FALSE(c.main.Time_Img.Visible) << k.how;
        EXPECT_FALSE(c.main.Number.Visible) << k.how;
        EXPECT_FALSE(c.main.Operation[0].Visible) << k.how;
        EXPECT_FALSE(c.main.Operation[1].Visible) << k.how;
        loop.runFor(25'000);  // the countdown runs out before the server's echo
        EXPECT_EQ(c.pump.g_TimeoutCount, 0) << k.how;
        EXPECT_EQ(QueuedOf(7).size(), before + 1) << k.how;
        // Clears the flag so the next case is not played automatically.
        c.round.g_HandRunOut = false;
    }
}

TEST_F(TrickTest, AValidPlayClosesTheRefusalWindowAndAClickOnTheTableClosesThePopUps) {
    HandlePlay(c, Opening(kOwn));
    const CardValue heart = MakeCard(4, 12, 20), club = MakeCard(2, 12, 13);
    const int hi = c.seats.player[0].hand.card[static_cast<std::size_t>(SlotOf(heart))].imgIndex;
    const int ci = c.seats.player[0].hand.card[static_cast<std::size_t>(SlotOf(club))].imgIndex;
    MouseDown(hi, 1);
    MouseDown(ci, 1);
    // A heart and a club led together are refused with the same-suit caption and nothing is
    // queued.
    MouseDown(hi, 2);  // a heart and a club led together
    ASSERT_TRUE(c.round.ChuPai->Visible);
    EXPECT_EQ(c.round.ChuPai->Label3.Caption, "甩牌须同一花色");
    // A second button-1 press lowers the club, so the next right press plays the heart alone, and
    // that valid play closes the refusal window.
    MouseDown(ci, 1);
    MouseDown(hi, 2);
    EXPECT_EQ(QueuedOf(7).size(), 1u);
    EXPECT_FALSE(c.round.ChuPai->Visible) << "the valid play closed it";

    ShowScoreBoardCentred(c);
    ShowHeroBoardCentred(c);
    ShowRoundDetails(c);
    ShowPlayerCard(c, 2);
    ShowTishi(c, "a", "b");
    ShowChuPai(c, "张数不符");
    // Six pop-ups are opened above, and a single left press on Pic1 hides every one of them.
    c.main.Pic1.events.MouseDown(c.main.Pic1, ui::MouseEvent{1});
    EXPECT_FALSE(ScoreBoardVisible(c));
    EXPECT_FALSE(HeroBoardVisible(c));
    EXPECT_FALSE(c.round.frmMingXi->Visible);
    EXPECT_FALSE(PlayerCard(c).Visible);
    EXPECT_FALSE(TishiVisible(c));
    EXPECT_FALSE(c.round.ChuPai->Visible);
}

TEST_F(TrickTest, EightPointCardsBringTheMultiplierToTheFront) {
    c.seats.g_WealthMultiplier = 3;
    const auto& order = c.main.children(&c.main.Pic1);
    // Gives a control's index in Pic1's child list. The assertion messages treat a later index as
    // nearer the front.
    auto at = [&](const ui::Control& ctl) { return std::find(order.begin(), order.end(), &ctl) - order.begin(); };
    HandlePlay(c, Opening(2));
    HandlePlay(c, Play(2, 4, 0, {MakeCard(1, 5), MakeCard(1, 10)}, 3, 9));
    HandlePlay(c, Play(4, 8, 0, {MakeCard(2, 5), MakeCard(2, 10)}, 3, 9));
    HandlePlay(c, Play(8, kOwn, 0, {MakeCard(4, 13), MakeCard(4, 10)}, 3, 9));
    Packet last = Play(kOwn, 2, 1, {MakeCard(1, 13, 0), MakeCard(1, 12, 1)}, 3, 9);
    last[10] = 1;
    HandlePlay(c, last);
    // Seven point cards: 5 and 10 of suit 1, 5 and 10 of suit 2, face 13 and 10 of suit 4, and the
    // own face-13 card of suit 1. The face-12 card adds nothing.
    ASSERT_EQ(c.round.g_PointCardCount, 7);
    EXPECT_LT(at(c.main.Imgwealth), at(c.main.imgDeFen[6])) << "seven point cards: the row is in front";
    HandlePlay(c, Play(2, 4, 0, {MakeCard(8, 5)}));
    HandlePlay(c, Play(4, 8, 0, {MakeCard(8, 3)}));
    HandlePlay(c, Play(8, kOwn, 0, {MakeCard(8, 4)}));
    // The own 6 is not a point card. Seat 2's suit-8 five is what makes eight.
    Packet more = Play(kOwn, 2, 1, {MakeCard(8, 6, 14)});
    more[10] = 1;
    HandlePlay(c, more);
    ASSERT_EQ(c.round.g_PointCardCount, 8);
    EXPECT_GT(at(c.main.Imgwealth), at(c.main.imgDeFen[7]));
    EXPECT_GT(at(c.main.lbwealth), at(c.main.imgDeFen[7]));
}

TEST(TurnClock, StandsOnTheTableClearOfTheTrumpBoxWithItsDigitsInside) {
    // 0.78125 scales the 1024×768 table to 800×600.
    for (double scale : {1.0, 0.78125}) {
        // A local fixture, because the scale must be set before the controls are rebuilt. The base
        // constructor already built them once at scale 1. The empty TestBody is needed because
        // gtest's Test declares it pure virtual.
        struct T : TableFixture {
            explicit T(double s) {
                c.layout.g_ScaleX = c.layout.g_ScaleY = s;
                InitImageTables(c);
                CreateTableControls(c);
                ResetTable(c);
                c.main.Time_Img.Width = 90;  // the plaque's own size, as the start-up sizes it
                c.main.Time_Img.Height = 36;
                for (int seat : {1, 2, 4, 8})
                    HandlePlayerInfo(c, PlayerInfo(kOwn, seat, seat == kOwn ? "me" : "p" + std::to_string(seat)));
            }
            void TestBody() override {}
        } t(scale);
        auto& c = t.c;
        const double width = 1024 * scale, height = 768 * scale;
        const auto& box = c.main.imgBaopai;
        for (int seat : {1, 2, 4, 8}) {
            HandlePlay(c, Opening(seat));
            const auto& clock = c.main.Time_Img;
            const auto& n = c.main.Number;
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " seat " << seat);
            EXPECT_GE(clock.Left, 0);
            EXPECT_LE(clock.Left + clock.Width, width);
            EXPECT_LE(clock.Top + clock.Height, height);
            // A strict rectangle intersection, so a clock that only touches the box's edge passes.
            const bool onBox = clock.Left < box.Left + box.Width && box.Left < clock.Left + clock.Width &&
                               clock.Top < box.Top + box.Height && box.Top < clock.Top + clock.Height;
            EXPECT_FALSE(onBox);
            EXPECT_GT(n.Width, 0);
            EXPECT_GT(n.Height, 0);
            EXPECT_GE(n.Left, clock.Left);
            EXPECT_GE(n.Top, clock.Top);
            EXPECT_LE(n.Left + n.Width, clock.Left + clock.Width);
            EXPECT_LE(n.Top + n.Height, clock.Top + clock.Height);
        }
    }
}

// Here trump has to be forced: only the jokers, the three spades and the trump rank can answer.
TEST_F(TrickTest, TheAutomaticPlaySendsALegalFollowWhenTheHintFallsShort) {
    // A throw of two trump pairs led; the follower's trumps are a pair of big jokers and three
    // single spades. The hint sees no pair below the jokers and raises the three singles only.
    std::vector<CardValue> cards = {MakeCard(0, 16, 104), MakeCard(0, 16, 105), MakeCard(8, 2, 40), MakeCard(8, 4, 41),
                                    MakeCard(8, 6, 42)};
    auto rest = PlainHand();
    for (auto v : rest)
        if (rules::hs(v) != 8 && cards.size() < 25) cards.push_back(v);
    while (cards.size() < 25) cards.push_back(MakeCard(1, 14, 60 + static_cast<int>(cards.size())));
    HandleDeal(c, Deal(cards, 7));
    loop.runFor(350 + 400 * 25 + 10);
    // Makes suit 8 trump, so the three spades join the jokers as trumps. RedisplayHand is called
    // afterwards so the hand reflects the new trump suit.
    c.round.trump.g_zhuhuase = 8;
    RedisplayHand(c);
    StartPump(c);
    c.round.g_GameInProgress = true;
    HandlePlay(c, Opening(2));
    HandlePlay(c, PairsThrow(2, kOwn, {MakeCard(8, 9), MakeCard(8, 11)}, 8, true));
    ASSERT_TRUE(c.round.lead.formerZhu);
    ASSERT_EQ(c.round.lead.formerNum, 4);
    loop.runFor(25'000);
    auto sent = QueuedOf(7);
    ASSERT_EQ(sent.size(), 1u) << "a play went out";
    // Four cards, all trumps, leave 25 - 4 = 21 in hand.
    EXPECT_EQ(sent[0][17], 4);
    EXPECT_EQ(sent[0][20], 1) << "all trumps";
    EXPECT_EQ(c.seats.player[0].hand.count, 21);
    EXPECT_FALSE(c.round.ChuPai->Visible);
}

TEST_F(TrickTest, APlayTheFullSendRingRefusesLeavesTheHandAndTheTurn) {
    HandlePlay(c, Opening(kOwn));
    // Fills the send ring with command-16 packets until 127 are queued, the point the test treats
    // as full. The automatic play must then fail and leave the hand, lock and turn as they were.
    for (Packet filler = MakePacket(16); QueuedSendPackets(c) < 127;) ASSERT_TRUE(SendPacket(c, filler));
    EXPECT_FALSE(AutoPlay(c));
    EXPECT_EQ(c.seats.player[0].hand.count, 25);
    EXPECT_FALSE(c.round.g_PlayLocked);
    EXPECT_TRUE(c.round.g_MyTurn);
}

TEST_F(TrickTest, RedFiveAnimationPlaysThreeTimesInFrontThenGoesBlank) {
    for (double scale : {1.0, 0.78125})
        for (bool withPlay : {false, true}) {
            // The scale changes on the same fixture without a rebuild. The animation's placement
            // is therefore scaled when it is shown, not when the controls are made.
            c.layout.g_ScaleX = c.layout.g_ScaleY = scale;
            Packet p = withPlay ? Play(2, 4, 0, {MakeCard(4, 5)}) : Play(0, 4, 0, {});
            // Byte 216 set to 78 triggers the animation, both for an empty message and for one
            // carrying a play.
            p[216] = 78;
            HandlePlay(c, p);
            auto& bomb = c.main.bombPlayer;
            EXPECT_TRUE(bomb.Visible);
            EXPECT_DOUBLE_EQ(bomb.Left, 400 * scale);
            EXPECT_DOUBLE_EQ(bomb.Top, 270 * scale);
            EXPECT_NEAR(bomb.Width, 200 * scale, 0.5);
            EXPECT_NEAR(bomb.Height, 200 * scale, 0.5);
            EXPECT_EQ(bomb.resourceId, 606);
            EXPECT_EQ(bomb.FrameCount(), 5);
            EXPECT_EQ(bomb.Action(), 1);  // decoded during the 100 ms wait, playing when shown
            EXPECT_EQ(bomb.LoopsRemaining(), 3);
            // In front: what the play brought forward afterwards (cards, the turn clock) are pictures and
            // labels, which lie beneath a view.
            const auto& kids = c.main.children(&c.main.Pic1);
            // Everything placed after the animation in Pic1's child list must be an image or
            // label. Views sit above those, so the animation stays visible.
            for (auto it = std::find(kids.begin(), kids.end(), &bomb) + 1; it < kids.end(); ++it) {
                const auto type = (*it)->type();
                EXPECT_TRUE(type == ui::ControlType::Image || type == ui::ControlType::Label) << (*it)->name();
            }
            // Five frames of 400, 300, 300, 200 and 200 ms, three times over.
            loop.runFor(4000);
            EXPECT_EQ(bomb.CurrentFrame(), 5);
            EXPECT_EQ(bomb.LoopsRemaining(), 1);
            loop.runFor(300);
            EXPECT_EQ(bomb.CurrentFrame(), 0);
            EXPECT_TRUE(bomb.Shown().empty());
            EXPECT_EQ(bomb.LoopsRemaining(), -1);
        }
}

}  // namespace
}  // namespace zorvan::testing

namespace zorvan::testing {
namespace {

struct Box { double l, t, r, b; };
Box BoxOf(const ui::Control& c) { return {c.Left, c.Top, c.Left + c.Width, c.Top + c.Height}; }
// A strict intersection: boxes that only share an edge do not count as overlapping.
bool Overlap(const Box& a, const Box& b) { return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b; }

}  // namespace

// With the 33 cards of a taken bottom (eight raised) and then 25 cards on the own turn, the hand,
// the play buttons, the own clock, the room plate and the trump box stay apart at both layouts,
// and the right player's fullest fan ends above the trump box.
TEST(TableLayout, HandButtonsClockPlateAndTrumpBoxStayApart) {
    for (double scale : {1.0, 0.78125}) {
        struct T : TableFixture {
            explicit T(double s) {
                c.layout.g_ScaleX = c.layout.g_ScaleY = s;
                // The simulated screen shrinks with the scale, so left-edge checks are made
                // against the smaller screen.
                sim.screen.width = static_cast<int>(1024 * s);
                sim.screen.height = static_cast<int>(768 * s);
                CreateTableControls(c);
                CreateTableControls2(c);
                ResetTable(c);
                c.main.Time_Img.Width = 90;
                c.main.Time_Img.Height = 36;
                for (int seat : {1, 2, 4, 8})
                    HandlePlayerInfo(c, PlayerInfo(kOwn, seat, seat == kOwn ? "me" : "p" + std::to_string(seat)));
            }
            void TestBody() override {}
        } t(scale);
        auto& c = t.c;
        SCOPED_TRACE(::testing::Message() << "scale " << scale);
        HandleDeal(c, Deal(PlainHand(), 7));
        t.loop.runFor(350 + 400 * 25 + 10);
        std::vector<CardValue> bottom;
        // Eight suit-8 cards of faces 14 and 13 in turn, with identifiers 90 to 97 so they cannot
        // clash with the dealt hand's.
        for (int i = 0; i < 8; ++i) bottom.push_back(MakeCard(8, 14 - i % 2, 90 + i));
        // Gives the bottom to the own seat, so the hand grows from 25 to 33.
        HandleBottom(c, Bottom(kOwn, bottom));
        auto& f = c.main;
        ASSERT_EQ(c.seats.player[0].hand.count, 33);
        auto checkHand = [&](const char* when) {
            for (int i = 0; i < c.seats.player[0].hand.count; ++i) {
                const Box card = BoxOf(SlotImage(c, i));
                EXPECT_GE(card.l, 0) << when << " card " << i;
                EXPECT_FALSE(Overlap(card, BoxOf(f.imgLocation))) << when << " card " << i << " on the room plate";
                EXPECT_FALSE(Overlap(card, BoxOf(f.imgBaopai))) << when << " card " << i << " on the trump box";
                // The clock is compared only while shown, since a hidden clock covers nothing.
                if (f.Time_Img.Visible) {
                    EXPECT_FALSE(Overlap(card, BoxOf(f.Time_Img))) << when << " card " << i << " under the clock";
                }
                for (int k = 0; k < 5; ++k)
                    EXPECT_FALSE(Overlap(card, BoxOf(f.Operation[k]))) << when << " card " << i << " under button " << k;
            }
        };
        checkHand("burying");
        for (int k = 0; k < 5; ++k) {
            EXPECT_FALSE(Overlap(BoxOf(f.Operation[k]), BoxOf(f.imgBaopai))) << "button " << k;
            EXPECT_FALSE(Overlap(BoxOf(f.Operation[k]), BoxOf(f.Time_Img))) << "button " << k;
        }
        // The own turn with 25 cards, the clock at the own seat.
        c.round.g_BottomDone = true;
        for (int i = 0; i < 8; ++i) c.seats.player[0].hand.Remove(c.seats.player[0].hand.count - 1);
        RedisplayHand(c);
        HandlePlay(c, Opening(kOwn));
        ASSERT_TRUE(f.Operation[0].Visible);
        checkHand("own turn");
        // The fullest fan of the right player (20 cards and more) above the trump box.
        auto& fan = f.shanImage[2];
        // Position 3 is the right player, whose fan is shanImage[2]. A count of 25 selects the fan
        // for 20 cards and more.
        c.seats.player[3].hand.count = 25;
        ShowFan(c, 3);
        // Falls back to 178 pixels when the fan's height is still 0, so the check does not pass
        // just because no height was set.
        const double fanBottom = fan.Top + (fan.Height > 0 ? fan.Height : 178);
        EXPECT_LE(fanBottom, f.imgBaopai.Top) << "the right fan covers the trump box's title";
    }
}

}  // namespace zorvan::testing
