// The round end: the defenders' total, levels, coins, the score sheet and the box prizes.
#include <algorithm>
#include <sstream>

#include "protocol/commands.h"
#include "protocol/settle.h"
#include "server/packets.h"
#include "server/table.h"

namespace zorvan::server {

using namespace zorvan::rules;

void Table::Settle() {
    const Outcome o = PromoteWinners(DefendersTotal());
    const auto paid = PayCoins(o);
    const Packet p = RoundEndPacket(o, paid);
    if (opt_.props) SendBoxPrizes(o.winners);
    SendAll(p);
    LogRoundEnd(o);
    CloseRound(o.nextDealer);
}

// The defenders' total T: their trick points, the bottom they took times its multiplier, 20
// when nobody called, and 10 per failed throw (taken from a defender's side, given by a
// dealer side's), never below 0.
int Table::DefendersTotal() {
    RoundRecord& r = record_;
    int penalty = 0;
    for (int s = 0; s < 4; ++s) penalty += (Defender(s) ? -10 : 10) * seats_[s].failedThrows;
    r.penalty = penalty;
    const int total = r.defenderTrickPoints + r.bottomPoints * r.multiplier + (r.noCall ? 20 : 0) + penalty;
    r.total = std::clamp(total, 0, 32767);
    return r.total;
}

// Below 80 the dealer's side keeps the deal and goes up (3 levels at 0, 2 below 40, 1 below 80);
// from 80 the defenders take it, one level per 40 beyond 80. A side past A wins the table and both
// go back to 2.
Table::Outcome Table::PromoteWinners(int total) {
    const int dealerSide = Side(dealer_);
    Outcome o;
    if (total == 0) o = {dealerSide, 3};
    else if (total < 40) o = {dealerSide, 2};
    else if (total < 80) o = {dealerSide, 1};
    else o = {1 - dealerSide, (total - 80) / 40};
    levels_[o.winners] += o.gain;
    o.nextDealer = o.winners == dealerSide ? (dealer_ + 2) % 4 : (dealer_ + 1) % 4;
    o.tableWon = levels_[o.winners] > 14;
    if (o.tableWon) levels_ = {2, 2};
    record_.levelsAfter = levels_;
    record_.nextDealer = o.nextDealer;
    return o;
}

// Winners get the stake times the levels gained (at least once); a loser pays at most what it has.
std::array<std::uint64_t, 4> Table::PayCoins(const Outcome& o) {
    const double amount = static_cast<double>(opt_.stake) * std::max(o.gain, 1);
    std::array<std::uint64_t, 4> paid{};
    for (int s = 0; s < 4; ++s) {
        Profile& pr = *seats_[s].profile;
        if (Side(s) == o.winners) {
            pr.coins += amount;
            paid[s] = static_cast<std::uint64_t>(amount);
            ++pr.wins;
            pr.score += std::max(o.gain, 1);
        } else {
            const double take = std::min(pr.coins, amount);
            pr.coins -= take;
            paid[s] = static_cast<std::uint64_t>(take);
            ++pr.losses;
        }
    }
    return paid;
}

// A seat's score-sheet block: its own face points; the bottom and its multiplier on the block of
// the defender who took it with the last trick; the defenders' total on defenders' blocks, the
// dealer side's face points on theirs.
ScoreLines Table::ScoreLinesOf(int seat, const Outcome& o, std::uint64_t paid) const {
    const SeatState& s = seats_[seat];
    const bool tookBottom = record_.multiplier > 0 && seat == best_;
    ScoreLines l;
    l.facePoints = s.facePoints;
    l.bottomPoints = tookBottom ? record_.bottomPoints : 0;
    l.multiplier = tookBottom ? record_.multiplier : 0;
    if (Defender(seat)) l.sideTotal = record_.total;
    else
        for (int other = 0; other < 4; ++other)
            if (Side(other) == Side(seat)) l.sideTotal += seats_[other].facePoints;
    if (seat == dealer_) l.dealerStatus = o.winners == Side(dealer_) ? SettleBlock::kKeepsDeal : SettleBlock::kStepsDown;
    l.failedThrows = s.failedThrows;
    l.coins = paid;
    l.won = Side(seat) == o.winners;
    l.level = PersonalLevel(*s.profile);
    l.seat = seat;
    return l;
}

// Red fives: the seat's own that fell to the other side, and on the burier's notes those it
// buried and whether the defenders took them with the bottom.
SeatNoteCounts Table::SeatNotesOf(int seat) const {
    int bottomRedFives = 0;
    for (CardValue v : bottom_) bottomRedFives += IsRedFive(v) ? 1 : 0;
    const bool burier = seat == burier_;
    SeatNoteCounts n;
    n.failedCards = seats_[seat].failedCards;
    n.redFivesEaten = seats_[seat].redFivesEaten;
    n.redFiveInKilledBottom = record_.multiplier > 0 && bottomRedFives > 0 && burier;
    n.redFivesBuried = burier ? bottomRedFives : 0;
    return n;
}

// With props: every winner gets a small box prize (10 to 50 coins, in fives), announced to every
// seat in one command 46 before the round end. The prizes go to the players' coins.
void Table::SendBoxPrizes(int winners) {
    std::array<int, 4> prizes{};
    std::ostringstream line;
    line << "box prizes:";
    for (int s = 0; s < 4; ++s) {
        if (Side(s) == winners) prizes[s] = 10 + 5 * static_cast<int>(rng_() % 9);
        seats_[s].profile->coins += prizes[s];
        line << " " << Name(s) << " " << prizes[s];
    }
    SendAll(BoxPrizePacket(prizes));
    Log(line.str());
}

void Table::LogRoundEnd(const Outcome& o) {
    const RoundRecord& r = record_;
    std::ostringstream line;
    line << "round over: defenders " << r.total << " (tricks " << r.defenderTrickPoints << ", bottom " << r.bottomPoints
         << " x" << r.multiplier << (r.noCall ? ", +20 no call" : "") << ", throws " << r.penalty << "); side "
         << o.winners << " +" << o.gain << ", levels " << levels_[0] << "/" << levels_[1]
         << (o.tableWon ? " (table won, back to 2)" : "") << ", next dealer " << Name(o.nextDealer);
    Log(line.str());
}

// Back to waiting for four ready players, with the next dealer chosen.
void Table::CloseRound(int nextDealer) {
    dealer_ = nextDealer;
    phase_ = Phase::Waiting;
    deadline_ = -1;
    turn_ = -1;
    for (auto& s : seats_) s.ready = false;
    if (sink_.roundDone) sink_.roundDone(record_);
    ScheduleBots();
}

}  // namespace zorvan::server
