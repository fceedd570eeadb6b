// The table's output (numbering, keeping and queueing packets per seat) and its input: the
// commands a seat sends, routed to their handlers, with chat and prop messages relayed.
#include "server/table.h"

#include <algorithm>

#include "protocol/commands.h"
#include "protocol/round.h"
#include "protocol/settle.h"
#include "protocol/table.h"
#include "server/cards.h"
#include "server/packets.h"

namespace zorvan::server {

namespace {
constexpr std::size_t kKeptForResend = 256;
constexpr std::size_t kQueuedWhileAway = 4096;
constexpr double kChatBurst = 5;  // lines a seat may send at once; one more every second
// A plug-in packet whose length marker says it fills all 272 bytes keeps its own last bytes.
bool FillsWholePacket(const Packet& p) {
    return CommandOf(p) == cmd::Chat && U32BE(p, kChatLengthMarker) == kPacketSize;
}
}  // namespace

std::string LevelName(int level) {
    static const char* digits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    level = std::clamp(level, 1, 40);
    std::string n;
    if (level < 10) n = digits[level];
    else if (level == 10) n = "十";
    else if (level < 20) n = std::string("十") + digits[level % 10];
    else n = std::string(digits[level / 10]) + "十" + digits[level % 10];
    return "第" + n + "级";
}

int PersonalLevel(const Profile& p) { return std::clamp(1 + p.wins / 3, 1, 40); }

Table::Table(int id, const Options& options, Sink sink, std::uint64_t seed)
    : id_(id), opt_(options), sink_(std::move(sink)), rng_(seed) {}

// ---- output ----

// A bot's packets go only to the observer; a dropped seat's wait in its queue.
void Table::Send(int seat, Packet p) {
    SeatState& s = seats_[seat];
    if (!s.occupied()) return;
    if (sink_.observe) sink_.observe(id_, seat, p);
    if (s.bot()) return;
    if (s.dropped) {
        if (s.queue.size() < kQueuedWhileAway) s.queue.push_back(p);
        return;
    }
    if (s.conn >= 0) Deliver(s, p);
}

void Table::Deliver(SeatState& s, Packet p) {
    if (!FillsWholePacket(p)) {
        if (++s.sentSeq == 0) s.sentSeq = 1;  // 0 is the echo of a client that handled none
        Put16BE(p, kEchoBytes, s.sentSeq);
        s.sentRecently.push_back(p);
        if (s.sentRecently.size() > kKeptForResend) s.sentRecently.pop_front();
    }
    sink_.send(s.conn, p);
}

void Table::SendAll(const Packet& p) {
    for (int s = 0; s < 4; ++s) Send(s, p);
}

void Table::SendOthers(int seat, const Packet& p) {
    for (int o = 0; o < 4; ++o)
        if (o != seat) Send(o, p);
}

void Table::Log(const std::string& line) {
    if (sink_.log) sink_.log("table " + std::to_string(id_) + ": " + line);
}

std::string Table::Name(int seat) const {
    const Profile* p = seats_[seat].profile;
    return "seat " + std::to_string(seat) + " (" + (p ? p->nickname : std::string("-")) + ")";
}

// ---- input ----

void Table::Receive(int seat, const Packet& p) {
    if (dissolved_ || seat < 0 || seat > 3 || !seats_[seat].occupied()) return;
    switch (CommandOf(p)) {
        case cmd::Table:
            if (p[TableFields::kLeave] == 1) Leave(seat, true);
            else if (p[TableFields::kAction] == TableFields::kReady) OnReady(seat);
            return;
        case cmd::Trump: OnCallPacket(seat, p); return;
        case cmd::Bury: OnBuryPacket(seat, p); return;
        case cmd::PlayCards: OnPlayPacket(seat, p); return;
        case cmd::Chat: RelayChat(seat, p); return;
        case cmd::KeepAlive: return;
        case cmd::PropMessage:
        case cmd::PropAction:
        case cmd::PropScoreInfo: RelayProp(seat, p); return;
        default:
            Log(Name(seat) + " sent unknown command " + std::to_string(CommandOf(p)) + " (ignored)");
            return;
    }
}

bool Table::TakeChatToken(int seat) {
    SeatState& s = seats_[seat];
    s.chatTokens = std::min(kChatBurst, s.chatTokens + static_cast<double>(now_ - s.chatAt) / 1000.0);
    s.chatAt = now_;
    if (s.chatTokens < 1) return false;
    s.chatTokens -= 1;
    return true;
}

// A line of chat goes to all four, the sender included, with the sender's real seat.
void Table::RelayChat(int seat, const Packet& p) {
    if (!TakeChatToken(seat)) return;
    Packet c = p;
    Put8(c, ChatFields::kSender, Byte(seatBit(seat)));
    SendAll(c);
}

// Prop messages go to the other seats, paced like chat, with the sender's real seat.
void Table::RelayProp(int seat, const Packet& p) {
    if (!TakeChatToken(seat)) return;
    Packet c = p;
    Put8(c, PropFields::kSender, Byte(seatBit(seat)));
    SendOthers(seat, c);
}

void Table::OnCallPacket(int seat, const Packet& p) {
    if (phase_ == Phase::Calling) OnCall(seat, p);
    else if (phase_ == Phase::Countering) OnCounter(seat, p);
    else Log(Name(seat) + " sent a call outside the calling phase (ignored)");
}

// A bury of cards the taker does not hold is replaced by the server's own choice.
void Table::OnBuryPacket(int seat, const Packet& p) {
    if (phase_ != Phase::Burying || seat != taker_) {
        Log(Name(seat) + " sent a bury out of turn (ignored)");
        return;
    }
    const auto cards = HeldCards(seats_[seat].hand, BuryIds(p));
    if (!cards) {
        Log(Name(seat) + " buried cards it does not hold; burying for it");
        PlayFor(seat);
        return;
    }
    OnBury(seat, *cards);
}

// A play of cards the seat does not hold, or one that does not decode, is played for it.
void Table::OnPlayPacket(int seat, const Packet& p) {
    if (phase_ != Phase::Playing || seat != turn_) {
        Log(Name(seat) + " played out of turn (ignored)");
        return;
    }
    const auto ids = PlayIds(p);
    const auto cards = ids ? HeldCards(seats_[seat].hand, *ids) : std::nullopt;
    if (!cards) {
        Log(Name(seat) + " played cards it does not hold or a malformed play; playing for it");
        PlayFor(seat);
        return;
    }
    OnPlay(seat, *cards);
}

}  // namespace zorvan::server
