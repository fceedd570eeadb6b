// Tricks: the first lead, plays (a seat's own, a bot's, or one made for a silent seat), failed
// throws, and the end of each trick.
#include <algorithm>

#include "protocol/commands.h"
#include "protocol/round.h"
#include "server/cards.h"
#include "server/packets.h"
#include "server/table.h"

namespace zorvan::server {

using namespace zorvan::rules;

// The first trick opens with a play message that carries no play, naming the taker to lead.
void Table::StartPlay() {
    phase_ = Phase::Playing;
    record_.buried = Ids(bottom_);
    OpenTrick(taker_);
    Packet p = MakePacket(cmd::Play);
    Put8(p, PlayFields::kNext, Byte(seatBit(leader_)));
    Put8(p, PlayFields::kStep, PlayFields::kNewTrick);
    Put8(p, PlayFields::kTurnSeconds, Byte(opt_.turnSeconds));
    SendAll(p);
    deadline_ = SeatDeadline(opt_.turnSeconds);
    Log(Name(leader_) + " leads the first trick");
    ScheduleBots();
}

void Table::OpenTrick(int leader) {
    leader_ = turn_ = leader;
    plays_ = 0;
    for (auto& t : trick_) t.clear();
}

// The bot rules move for the seat: its bury, or its play when it is its turn.
void Table::PlayFor(int seat) {
    SeatState& s = seats_[seat];
    if (phase_ == Phase::Burying && seat == taker_) {
        OnBury(seat, bot::ChooseBury(s.hand, trump_));
        return;
    }
    if (phase_ != Phase::Playing || seat != turn_) return;
    const bool leading = plays_ == 0;
    Cards choice = BotPlay(seat, leading);
    if (!JudgePlay(s.hand, choice, leading, lead_, trump_)) {
        // Never expected: fall back to the plainest legal play.
        Log("bot choice " + CardsText(choice) + " refused by the client's rules; using the plain fallback");
        choice = PlainPlay(seat, leading);
    }
    OnPlay(seat, choice);
}

Cards Table::BotPlay(int seat, bool leading) const {
    const Cards& hand = seats_[seat].hand;
    if (leading) return bot::ChooseLead(hand, OtherHands(seat), trump_);
    return bot::ChooseFollow(hand, leadCards_, lead_, trick_[best_], Side(best_) == Side(seat), TrickPoints(), trump_);
}

// A single to lead; to follow, the led class first, then the weakest others.
Cards Table::PlainPlay(int seat, bool leading) const {
    Cards hand = seats_[seat].hand;
    std::sort(hand.begin(), hand.end(), [&](CardValue a, CardValue b) { return CardRank(a, trump_) < CardRank(b, trump_); });
    Cards choice;
    if (leading) {
        choice.push_back(hand.front());
        return choice;
    }
    for (CardValue v : hand)
        if (FollowsLead(v, lead_, trump_) && choice.size() < leadCards_.size()) choice.push_back(v);
    for (CardValue v : hand)
        if (!FollowsLead(v, lead_, trump_) && choice.size() < leadCards_.size()) choice.push_back(v);
    return choice;
}

std::vector<Cards> Table::OtherHands(int seat) const {
    std::vector<Cards> others;
    for (int o = 0; o < 4; ++o)
        if (o != seat) others.push_back(seats_[o].hand);
    return others;
}

int Table::TrickPoints() const {
    int pts = 0;
    for (const auto& t : trick_) pts += PointsOf(t);
    return pts;
}

// A play the client's rules accept goes on the trick (a throw that fails: its forced part) and is
// shown to everyone with the seat to play next; one they refuse is played for the seat.
void Table::OnPlay(int seat, const Cards& cards) {
    SeatState& s = seats_[seat];
    const bool leading = plays_ == 0;
    const auto j = JudgePlay(s.hand, cards, leading, lead_, trump_);
    if (!j) {
        Log(Name(seat) + " played " + CardsText(cards) + ", which the client's rules refuse; playing for it");
        if (s.bot()) return;  // a bot never gets here (PlayFor checks), guard against a loop
        PlayFor(seat);
        return;
    }
    Packet msg = PlayMessage(seat);
    const bool thrown = leading && j->packet[PlayCardsFields::kType] == kThrow;
    const auto forced = thrown ? FailThrow(seat, cards, *j, msg) : std::nullopt;
    if (!forced) {
        WritePlay(msg, cards, *j);
        if (leading) lead_ = LeadRecordOfPlay(msg, trump_);
    }
    LayOnTrick(seat, forced ? *forced : cards);
    if (plays_ == 4) {
        FinishTrick(msg);
        return;
    }
    PassTurn(seat, msg);
}

// A led throw that one of the other hands can beat fails: the forced part is played instead and
// becomes the lead, the thrower's side is charged. Returns the forced cards, nullopt when it holds.
std::optional<Cards> Table::FailThrow(int seat, const Cards& cards, const JudgeResult& j, Packet& msg) {
    const auto forced = FailedThrow(cards, OtherHands(seat), trump_);
    if (!forced) return std::nullopt;
    const LeadRecord fr = LeadRecordOf(forced->cards, trump_);
    WriteFailedThrow(msg, cards, j, forced->cards, fr, trump_);
    SeatState& s = seats_[seat];
    ++s.failedThrows;
    s.failedCards += static_cast<int>(cards.size());
    lead_ = fr;
    lead_.formerKind = static_cast<std::int16_t>(j.packet[PlayCardsFields::kKind]);
    Log(Name(seat) + " throws " + CardsText(cards) + " and fails: plays " + CardsText(forced->cards));
    return forced->cards;
}

// The played cards leave the hand for the trick; the lead, or a follow that beats the best play,
// becomes the best play.
void Table::LayOnTrick(int seat, const Cards& played) {
    RemoveCards(seats_[seat].hand, played);
    trick_[seat] = played;
    for (int id : Ids(played)) record_.played.push_back(id);
    if (plays_ == 0) {
        leadCards_ = played;
        best_ = seat;
    } else if (FollowBeats(played, trick_[best_], leadCards_, trump_)) {
        best_ = seat;
    }
    ++plays_;
}

void Table::PassTurn(int seat, Packet& msg) {
    turn_ = (seat + 1) % 4;
    Put8(msg, PlayFields::kNext, Byte(seatBit(turn_)));
    SendAll(msg);
    deadline_ = SeatDeadline(opt_.turnSeconds);
    ScheduleBots();
}

// The fourth play names the trick's winner, who leads the next trick; after the last trick the
// round is settled.
void Table::FinishTrick(Packet& msg) {
    const int winner = best_;
    ScoreTrick(winner, msg);
    Put8(msg, PlayFields::kNext, Byte(seatBit(winner)));
    if (seats_[0].hand.empty()) {
        ScoreLastTrick(winner, msg);
        Put8(msg, PlayFields::kStep, PlayFields::kLastTrick);
        SendAll(msg);
        Settle();
        return;
    }
    Put8(msg, PlayFields::kStep, PlayFields::kNewTrick);
    SendAll(msg);
    OpenTrick(winner);
    lead_ = LeadRecord{};
    leadCards_.clear();
    best_ = -1;
    deadline_ = SeatDeadline(opt_.turnSeconds);
    ScheduleBots();
}

// The trick's points go to its winner (and to the defenders' count); red fives that fell to the
// other side are counted against their players and marked in the message.
void Table::ScoreTrick(int winner, Packet& msg) {
    int points = 0;
    bool redFiveLost = false;
    for (int s = 0; s < 4; ++s) {
        points += PointsOf(trick_[s]);
        for (CardValue v : trick_[s])
            if (IsRedFive(v) && Side(s) != Side(winner)) {
                ++seats_[s].redFivesEaten;
                redFiveLost = true;
            }
    }
    seats_[winner].facePoints += points;
    if (Defender(winner)) {
        record_.defenderTrickPoints += points;
        if (points > 0) Put8(msg, PlayFields::kDefendersScore, 1);
    }
    if (redFiveLost) Put8(msg, PlayFields::kRedFive, PlayFields::kRedFiveLost);
}

// The bottom's points count for the defenders when they win the last trick, times twice the
// largest part of the winning play.
void Table::ScoreLastTrick(int winner, Packet& msg) {
    record_.bottomPoints = PointsOf(bottom_);
    if (!Defender(winner)) return;
    const int largest = LargestPart(trick_[winner], trump_);
    record_.multiplier = 2 * largest;
    if (largest >= 2) Put8(msg, PlayFields::kKillsBottom, 1);
}

}  // namespace zorvan::server
