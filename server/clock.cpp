// The table's time: server-side waits, the bots' moves, the phases' time-outs and held seats
// that did not come back. Advance runs whatever falls due, one event at a time.
#include <algorithm>
#include <climits>

#include "protocol/commands.h"
#include "protocol/round.h"
#include "server/packets.h"
#include "server/table.h"

namespace zorvan::server {

std::int64_t Table::Wait(int ms) const { return opt_.fast ? std::max(1, ms / 20) : ms; }

std::int64_t Table::SeatDeadline(int seconds) const { return now_ + Wait((seconds + opt_.graceSeconds) * 1000); }

std::int64_t Table::BotPause() { return opt_.fast ? 0 : 500 + static_cast<std::int64_t>(rng_() % 1001); }

// Every bot that has something to do in this phase gets a due time (after a pause), unless it
// has one already; the others get none.
void Table::ScheduleBots() {
    for (int s = 0; s < 4; ++s) {
        SeatState& st = seats_[s];
        if (!st.bot()) continue;
        bool acts = false;
        std::int64_t earliest = now_;
        switch (phase_) {
            case Phase::Waiting: acts = !st.ready; break;
            case Phase::Calling: acts = !st.answered; earliest = std::max(now_, animEnd_); break;
            case Phase::Burying: acts = s == taker_; break;
            case Phase::Countering:
            case Phase::Playing: acts = s == turn_; break;
        }
        if (!acts) st.botDue = -1;
        else if (st.botDue < 0) st.botDue = earliest + BotPause();
    }
}

bool Table::AllAnswered() const {
    return std::all_of(seats_.begin(), seats_.end(), [](const SeatState& s) { return s.answered; });
}

std::int64_t Table::NextWake() const {
    if (dissolved_) return INT64_MAX;
    std::int64_t t = deadline_ >= 0 ? deadline_ : INT64_MAX;
    for (const auto& s : seats_) {
        if (s.botDue >= 0) t = std::min(t, s.botDue);
        if (s.occupied() && s.dropped) t = std::min(t, s.dropDeadline);
    }
    if (phase_ == Phase::Calling && AllAnswered()) t = std::min(t, animEnd_);
    return t;
}

void Table::Advance(std::int64_t now) {
    for (int guard = 0; guard < 100000 && !dissolved_; ++guard) {
        const std::int64_t due = NextWake();
        if (due > now) break;
        now_ = std::max(now_, due);
        if (LeaveExpiredDrop() || RunDueBot() || CloseCallingWhenDone() || RunDeadline()) continue;
        break;
    }
    now_ = std::max(now_, now);
}

// A held seat whose time ran out leaves (one at a time).
bool Table::LeaveExpiredDrop() {
    for (int s = 0; s < 4; ++s)
        if (seats_[s].occupied() && seats_[s].dropped && seats_[s].dropDeadline <= now_) {
            Log(Name(s) + " did not come back");
            Leave(s, true);
            return true;
        }
    return false;
}

// The first bot whose time has come moves.
bool Table::RunDueBot() {
    for (int s = 0; s < 4; ++s) {
        SeatState& st = seats_[s];
        if (st.botDue < 0 || st.botDue > now_) continue;
        st.botDue = -1;
        BotActs(s);
        return true;
    }
    return false;
}

void Table::BotActs(int seat) {
    SeatState& st = seats_[seat];
    switch (phase_) {
        case Phase::Waiting: OnReady(seat); break;
        case Phase::Calling: {
            const auto c = caller_ == seat ? std::nullopt : bot::ChooseCall(st.hand, trump_.g_ZhuPaiMian, call_, false);
            if (c && CallBeats(*c, call_)) AcceptCall(seat, *c);
            else st.answered = true;
            break;
        }
        case Phase::Burying: PlayFor(seat); break;
        case Phase::Countering: BotCounters(seat); break;
        case Phase::Playing: PlayFor(seat); break;
    }
}

// A bot's counter-bottom turn goes through the same check as a player's: a pair, or a pass.
void Table::BotCounters(int seat) {
    const auto c = caller_ == seat ? std::nullopt : bot::ChooseCall(seats_[seat].hand, trump_.g_ZhuPaiMian, call_, true);
    Packet p = MakePacket(cmd::Trump);
    if (c) {
        Put8(p, TrumpFields::kKind, TrumpFields::kPair);
        Put8(p, TrumpFields::kSuit, Byte(c->suit));
    }
    OnCounter(seat, p);
}

// The calls close once the deal is shown and every seat has answered, or at the phase's end.
bool Table::CloseCallingWhenDone() {
    if (phase_ != Phase::Calling) return false;
    if (!(AllAnswered() && now_ >= animEnd_) && now_ < callClose_) return false;
    CloseCalling();
    return true;
}

// The phase's own time-out: the calls close, a silent taker or player is played for, a silent
// counter turn passes.
bool Table::RunDeadline() {
    if (deadline_ < 0 || deadline_ > now_) return false;
    deadline_ = -1;
    switch (phase_) {
        case Phase::Waiting: break;
        case Phase::Calling: CloseCalling(); break;
        case Phase::Burying:
            Log(Name(taker_) + " did not bury in time; burying for it");
            PlayFor(taker_);
            break;
        case Phase::Countering: NextCounterTurn(); break;
        case Phase::Playing:
            Log(Name(turn_) + " did not play in time; playing for it");
            PlayFor(turn_);
            break;
    }
    return true;
}

}  // namespace zorvan::server
