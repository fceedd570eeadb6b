/*
 * Runs the lobby side of the game without sockets. Numbered connections report in through
 * Connected, Received and Closed, and the clock moves only through Advance. Before a connection is
 * seated, only a login (command 18) or a reconnect (command 28) counts; after that, its packets go
 * to the Table and seat recorded in conns_. Every table's sends collect in out_ and every
 * connection to drop collects in closes_, and the caller drains both with TakeOutput and
 * TakeCloses. Housekeeping follows most events: it erases dissolved tables, seats replacement bots
 * and prunes profiles.
 */
#include "server/server.h"

#include <algorithm>
#include <climits>
#include <set>

#include "protocol/commands.h"
#include "text/gbk.h"

namespace zorvan::server {


namespace {

// A stable avatar for an account: "m1".."m10" or "w1".."w10".
void PickAvatar(Profile& p) {
    // Hashes the account bytes, so the same account always gets the same avatar. Bit 8 of the hash
    // picks the sex (even gives 1 and an "m" avatar), and the hash modulo 10, plus one, picks the
    // number 1 to 10.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : p.account) h = (h ^ c) * 16777619u;
    p.sex = (h >> 8) % 2 == 0 ? 1 : 0;
    p.avatar = std::string(p.sex ? "m" : "w") + std::to_string(1 + h % 10);
}

}  // namespace

// Every table seed is drawn from rng_, so one options.seed reproduces all deals.
Server::Server(const Options& options, std::function<void(const std::string&)> log,
               std::function<void(const RoundRecord&)> roundDone)
    : opt_(options), log_(std::move(log)), roundDone_(std::move(roundDone)), rng_(options.seed) {
    if (opt_.bots >= 4) AddBotTable();
}

Table& Server::NewTable() {
    const int id = nextTable_++;
    Table::Sink sink;
    // Table sends are only collected here; nothing reaches a connection until the caller takes
    // out_. The observe hook is read at each call, so an Observe set later still sees this table.
    sink.send = [this](int conn, const Packet& p) { out_.push_back({conn, p}); };
    sink.log = log_;
    sink.roundDone = roundDone_;
    sink.observe = [this](int table, int seat, const Packet& p) {
        if (observe_) observe_(table, seat, p);
    };
    // Each table draws its own seed from the server's generator, and SetNow starts it at the
    // server clock rather than at zero.
    auto t = std::make_unique<Table>(id, opt_, sink, rng_());
    t->SetNow(now_);
    Table& ref = *t;
    // The unique_ptr keeps the table's address fixed, so the returned reference stays valid until
    // Housekeeping erases the table once it is dissolved.
    tables_[id] = std::move(t);
    return ref;
}

// nextBot_ only grows, so each bot profile gets a fresh account. The profile lives in profiles_
// until PruneProfiles finds it on no seat.
Profile& Server::BotProfile() {
    auto p = std::make_unique<Profile>();
    const int n = nextBot_++;
    p->account = "bot" + std::to_string(n);
    p->nickname = "机器人" + std::to_string(n);
    p->bot = true;
    PickAvatar(*p);
    Profile& ref = *p;
    profiles_[p->account] = std::move(p);
    return ref;
}

// Bots sit with connection -1; the table delivers them nothing and acts for them on its own
// timers.
Table& Server::AddBotTable() {
    Table& t = NewTable();
    for (int i = 0; i < 4; ++i) t.Seat(&BotProfile(), -1);
    return t;
}

const Profile* Server::ProfileOf(const std::string& account) const {
    auto it = profiles_.find(account);
    return it == profiles_.end() ? nullptr : it->second.get();
}

// `since` starts the login window that CloseSilentConnections measures.
void Server::Connected(int conn) { conns_[conn] = Conn{false, -1, -1, now_}; }

void Server::Received(int conn, const Packet& p) {
    // Packets from numbers not in conns_ (never connected, closed, or closed for silence) are
    // dropped.
    auto it = conns_.find(conn);
    if (it == conns_.end()) return;
    Conn& c = it->second;
    const int cmd = p[3];
    if (c.table < 0) {
        // Command 24 is dropped quietly before login. Any other command except login and reconnect
        // is logged and dropped.
        if (cmd == 18) Login(conn, p);
        else if (cmd == 28) Reconnect(conn, p);
        else if (cmd != 24) Log("connection " + std::to_string(conn) + ": command " + std::to_string(cmd) +
                                " before login (ignored)");
        Housekeeping();
        return;
    }
    auto t = tables_.find(c.table);
    // The table was erased after dissolving, so the connection is unseated and may log in again.
    if (t == tables_.end()) {
        c.table = c.seat = -1;
        return;
    }
    // A second login on a seated connection is refused, so that one connection never holds two
    // seats.
    if (cmd == 18 || cmd == 28) {
        Log("connection " + std::to_string(conn) + ": login while seated (ignored)");
        return;
    }
    t->second->SetNow(now_);
    t->second->Receive(c.seat, p);
    // A seat left (or its table closed): this connection no longer plays there.
    if (t->second->SeatOfConn(conn) != c.seat) c.table = c.seat = -1;
    Housekeeping();
}

void Server::Login(int conn, const Packet& p) {
    // Refuses the account (reply byte 15 = 3) when it is empty or already seated at any table.
    // This includes a dropped seat that is being held for a reconnect.
    const std::string account = GetRaw(p, 16, 16);
    Packet reply = MakePacket(18);
    reply[11] = static_cast<std::uint8_t>(opt_.shortTurn);
    bool seated = false;
    for (const auto& [id, t] : tables_) seated = seated || t->SeatOfAccount(account) >= 0;
    if (account.empty() || seated) {
        reply[15] = 3;
        out_.push_back({conn, reply});
        Log("login of '" + account + "' refused (" + (account.empty() ? "empty account" : "already seated") + ")");
        return;
    }
    // A known account keeps its profile, with its wins, coins and counters, across logins.
    auto& slot = profiles_[account];
    if (!slot) {
        slot = std::make_unique<Profile>();
        slot->account = account;
        slot->nickname = text::GbkToUtf8(account);
        PickAvatar(*slot);
    }
    Profile& prof = *slot;
    ++prof.logins;
    prof.lastSeen = now_;
    reply[15] = 1;
    // Copies at most the first 100 bytes of adPage, from byte 16.
    std::copy_n(opt_.adPage.begin(), std::min<std::size_t>(opt_.adPage.size(), 100), reply.begin() + 16);
    out_.push_back({conn, reply});
    Table* table = nullptr;
    // Joins the first open table in id order that is between rounds, has a free seat and already
    // holds a human. All-bot tables are never joined, so a lone human gets a fresh table.
    for (auto& [id, t] : tables_)
        if (!t->Dissolved() && !t->InRound() && t->FreeSeats() > 0 && t->Humans() > 0) {
            table = t.get();
            break;
        }
    const bool fresh = table == nullptr;
    if (fresh) table = &NewTable();
    table->SetNow(now_);
    const int seat = table->Seat(&prof, conn);
    conns_[conn] = Conn{true, table->id(), seat};
    Log("login of '" + account + "' on connection " + std::to_string(conn) + ": table " + std::to_string(table->id()) +
        ", seat " + std::to_string(seat));
    // Bots sit only after the human, so the human holds seat 0 of a fresh table. Example: with
    // opt_.bots 2, two bots sit and one seat stays free for the next login.
    if (fresh)
        for (int i = 0; i < std::min(opt_.bots, 3) && table->FreeSeats() > 0; ++i) table->Seat(&BotProfile(), -1);
}

void Server::Reconnect(int conn, const Packet& p) {
    // Reads the resume key (little-endian at 268) and the last sequence the client handled
    // (big-endian at 260). Only the first table seating the account is tried, and a wrong key ends
    // in the refusal below.
    const std::string account = GetRaw(p, 16, 16);
    const std::uint32_t key = U32LE(p, 268);
    for (auto& [id, t] : tables_) {
        const int seat = t->SeatOfAccount(account);
        if (seat < 0 || t->Dissolved()) continue;
        t->SetNow(now_);
        if (!t->Reconnect(seat, conn, key, U16BE(p, 260))) break;
        // Any older connection still mapped to the seat is unseated and queued for closing, so
        // only the new link speaks for the seat.
        for (auto& [other, c] : conns_)
            if (other != conn && c.table == id && c.seat == seat) {
                c.table = c.seat = -1;
                closes_.push_back(other);
            }
        conns_[conn] = Conn{true, id, seat};
        return;
    }
    // Table::Reconnect sends the success reply itself; only the refusal, with byte 15 = 0, is
    // written here.
    Packet reply = MakePacket(29);
    reply[15] = 0;
    out_.push_back({conn, reply});
    Log("reconnect of '" + account + "' refused");
}

// The entry is erased before the table hears of the drop; the table then either frees the seat or
// holds it.
void Server::Closed(int conn) {
    auto it = conns_.find(conn);
    if (it == conns_.end()) return;
    const Conn c = it->second;
    conns_.erase(it);
    auto t = tables_.find(c.table);
    if (t != tables_.end() && c.seat >= 0) {
        t->second->SetNow(now_);
        t->second->Dropped(c.seat);
    }
    Housekeeping();
}

// The clock never runs backwards. Tables run their timers first, so the housekeeping that follows
// sees what those timers changed.
void Server::Advance(std::int64_t now) {
    now_ = std::max(now_, now);
    for (auto& [id, t] : tables_) t->Advance(now_);
    CloseSilentConnections();
    Housekeeping();
}

// The earliest due time is taken over the table timers and the pending login deadlines; it is
// INT64_MAX when nothing is pending.
std::int64_t Server::NextWake() const {
    std::int64_t w = INT64_MAX;
    for (const auto& [id, t] : tables_) w = std::min(w, t->NextWake());
    for (const auto& [conn, c] : conns_)
        if (!c.loggedIn) w = std::min(w, c.since + kLoginWindowMs);
    return w;
}

// Only connections that never logged in are closed. Example: a connection made at 1000 is closed
// by the first Advance at or after 31000.
void Server::CloseSilentConnections() {
    for (auto it = conns_.begin(); it != conns_.end();) {
        if (!it->second.loggedIn && now_ - it->second.since >= kLoginWindowMs) {
            Log("connection " + std::to_string(it->first) + " did not log in within " +
                std::to_string(kLoginWindowMs / 1000) + " s; closed");
            closes_.push_back(it->first);
            it = conns_.erase(it);
        } else {
            ++it;
        }
    }
}

void Server::PruneProfiles() {
    // Profiles on any seat, dropped seats included, are kept whatever their age.
    std::set<const Profile*> seated;
    for (const auto& [id, t] : tables_)
        for (int s = 0; s < 4; ++s)
            if (const Profile* p = t->ProfileAt(s)) seated.insert(p);
    std::vector<std::pair<std::int64_t, std::string>> idle;
    for (auto it = profiles_.begin(); it != profiles_.end();) {
        const Profile* p = it->second.get();
        if (seated.count(p)) {
            ++it;
        } else if (p->bot) {
            it = profiles_.erase(it);
        } else {
            // Sorting these pairs ranks idle human accounts by lastSeen, with ties broken by
            // account, so the oldest come first.
            idle.emplace_back(p->lastSeen, it->first);
            ++it;
        }
    }
    if (idle.size() <= kMaxIdleProfiles) return;
    std::sort(idle.begin(), idle.end());
    // Erases from the oldest until kMaxIdleProfiles remain. Example: 1003 idle accounts lose their
    // three least recently seen.
    for (std::size_t i = 0; i + kMaxIdleProfiles < idle.size(); ++i) profiles_.erase(idle[i].second);
}

void Server::Housekeeping() {
    // Pruning runs only when profiles exceed 2 × kMaxIdleProfiles or a table dissolved.
    bool pruneDue = profiles_.size() > 2 * kMaxIdleProfiles;
    for (auto it = tables_.begin(); it != tables_.end();) {
        Table& t = *it->second;
        if (t.Dissolved()) {
            // Connections of a dissolved table are unseated but not closed; they may log in again.
            for (auto& [conn, c] : conns_)
                if (c.table == it->first) c.table = c.seat = -1;
            it = tables_.erase(it);
            pruneDue = true;
            continue;
        }
        // A table that lost a player between rounds gets a bot back when it runs with bots.
        int bots = 4 - t.FreeSeats() - t.Humans();
        // Occupied seats minus humans gives the bot count. Example: with opt_.bots 2, one human,
        // one bot and two free seats, one bot is added and one seat stays free.
        while (!t.InRound() && t.Humans() > 0 && t.FreeSeats() > 0 && bots < std::min(opt_.bots, 3)) {
            t.Seat(&BotProfile(), -1);
            ++bots;
        }
        ++it;
    }
    if (pruneDue) PruneProfiles();
}

// The swap hands the pending packets over and leaves out_ empty, so each packet is taken once.
std::vector<Server::Output> Server::TakeOutput() {
    std::vector<Output> o;
    o.swap(out_);
    return o;
}

std::vector<int> Server::TakeCloses() {
    std::vector<int> c;
    c.swap(closes_);
    return c;
}

}  // namespace zorvan::server
