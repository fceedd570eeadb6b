#include "rules/play.h"

#include <algorithm>
#include <optional>

namespace zorvan::rules {

bool FollowsLead(CardValue v, const LeadRecord& lead, const TrumpSettings& t) {
    if (lead.formerZhu) return IsTrump(v, t);
    return !IsTrump(v, t) && hs(v) == lead.formerHS;
}

namespace {

// Writes bytes into the packet, refusing anything past its end.
struct Writer {
    Packet& p;
    bool overflow = false;
    void put(int off, int value) {
        if (off < 0 || static_cast<std::size_t>(off) >= kPacketSize) {
            overflow = true;
            return;
        }
        p[static_cast<std::size_t>(off)] = static_cast<std::uint8_t>(value);
    }
};

// Writes the groups of a throw one after the other from offset k, each card by its identifier;
// remembers which cards of the list were written.
struct GroupWriter {
    Writer out;
    CardList list;
    const Analysis& a;
    const TrumpSettings& t;
    int topRank;
    int k;
    std::vector<bool> written;

    GroupWriter(Packet& p, CardList l, const Analysis& an, const TrumpSettings& tr, int top, int first)
        : out{p}, list(l), a(an), t(tr), topRank(top), k(first), written(l.size(), false) {}

    int idOf(int i) {
        if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return 0;
        written[static_cast<std::size_t>(i)] = true;
        return ind(list[static_cast<std::size_t>(i)]);
    }
    void single(const PaiRow& x) {
        out.put(k, 1);
        out.put(k + 1, idOf(x.first));
        out.put(k + 2, 0);
        k += 3;
    }
    void pair(const PaiRow& x) {
        out.put(k, 2);
        out.put(k + 1, idOf(x.first));
        out.put(k + 2, idOf(x.second));
        out.put(k + 3, 0);
        k += 4;
    }
    // A row as its own group: a pair or a single (a row of a run is written by run()).
    void plain(const PaiRow& x) {
        if (x.count == 2) pair(x);
        else if (x.count == 1) single(x);
    }
    // The further groups of a rank follow its row's group, in their order.
    void extras(int rank) {
        for (const RankGroup& g : a.m_Extra)
            if (g.rank == rank) plain(g.row);
    }
    bool hasExtras(int rank) const {
        return std::any_of(a.m_Extra.begin(), a.m_Extra.end(), [rank](const RankGroup& g) { return g.rank == rank; });
    }

    // The run of pairs starting at row r as one group (the trump rank's row is stepped over);
    // the pairs and singles met on its rows that are not part of it follow as their own
    // groups. Returns the row after the run.
    int run(int r) {
        const int n = a.row(r).kind;
        out.put(k, 4);
        const int header = k + 1;
        int w = k + 2;
        int collected = 0;
        bool noted = false;
        int s = r;
        for (; s <= topRank && collected < n; ++s) {
            if (s == t.g_ZhuPaiMian) continue;
            const PaiRow& y = a.row(s);
            if (y.count == 2 && y.kind == n) {
                out.put(w, idOf(y.first));
                out.put(w + 1, idOf(y.second));
                w += 2;
                collected += 2;
            } else if ((y.count == 2 && y.kind == 2) || y.count == 1) {
                noted = true;
            }
            if (hasExtras(s)) noted = true;
        }
        out.put(header, collected / 2);  // the pairs actually written
        out.put(w, 0);
        k = w + 1;
        if (noted)
            for (int q = r; q < s; ++q) {
                const PaiRow& y = a.row(q);
                if (y.count == 1 || (y.count == 2 && y.kind == 2)) plain(y);
                extras(q);
            }
        return s;
    }

    // A card the table did not place in a group follows as a single.
    void leftovers() {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == 0 || written[i]) continue;
            PaiRow lone;
            lone.count = 1;
            lone.first = static_cast<std::int16_t>(i);
            single(lone);
        }
    }
};

}  // namespace

int FormatSend(Packet& packet, CardList list, const Analysis& a, int topRank, int firstOffset,
               const TrumpSettings& t) {
    topRank = std::min(topRank, kLastRow);
    GroupWriter g(packet, list, a, t, topRank, firstOffset);
    int r = kFirstRow;
    while (r <= topRank) {
        const PaiRow& x = a.row(r);
        if (x.count == 2 && x.kind >= 4) {
            r = g.run(r);
            continue;
        }
        g.plain(x);
        g.extras(r);
        ++r;
    }
    g.leftovers();
    return g.out.overflow ? -1 : g.k;
}

int EncodePlay(Packet& p, const PlayHeader& h, CardList list, const TrumpSettings& t) {
    using F = PlayCardsFields;
    Put8(p, F::kLeads, h.leading ? F::kLead : F::kFollow);
    Put8(p, F::kCount, static_cast<std::uint8_t>(h.count));
    Put8(p, F::kType, static_cast<std::uint8_t>(h.type));
    Put8(p, F::kSuit, static_cast<std::uint8_t>(h.suit));
    Put8(p, F::kTrump, h.trump ? 1 : 0);
    Put8(p, F::kKind, static_cast<std::uint8_t>(h.kindMask));
    if (h.grouped) return FormatSend(p, list, h.analysis, h.topRank, F::kCards, t);
    std::size_t k = F::kCards;
    for (CardValue v : list) Put8(p, k++, static_cast<std::uint8_t>(ind(v)));
    return static_cast<int>(k);
}

