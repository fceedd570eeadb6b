/*
 * Decides whether the raised cards may be played and writes the play's body into the packet.
 * judgechupai collects the raised slots and checks the count and the follow obligation through
 * FollowsLead. It then picks the analysis by suit and either lists card ids flat from byte 22 or
 * hands a throw to FormatSend, which writes grouped records through a bounds-checked Writer.
 * EncodeThrow reuses the lead-throw encoding without a hand. The reason text is set before each
 * check, so a Refuse carries the phrase of the check that failed.
 */
#include "rules/play.h"

#include <algorithm>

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
        // A write outside the packet is dropped and remembered, so FormatSend finishes its walk
        // and then reports -1.
        if (off < 0 || static_cast<std::size_t>(off) >= kPacketSize) {
            overflow = true;
            return;
        }
        p[static_cast<std::size_t>(off)] = static_cast<std::uint8_t>(value);
    }
};

}  // namespace

int FormatSend(Packet& packet, CardList list, const Analysis& a, int topRank, int firstOffset,
               const TrumpSettings& t) {
    Writer out{packet};
    // written marks every list index already emitted; the final loop writes the rest as singles,
    // so no card is left out.
    std::vector<bool> written(list.size(), false);
    auto idOf = [&](int i) -> int {
        if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return 0;
        written[static_cast<std::size_t>(i)] = true;
        return ind(list[static_cast<std::size_t>(i)]);
    };
    // Group records: a single is 1, id, 0 (three bytes); a pair is 2, id, id, 0 (four bytes).
    auto single = [&](int& k, const PaiRow& x) {
        out.put(k, 1);
        out.put(k + 1, idOf(x.first));
        out.put(k + 2, 0);
        k += 3;
    };
    auto pair = [&](int& k, const PaiRow& x) {
        out.put(k, 2);
        out.put(k + 1, idOf(x.first));
        out.put(k + 2, idOf(x.second));
        out.put(k + 3, 0);
        k += 4;
    };

    // The further groups of a rank follow its row's group, in their order.
    auto extras = [&](int& k, int rank) {
        for (const RankGroup& g : a.m_Extra) {
            if (g.rank != rank) continue;
            if (g.row.count == 2) pair(k, g.row);
            else if (g.row.count == 1) single(k, g.row);
        }
    };
    auto hasExtras = [&](int rank) {
        return std::any_of(a.m_Extra.begin(), a.m_Extra.end(), [rank](const RankGroup& g) { return g.rank == rank; });
    };

    topRank = std::min(topRank, kLastRow);
    int k = firstOffset;
    int r = kFirstRow;
    while (r <= topRank) {
        const PaiRow& x = a.row(r);
        // A pair row whose kind is 4 or more starts a run of pairs; kind counts the run's cards,
        // so collection stops once that many are written.
        if (x.count == 2 && x.kind >= 4) {
            const int n = x.kind;
            out.put(k, 4);
            const int header = k + 1;
            int w = k + 2;
            int collected = 0;
            bool noted = false;
            int s = r;
            while (s <= topRank && collected < n) {
                // The row of the trump rank is stepped over, so a run continues across it.
                if (s == t.g_ZhuPaiMian) {
                    ++s;
                    continue;
                }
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
                ++s;
            }
            // Example: three rows of kind 6 from r, none of them the trump rank and with no
            // extras, write 4, 3, six ids, 0 (nine bytes) and leave s, hence h, at r+3.
            const int h = s;
            out.put(header, collected / 2);  // the pairs actually written
            out.put(w, 0);
            k = w + 1;
            // Singles, plain pairs and extra groups inside the run's span follow the run record in
            // rank order, and the walk then resumes after the span.
            if (noted) {
                for (int q = r; q < h; ++q) {
                    const PaiRow& y = a.row(q);
                    if (y.count == 1) single(k, y);
                    else if (y.count == 2 && y.kind == 2) pair(k, y);
                    extras(k, q);
                }
            }
            r = h;
            continue;
        }
        if (x.count == 2) pair(k, x);
        else if (x.count == 1) single(k, x);
        extras(k, r);
        ++r;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == 0 || written[i]) continue;
        PaiRow lone;
        lone.count = 1;
        lone.first = static_cast<std::int16_t>(i);
        single(k, lone);
    }
    return out.overflow ? -1 : k;
}

