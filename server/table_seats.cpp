// Seating, readiness, leaving, dropped connections and reconnects.
#include <algorithm>

#include "protocol/commands.h"
#include "protocol/table.h"
#include "server/packets.h"
#include "server/table.h"

namespace zorvan::server {

namespace {
constexpr int kBetweenRoundsDropSeconds = 10;
}  // namespace

int Table::Seat(Profile* profile, int conn) {
    if (dissolved_ || phase_ != Phase::Waiting) return -1;
    int seat = -1;
    for (int s = 0; s < 4 && seat < 0; ++s)
        if (!seats_[s].occupied()) seat = s;
    if (seat < 0) return -1;
    SeatState& st = seats_[seat];
    st = SeatState{};
    st.profile = profile;
    st.conn = profile->bot ? -1 : conn;
    st.order = sitCounter_++;
    AnnounceSeat(seat);
    Log(Name(seat) + " sits down" + (profile->bot ? " (bot)" : ""));
    ScheduleBots();
    return seat;
}

// The newcomer learns of everyone seated, itself included; the others learn of the newcomer.
void Table::AnnounceSeat(int seat) {
    for (int s = 0; s < 4; ++s)
        if (seats_[s].occupied()) Send(seat, PlayerInfoPacket(*seats_[s].profile, seats_[s].ready, s, seat));
    for (int s = 0; s < 4; ++s)
        if (s != seat && seats_[s].occupied()) Send(s, PlayerInfoPacket(*seats_[seat].profile, seats_[seat].ready, seat, s));
}

int Table::FreeSeats() const {
    int n = 0;
    for (const auto& s : seats_) n += s.occupied() ? 0 : 1;
    return n;
}

int Table::Humans() const {
    int n = 0;
    for (const auto& s : seats_) n += s.occupied() && !s.bot() ? 1 : 0;
    return n;
}

int Table::SeatOfConn(int conn) const {
    for (int s = 0; s < 4; ++s)
        if (seats_[s].occupied() && !seats_[s].bot() && seats_[s].conn == conn && !seats_[s].dropped) return s;
    return -1;
}

int Table::SeatOfAccount(const std::string& account) const {
    for (int s = 0; s < 4; ++s)
        if (seats_[s].occupied() && seats_[s].profile->account == account) return s;
    return -1;
}

// Everyone hears who is ready; once all four are (and connected), the round starts.
void Table::OnReady(int seat) {
    if (phase_ != Phase::Waiting || seats_[seat].ready) return;
    seats_[seat].ready = true;
    Packet p = AccountPacket(cmd::PlayerReady, seats_[seat].profile->account);
    Put8(p, PlayerReadyFields::kPlayer, Byte(seatBit(seat)));
    Put8(p, PlayerReadyFields::kReady, 1);
    SendAll(p);
    Log(Name(seat) + " is ready");
    if (!AllReady()) return;
    Packet start = MakePacket(cmd::Table);
    Put8(start, TableFields::kAction, TableFields::kStart);
    SendAll(start);
    StartRound();
}

bool Table::AllReady() const {
    for (const auto& s : seats_)
        if (!s.occupied() || !s.ready || s.dropped) return false;
    return true;
}

// ---- leaving, dropping, reconnecting ----

// Between rounds the seat is freed; during a round leaving ends it for everyone.
void Table::Leave(int seat, bool announce) {
    if (!seats_[seat].occupied()) return;
    if (phase_ != Phase::Waiting) {
        AbortRound(seat);
        return;
    }
    const std::string account = seats_[seat].profile->account;
    Log(Name(seat) + " leaves");
    seats_[seat] = SeatState{};
    if (announce) SendAll(AccountPacket(cmd::PlayerLeft, account));
    for (auto& s : seats_) s.ready = s.ready && s.occupied();
    if (Humans() == 0) Dissolve();
}

void Table::AbortRound(int leaver) {
    Packet p = MakePacket(cmd::TableClosed);
    PutText(p, TableClosedFields::kMessage, TableClosedFields::kMessageMax,
            "玩家" + seats_[leaver].profile->nickname + "离开，本局结束");
    seats_[leaver] = SeatState{};
    SendAll(p);
    Log("the round ends: a player left");
    Dissolve();
}

void Table::Dissolve() {
    dissolved_ = true;
    for (auto& s : seats_) s = SeatState{};
    phase_ = Phase::Waiting;
    deadline_ = -1;
    Log("closed");
}

void Table::Dropped(int seat) {
    SeatState& s = seats_[seat];
    if (!s.occupied() || s.bot()) return;
    ++s.profile->drops;
    // Before the table's first round a dropped seat is free again. Between rounds it is held for a
    // moment: the client may not have seen the round end yet, and then it reconnects.
    if (phase_ == Phase::Waiting && firstRound_) {
        Leave(seat, true);
        return;
    }
    s.dropped = true;
    s.conn = -1;
    // Between rounds only briefly: a client that saw the round end does not come back.
    s.dropDeadline = now_ + Wait((phase_ == Phase::Waiting ? kBetweenRoundsDropSeconds : opt_.dropSeconds) * 1000);
    // The taker's bury countdown stands still while it is away, as its client's does: burying for
    // it meanwhile would leave the client holding cards that are in the bottom, since nothing
    // tells a client which cards were buried for it.
    if (phase_ == Phase::Burying && seat == taker_ && deadline_ >= 0) {
        buryLeft_ = std::max<std::int64_t>(0, deadline_ - now_);
        deadline_ = -1;
    }
    Log(Name(seat) + " lost its connection; seat held");
}

bool Table::Reconnect(int seat, int conn, std::uint32_t key, std::uint16_t echoed) {
    SeatState& s = seats_[seat];
    if (!s.occupied() || s.bot() || key != s.resumeKey) return false;
    s.conn = conn;
    s.dropped = false;
    Packet ok = MakePacket(cmd::ReconnectResult);
    Put8(ok, ReconnectResultFields::kSeat, Byte(seatBit(seat)));
    Put8(ok, ReconnectResultFields::kResult, ReconnectResultFields::kResumed);
    sink_.send(conn, ok);
    if (phase_ == Phase::Burying && seat == taker_ && deadline_ < 0) deadline_ = now_ + buryLeft_;
    ResendLost(seat, echoed);
    DeliverQueued(seat);
    Log(Name(seat) + " reconnected");
    return true;
}

// What followed the last packet the client handled. An echo just before the oldest kept packet
// resends them all; an echo of 0 (a client that echoes nothing) or one that is not among them
// resends nothing.
void Table::ResendLost(int seat, std::uint16_t echoed) {
    const auto sequenceOf = [](const Packet& p) { return U16BE(p, kEchoBytes); };
    const auto& kept = seats_[seat].sentRecently;
    auto from = kept.end();
    if (echoed != 0) {
        from = std::find_if(kept.begin(), kept.end(), [&](const Packet& p) { return sequenceOf(p) == echoed; });
        if (from != kept.end()) ++from;
        else if (!kept.empty() && static_cast<std::uint16_t>(sequenceOf(kept.front()) - 1) == echoed) from = kept.begin();
    }
    const std::vector<Packet> resend(from, kept.end());
    for (const Packet& p : resend) sink_.send(seats_[seat].conn, p);
    if (!resend.empty()) Log(Name(seat) + ": " + std::to_string(resend.size()) + " packet(s) the link lost sent again");
}

// The packets queued while the seat was away.
void Table::DeliverQueued(int seat) {
    SeatState& s = seats_[seat];
    while (!s.queue.empty()) {
        Deliver(s, s.queue.front());
        s.queue.pop_front();
    }
}

}  // namespace zorvan::server