namespace {

constexpr int kMaxPlay = 25;  // a play list holds at most 25 cards

// A throw listed as groups: its analysis, ranks up to topRank.
PlayHeader GroupedThrow(bool leading, CardList list, int suit, bool trump, const Analysis& a, int topRank) {
    PlayHeader h;
    h.leading = leading;
    h.count = static_cast<int>(list.size());
    h.type = kThrow;
    h.suit = suit;
    h.trump = trump;
    h.kindMask = a.m_KindMask;
    h.grouped = true;
    h.analysis = a;
    h.topRank = topRank;
    return h;
}

// A follow must match the lead's count and, as far as the hand allows, follow its suit or trump:
// with enough such cards every card played must be one, with fewer every one must be played.
std::optional<PlayHeader> DecideFollow(const Hand& hand, int count, CardList list, const LeadRecord& lead,
                                       const TrumpSettings& t, JudgeResult& res) {
    const int N = static_cast<int>(list.size());
    if (N != lead.formerNum) return std::nullopt;
    int A = 0, B = 0;
    for (int i = 0; i < count; ++i)
        if (FollowsLead(hand.card[static_cast<std::size_t>(i)].value, lead, t)) ++A;
    for (CardValue v : list)
        if (FollowsLead(v, lead, t)) ++B;
    if (!((A >= N && B == N) || (A < N && B == A))) {
        res.reason = lead.formerZhu ? kReasonFollowTrump : FollowSuitReason(lead.formerHS);
        return std::nullopt;
    }
    const int S = PlaySuit(list, t);
    const int T = PlayType(list, t);
    // A throw of one suit is grouped up to rank 23; anything else is listed plainly.
    if (S != kMixedSuit && T == kThrow)
        return GroupedThrow(false, list, S, S == t.g_zhuhuase, AnalyzePlay(list, S, t), 23);
    PlayHeader h;
    h.leading = false;
    h.count = N;
    h.type = S == kMixedSuit ? kThrow : T;
    h.suit = S;
    h.trump = S == t.g_zhuhuase;
    return h;
}

// A lead: a single or a pair as it is; a throw must be of one suit; a run of pairs must be one
// run of one suit.
std::optional<PlayHeader> DecideLead(CardList list, const TrumpSettings& t, JudgeResult& res) {
    const int N = static_cast<int>(list.size());
    const int T = PlayType(list, t);
    const int S = PlaySuit(list, t);
    PlayHeader h;
    h.leading = true;
    h.suit = S;
    if (T == kSingle || T == kPair) {
        h.count = T;
        h.type = T;
        h.trump = IsTrump(list[0], t);
        return h;
    }
    if (T == kThrow) {
        res.reason = kReasonThrowSuit;
        if (S == kMixedSuit) return std::nullopt;
        res.reason = kReasonCount;
        const bool trumps = S == t.g_zhuhuase;
        const Analysis a = trumps ? AnalyzePlay(list, S, t) : newchupaidetail(list, S, t);
        return GroupedThrow(true, list, S, trumps, a, trumps ? 23 : 14);
    }
    res.reason = kReasonRunSuit;
    if (S > 8) return std::nullopt;
    const Analysis a = newchupaidetail(list, S, t);
    res.reason = kReasonNoRun;
    if (N != a.m_LDlength) return std::nullopt;
    h.count = N;
    h.type = kRun;
    h.trump = S == t.g_zhuhuase;
    h.kindMask = a.m_KindMask;
    return h;
}

}  // namespace

std::string FollowSuitReason(int suit) {
    switch (suit) {
        case kDiamonds: return "须跟出方块";
        case kClubs: return "须跟出梅花";
        case kHearts: return "须跟出红桃";
        case kSpades: return "须跟出黑桃";
        default: return "须跟出同花色";
    }
}

JudgeResult judgechupai(const Hand& hand, const std::array<bool, kHandSlots>& raised, bool leading,
                        const LeadRecord& lead, const TrumpSettings& t) {
    JudgeResult res;
    const int count = std::clamp<int>(hand.count, 0, kHandSlots);
    for (int i = 0; i < count; ++i)
        if (raised[static_cast<std::size_t>(i)]) {
            res.slots.push_back(i);
            res.cards.push_back(hand.card[static_cast<std::size_t>(i)].value);
        }
    const CardList list = res.cards;
    if (list.empty()) return res;
    res.outcome = JudgeResult::Outcome::Refuse;
    res.reason = kReasonCount;
    if (list.size() > static_cast<std::size_t>(kMaxPlay)) return res;
    const auto header = leading ? DecideLead(list, t, res) : DecideFollow(hand, count, list, lead, t, res);
    if (!header) return res;
    // A throw whose groups do not fit the packet is refused as a wrong count.
    res.end = EncodePlay(res.packet, *header, list, t);
    if (res.end < 0) {
        res.reason = kReasonCount;
        return res;
    }
    res.outcome = JudgeResult::Outcome::Send;
    res.reason.clear();
    return res;
}

std::vector<std::uint8_t> EncodeThrow(CardList list, const TrumpSettings& t) {
    const int S = PlaySuit(list, t);
    if (S == kMixedSuit || list.empty()) return {};
    const bool trumps = S == t.g_zhuhuase;
    const Analysis a = trumps ? AnalyzePlay(list, S, t) : newchupaidetail(list, S, t);
    Packet p{};
    constexpr int kCards = static_cast<int>(PlayCardsFields::kCards);
    const int end = FormatSend(p, list, a, trumps ? 23 : 14, kCards, t);
    if (end < kCards) return {};
    return {p.begin() + kCards, p.begin() + end};
}

}  // namespace zorvan::rules