namespace {

constexpr int kMaxPlay = 25;  // a play list holds at most 25 cards

void Flat(Packet& p, const std::vector<CardValue>& list, int& end) {
    // The flat form is one id byte per card from offset 22; with the 25-card cap of judgechupai it
    // ends by byte 46.
    int k = 22;
    for (CardValue v : list) p[static_cast<std::size_t>(k++)] = static_cast<std::uint8_t>(ind(v));
    end = k;
}

std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v); }

}  // namespace

std::string FollowSuitReason(int suit) {
    switch (suit) {
        // Suit codes other than the four named ones get the generic same-suit phrase.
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
    const std::vector<CardValue>& list = res.cards;
    const int N = static_cast<int>(list.size());
    // No raised card gives Outcome Nothing with no reason; from here on every early return is a
    // Refuse.
    if (N == 0) return res;
    res.outcome = JudgeResult::Outcome::Refuse;
    res.reason = kReasonCount;
    if (N > kMaxPlay) return res;

    const int T = PlayType(list, t);
    Packet& p = res.packet;
    if (!leading) {
        p[15] = 1;
        if (N != lead.formerNum) return res;
        int A = 0, B = 0;
        for (int i = 0; i < count; ++i)
            if (FollowsLead(hand.card[static_cast<std::size_t>(i)].value, lead, t)) ++A;
        for (CardValue v : list)
            if (FollowsLead(v, lead, t)) ++B;
        // With at least N following cards in the hand, every played card must follow; with fewer,
        // all of them must be played. Example: on a lead of 4 hearts, a hand with 2 hearts must
        // have both hearts among the 4.
        if (!((A >= N && B == N) || (A < N && B == A))) {
            res.reason = lead.formerZhu ? kReasonFollowTrump : FollowSuitReason(lead.formerHS);
            return res;
        }
        const int S = PlaySuit(list, t);
        p[17] = Byte(N);
        p[19] = Byte(S);
        p[20] = S == t.g_zhuhuase ? 1 : 0;
        // A follow of mixed suits is sent as a flat throw with kind mask 0; only a single-suit
        // throw is grouped.
        if (S == kMixedSuit) {
            p[18] = kThrow;
            p[21] = 0;
            Flat(p, list, res.end);
        } else {
            p[18] = Byte(T);
            if (T == kThrow) {
                const Analysis a = AnalyzePlay(list, S, t);
                p[21] = Byte(a.m_KindMask);
                res.end = FormatSend(p, list, a, 23, 22, t);
                if (res.end < 0) return res;
            } else {
                p[21] = 0;
                Flat(p, list, res.end);
            }
        }
        res.outcome = JudgeResult::Outcome::Send;
        res.reason.clear();
        return res;
    }

    p[15] = 2;
    const int S = PlaySuit(list, t);
    switch (T) {
        case kSingle:
        case kPair:
            p[17] = Byte(T);
            p[18] = Byte(T);
            p[19] = Byte(S);
            p[20] = IsTrump(list[0], t) ? 1 : 0;
            p[21] = 0;
            Flat(p, list, res.end);
            break;
        case kThrow: {
            res.reason = kReasonThrowSuit;
            if (S == kMixedSuit) return res;
            // The reason is reset before FormatSend, so an encoding that overflows is refused with
            // the count phrase.
            res.reason = kReasonCount;
            const bool trumps = S == t.g_zhuhuase;
            const Analysis a = trumps ? AnalyzePlay(list, S, t) : newchupaidetail(list, S, t);
            p[17] = Byte(N);
            p[18] = kThrow;
            p[19] = Byte(S);
            p[20] = trumps ? 1 : 0;
            p[21] = Byte(a.m_KindMask);
            res.end = FormatSend(p, list, a, trumps ? 23 : 14, 22, t);
            if (res.end < 0) return res;
            break;
        }
        default: {
            res.reason = kReasonRunSuit;
            // Any type other than single, pair or throw is handled as a run: its suit value must
            // be 8 or below, and the whole play must form one run, with N equal to m_LDlength.
            if (S > 8) return res;
            const Analysis a = newchupaidetail(list, S, t);
            res.reason = kReasonNoRun;
            if (N != a.m_LDlength) return res;
            p[17] = Byte(N);
            p[18] = kRun;
            p[19] = Byte(S);
            p[20] = S == t.g_zhuhuase ? 1 : 0;
            p[21] = Byte(a.m_KindMask);
            Flat(p, list, res.end);
            break;
        }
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
    const int end = FormatSend(p, list, a, trumps ? 23 : 14, 22, t);
    // The check below 22 also catches the -1 of an overflowing encoding.
    if (end < 22) return {};
    return {p.begin() + 22, p.begin() + end};
}

}  // namespace zorvan::rules
