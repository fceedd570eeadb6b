// The deal, the trump calls, the bottom and the counter-bottom turns.
#include <algorithm>

#include "protocol/commands.h"
#include "protocol/round.h"
#include "server/cards.h"
#include "server/packets.h"
#include "server/table.h"

namespace zorvan::server {

using namespace zorvan::rules;

void Table::StartRound() {
    phase_ = Phase::Calling;
    const std::vector<int> pack = ShuffledPack();
    const int rank = dealer_ >= 0 ? levels_[Side(dealer_)] : 2;
    ResetRound(pack, rank);
    for (int s = 0; s < 4; ++s) DealTo(s, pack);
    OpenCalling(rank);
}

// The card identifiers 0..107 in a random order.
std::vector<int> Table::ShuffledPack() {
    std::vector<int> ids(kPackSize);
    for (int i = 0; i < kPackSize; ++i) ids[static_cast<std::size_t>(i)] = i;
    for (int i = kPackSize - 1; i > 0; --i)
        std::swap(ids[static_cast<std::size_t>(i)], ids[static_cast<std::size_t>(rng_() % static_cast<std::uint64_t>(i + 1))]);
    return ids;
}

// A fresh round at trump rank `rank`: the record, the trump, the bottom (the pack's last
// cards), no call and no plays yet.
void Table::ResetRound(const std::vector<int>& pack, int rank) {
    record_ = RoundRecord{};
    record_.dealt = pack;
    trump_ = TrumpSettings{};
    trump_.g_ZhuPaiMian = static_cast<std::int16_t>(rank);
    record_.trumpRank = rank;
    record_.dealer = dealer_;
    record_.levelsBefore = levels_;
    bottom_.clear();
    for (int i = 4 * kHandCards; i < kPackSize; ++i) bottom_.push_back(CardOfId(pack[static_cast<std::size_t>(i)]));
    call_.reset();
    caller_ = firstCaller_ = taker_ = burier_ = turn_ = leader_ = best_ = -1;
    counters_ = plays_ = 0;
}

// The seat's share of the pack, its round counts cleared, and a new key for reconnecting.
void Table::DealTo(int seat, const std::vector<int>& pack) {
    SeatState& st = seats_[seat];
    st.hand.clear();
    for (int i = 0; i < kHandCards; ++i) st.hand.push_back(CardOfId(pack[static_cast<std::size_t>(kHandCards * seat + i)]));
    st.answered = false;
    st.facePoints = st.failedThrows = st.failedCards = st.redFivesEaten = st.redFivesBuried = 0;
    st.resumeKey = static_cast<std::uint32_t>(rng_() & 0x7FFFFFFF);
    Send(seat, DealPacket(seat));
}

// Every seat's deal animation (350 ms start, 25 cards of 400 ms) and a margin, then the call
// countdown the client starts when its animation ends.
void Table::OpenCalling(int rank) {
    animEnd_ = now_ + Wait(350 + kHandCards * 400 + 1000);
    callClose_ = animEnd_ + Wait(opt_.callSeconds * 1000);
    deadline_ = callClose_;
    Log("deal: trump rank " + std::to_string(rank) + ", dealer " + (dealer_ >= 0 ? Name(dealer_) : "to be called") +
        ", levels " + std::to_string(levels_[0]) + "/" + std::to_string(levels_[1]));
    ScheduleBots();
}

void Table::SetTrump() {
    const int suit = call_ ? call_->suit : 0;
    trump_.g_zhuhuase = static_cast<std::int16_t>(suit >= kDiamonds && suit <= kSpades ? suit : 0);
    trump_.g_TrumpThreeMaskA = trump_.g_TrumpThreeMaskB = 0;
    if (opt_.threes && trump_.g_zhuhuase) {
        // The 3 of the trump suit's colour partner is the higher trump three (mask A), the 3 of
        // the trump suit itself the lower one (mask B).
        trump_.g_TrumpThreeMaskA = static_cast<std::int16_t>(ColourPartner(trump_.g_zhuhuase));
        trump_.g_TrumpThreeMaskB = trump_.g_zhuhuase;
    }
}

// A call stands when the seat holds its cards, it is not the seat's own call again, and it beats
// the standing one; a pass or a refused call counts as the seat's answer.
void Table::OnCall(int seat, const Packet& p) {
    SeatState& s = seats_[seat];
    const int kind = p[TrumpFields::kKind];
    if (kind != TrumpFields::kSingle && kind != TrumpFields::kPair) {
        s.answered = true;
        return;
    }
    const Call c{kind, p[TrumpFields::kSuit]};
    if (CallCards(s.hand, c, trump_.g_ZhuPaiMian).empty()) {
        Log(Name(seat) + " called " + SuitName(c.suit) + " without holding the cards (ignored)");
        return;
    }
    if (caller_ == seat) {
        s.answered = true;
        Log(Name(seat) + " tried to counter its own call (ignored)");
        return;
    }
    if (!CallBeats(c, call_)) {
        s.answered = true;
        Log(Name(seat) + "'s call of " + SuitName(c.suit) + " does not beat the standing call (ignored)");
        return;
    }
    AcceptCall(seat, c);
}

void Table::AcceptCall(int seat, const Call& c) {
    call_ = c;
    caller_ = seat;
    if (firstCaller_ < 0) firstCaller_ = seat;
    SetTrump();
    for (int s = 0; s < 4; ++s) seats_[s].answered = s == seat;
    // The others get a counter offer with the client's 10-second countdown.
    callClose_ = std::max(callClose_, now_ + Wait((opt_.counterSeconds + 1) * 1000));
    deadline_ = callClose_;
    SendAll(CallPacket(c.kind, now_ < animEnd_ ? TrumpFields::kOpen : TrumpFields::kCounterable));
    Log(Name(seat) + " calls " + (c.kind == TrumpFields::kSingle ? "a single " : "a pair ") + SuitName(c.suit));
    for (auto& st : seats_) st.botDue = -1;
    ScheduleBots();
}

// The calls are over: the standing call decides the trump (and, in the table's first round,
// the dealer), or nobody called and the bottom does; the dealer takes the bottom.
void Table::CloseCalling() {
    if (!call_) {
        TakeTrumpFromBottom();
    } else {
        if (dealer_ < 0) dealer_ = firstCaller_;
        SendAll(CallPacket(call_->kind, TrumpFields::kFinal));
        Log(std::string("trump ") + SuitName(call_->suit) + " called by " + Name(caller_) + ", dealer " + Name(dealer_));
    }
    record_.dealer = dealer_;
    firstRound_ = false;
    GiveBottom(dealer_);
}

// Nobody called: the first seated deals in the first round, the suit of the bottom's first plain
// card is trump (spades under jokers alone), taken as a pair by the dealer.
void Table::TakeTrumpFromBottom() {
    if (dealer_ < 0) {
        int first = 0;
        for (int s = 1; s < 4; ++s)
            if (seats_[s].order < seats_[first].order) first = s;
        dealer_ = first;
    }
    int suit = kSpades;
    for (CardValue v : bottom_)
        if (!IsJoker(v)) {
            suit = hs(v);
            break;
        }
    call_ = Call{TrumpFields::kPair, suit};
    caller_ = dealer_;
    SetTrump();
    record_.noCall = true;
    SendAll(NoCallPacket());
    Log(std::string("nobody called: trump ") + SuitName(suit) + " from the bottom, defenders start with 20");
}

// The bottom goes into the taker's hand; only the taker's copy of the message shows it.
void Table::GiveBottom(int seat) {
    phase_ = Phase::Burying;
    taker_ = seat;
    for (int s = 0; s < 4; ++s) Send(s, BottomPacket(seat, s));
    auto& hand = seats_[seat].hand;
    hand.insert(hand.end(), bottom_.begin(), bottom_.end());
    bottom_.clear();
    deadline_ = SeatDeadline(opt_.burySeconds);
    Log(Name(seat) + " takes the bottom");
    ScheduleBots();
}

// The buried cards become the bottom; then the other seats may counter, in seat order.
void Table::OnBury(int seat, const Cards& cards) {
    if (cards.size() != kBottomCards) {
        PlayFor(seat);
        return;
    }
    RemoveCards(seats_[seat].hand, cards);
    bottom_ = cards;
    burier_ = seat;
    Log(Name(seat) + " buries " + CardsText(cards) + " (" + std::to_string(PointsOf(cards)) + " points)");
    counterQueue_.clear();
    if (opt_.counterBottom && counters_ < opt_.maxCounters)
        for (int k = 1; k < 4; ++k) counterQueue_.push_back((seat + k) % 4);
    NextCounterTurn();
}

void Table::NextCounterTurn() {
    if (counterQueue_.empty() || counters_ >= opt_.maxCounters) {
        StartPlay();
        return;
    }
    phase_ = Phase::Countering;
    turn_ = counterQueue_.front();
    counterQueue_.erase(counterQueue_.begin());
    SendAll(CounterTurnPacket());
    // The client's countdown passes for the player one second after it showed 0, and the pass
    // travels through its send queue: leave room for it, so that a pass is never late.
    deadline_ = SeatDeadline(opt_.counterSeconds);
    ScheduleBots();
}

// A counter is a pair that beats the standing call, from a hand that holds it; anything else
// passes the turn on.
void Table::OnCounter(int seat, const Packet& p) {
    if (seat != turn_) {
        Log(Name(seat) + " countered out of turn (ignored)");
        return;
    }
    const Call c{p[TrumpFields::kKind], p[TrumpFields::kSuit]};
    const bool valid = c.kind == TrumpFields::kPair && seat != caller_ && CallBeats(c, call_) &&
                       !CallCards(seats_[seat].hand, c, trump_.g_ZhuPaiMian).empty();
    if (!valid) {
        if (c.kind != TrumpFields::kPass) Log(Name(seat) + " sent a counter that does not stand (taken as a pass)");
        NextCounterTurn();
        return;
    }
    ++counters_;
    call_ = c;
    caller_ = seat;
    SetTrump();
    SendAll(CallPacket(TrumpFields::kPair, TrumpFields::kFinal));
    Log(Name(seat) + " counters the bottom with a pair of " + SuitName(c.suit));
    GiveBottom(seat);
}

}  // namespace zorvan::server
