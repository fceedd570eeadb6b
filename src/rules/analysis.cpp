#include "rules/analysis.h"

#include <algorithm>
#include <vector>

namespace zorvan::rules {

namespace {

constexpr int kPlainKind = 1;  // analysed as cards of a plain suit
constexpr int kTrumpKind = 2;  // analysed as trumps of the trump suit
constexpr int kNoSuitKind = 3; // the round has no trump suit

// Builds one rank table. Runs remember their rows in chain order, so that the trump-three
// break can re-derive what remains of a run it cuts.
struct Builder {
    Analysis a;
    const TrumpSettings& t;
    int chuPaiKind;
    bool zhuFlag;
    std::vector<std::vector<int>> runs;

    Builder(const TrumpSettings& ts, int chuPaiHS) : t(ts) {
        zhuFlag = chuPaiHS == t.g_zhuhuase;
        if (t.g_zhuhuase == 0) chuPaiKind = kNoSuitKind;
        else chuPaiKind = zhuFlag ? kTrumpKind : kPlainKind;
    }

    PaiRow& row(int r) { return a.row(r); }
    bool pair(int r) { return row(r).count == 2; }
    bool trumpRule() const { return chuPaiKind == kTrumpKind; }

    // Row 2..20 of a card before the jokers move up, or -1 for a value that is no card.
    int RowOf(CardValue v) const {
        const int face = pm(v);
        if (face < 2 || face > kBigJoker) return -1;
        if (chuPaiKind == kPlainKind) return face;
        if (face == kSmallJoker) return 19;
        if (face == kBigJoker) return 20;
        if (face == t.g_ZhuPaiMian) return 15 + BitIndex(hs(v));
        return face;
    }

    void Tabulate(CardList list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == 0) continue;
            const int r = RowOf(list[i]);
            if (r < 0) continue;
            PaiRow& x = row(r);
            if (x.count == 0) x.first = static_cast<std::int16_t>(i);
            else if (x.count == 1) x.second = static_cast<std::int16_t>(i);
            ++x.count;
        }
        if (chuPaiKind != kPlainKind) {
            const int bi = BitIndex(t.g_zhuhuase);
            if (bi < 3) std::swap(row(15 + bi), row(18));
        }
    }

    int NextRow(int r) const {
        ++r;
        if (r == t.g_ZhuPaiMian) ++r;
        return r;
    }

    // A chain of pairs becomes a run (two or more pairs) or a lone pair.
    void Finish(const std::vector<int>& rows) {
        if (rows.empty()) return;
        const int len = static_cast<int>(rows.size()) * 2;
        if (rows.size() >= 2) {
            for (int r : rows) row(r).kind = static_cast<std::int16_t>(len);
            runs.push_back(rows);
            if (trumpRule()) a.m_LDlength = std::max<std::int16_t>(a.m_LDlength, static_cast<std::int16_t>(len));
            else a.m_LDlength = static_cast<std::int16_t>(len);
        } else {
            row(rows[0]).kind = 2;
            if (trumpRule()) a.m_LDlength = std::max<std::int16_t>(a.m_LDlength, 2);
        }
    }

    // Rows 2..14 (the trump rank stepped over). Returns the chain that reaches the top row of
    // the suit without finishing it, for the trump rule's upper block.
    std::vector<int> SuitRuns() {
        const int topRow = t.g_ZhuPaiMian == 14 ? 13 : 14;
        std::vector<int> carry;
        int r = 2;
        while (r <= 14) {
            if (r == t.g_ZhuPaiMian || !pair(r)) {
                ++r;
                continue;
            }
            std::vector<int> rows{r};
            int nx = NextRow(r);
            while (nx <= 14 && pair(nx)) {
                rows.push_back(nx);
                nx = NextRow(nx);
            }
            if (nx <= 14 && row(nx).count == 1) row(nx).kind = 1;
            if (trumpRule() && rows.back() == topRow) carry = rows;
            else Finish(rows);
            r = nx;
        }
        return carry;
    }

    void KindByCount(int r) { row(r).kind = row(r).count; }

    // The trump chain above the trump suit: one pair of off-suit trump-rank cards (rows
    // 15..17), the trump suit's trump-rank pair (18), small jokers (19), big jokers (20).
    void UpperBlock(std::vector<int> chain) {
        bool anyPair = false;
        for (int r = 15; r <= 20; ++r) anyPair = anyPair || pair(r);
        if (chain.empty() && !anyPair) return;
        std::vector<int> offs;
        for (int r = 15; r <= 17; ++r)
            if (pair(r)) offs.push_back(r);
        // Of two or three off-suit pairs only the highest joins; the others stay lone pairs.
        for (std::size_t i = 0; i + 1 < offs.size(); ++i) row(offs[i]).kind = 2;
        const bool hasOff = !offs.empty();

        if (pair(18)) {
            if (!hasOff) {
                Finish(chain);
                chain.clear();
            } else {
                chain.push_back(offs.back());
            }
            chain.push_back(18);
            if (pair(19)) {
                chain.push_back(19);
                if (pair(20)) chain.push_back(20);
            }
            Finish(chain);
            for (int r = 19; r <= 20; ++r)
                if (std::find(chain.begin(), chain.end(), r) == chain.end()) KindByCount(r);
        } else {
            if (hasOff) chain.push_back(offs.back());
            Finish(chain);
            KindByCount(18);
            if (pair(19) && pair(20)) Finish({19, 20});
            else {
                KindByCount(19);
                KindByCount(20);
            }
        }
    }

    void Runs() {
        std::vector<int> carry = SuitRuns();
        if (trumpRule()) {
            UpperBlock(carry);
            return;
        }
        if (chuPaiKind == kNoSuitKind && zhuFlag) {
            if (pair(19) && pair(20)) {
                row(19).kind = 4;
                row(20).kind = 4;
                runs.push_back({19, 20});
                a.m_LDlength = 4;
                for (int r = 2; r <= 18; ++r) KindByCount(r);
            }
            // Otherwise the trump pairs above the suit rows take no kind: every client computes
            // the same kind mask from them.
        }
    }

    // A 3 of mask A never belongs to a run: cut row 3 out of its run and re-derive what
    // remains of it on either side, and the longest run that is left.
    void TrumpThreeBreak(CardList list) {
        if (t.g_zhuhuase == 0 || row(3).kind < 4) return;
        const bool hasA3 = std::any_of(list.begin(), list.end(),
                                       [&](CardValue v) { return v != 0 && IsMaskAThree(v, t); });
        if (!hasA3) return;
        row(3).kind = 2;
        std::vector<std::vector<int>> kept;
        for (const auto& run : runs) {
            if (std::find(run.begin(), run.end(), 3) == run.end()) {
                kept.push_back(run);
                continue;
            }
            std::vector<int> seg;
            auto flush = [&] {
                if (seg.size() >= 2) {
                    for (int r : seg) row(r).kind = static_cast<std::int16_t>(seg.size() * 2);
                    kept.push_back(seg);
                } else if (seg.size() == 1) {
                    row(seg[0]).kind = 2;
                }
                seg.clear();
            };
            for (int r : run) {
                if (r == 3) flush();
                else seg.push_back(r);
            }
            flush();
        }
        runs = kept;
        std::int16_t longest = 0;
        for (const auto& run : runs) longest = std::max<std::int16_t>(longest, static_cast<std::int16_t>(run.size() * 2));
        if (longest == 0 && trumpRule()) {
            for (int r = 2; r <= 20; ++r)
                if (pair(r)) longest = 2;
        }
        a.m_LDlength = longest;
    }

    void Complete(CardList list) {
        for (int r = 2; r <= 20; ++r)
            if (row(r).count == 1) row(r).kind = 1;
        TrumpThreeBreak(list);
        std::int16_t mask = 0;
        for (int r = 2; r <= 20; ++r) {
            const int k = row(r).kind;
            if (k >= 3) mask |= 4;
            else if (k == 2) mask |= 2;
            else if (k == 1) mask |= 1;
        }
        a.m_KindMask = mask;
        row(21) = row(19);
        row(22) = row(20);
        row(19) = PaiRow{};
        row(20) = PaiRow{};
    }
};

PaiRow RowOfCards(const std::vector<int>& idx) {
    PaiRow x;
    x.count = static_cast<std::int16_t>(idx.size());
    if (!idx.empty()) x.first = static_cast<std::int16_t>(idx[0]);
    if (idx.size() >= 2) x.second = static_cast<std::int16_t>(idx[1]);
    x.kind = x.count;
    return x;
}

std::int16_t KindBit(std::size_t count) { return count == 1 ? 1 : count >= 2 ? 2 : 0; }

std::int16_t MaskBit(int kind) { return kind >= 3 ? 4 : kind == 2 ? 2 : kind == 1 ? 1 : 0; }

// The list indexes of the cards on row 3 of a table of `list` analysed as `chuPaiHS`: every 3,
// except that a trump analysis puts 3s of the trump rank on the trump-rank rows.
std::vector<int> RowThreeCards(CardList list, int chuPaiHS, const TrumpSettings& t) {
    const bool plain = t.g_zhuhuase != 0 && chuPaiHS != t.g_zhuhuase;
    std::vector<int> out;
    if (!plain && t.g_ZhuPaiMian == 3) return out;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] != 0 && pm(list[i]) == 3) out.push_back(static_cast<int>(i));
    return out;
}

// Splits the cards of row `rank` into groups of identical cards when they are not one such
// group: the row keeps the first group, m_Extra takes the others (pairs first, then list
// order). True when it split.
bool SplitIntoIdentical(Analysis& a, CardList list, int rank, const std::vector<int>& cards) {
    if (cards.size() < 2 || static_cast<int>(cards.size()) != a.row(rank).count) return false;
    if (cards.size() == 2 && SameCard(list[static_cast<std::size_t>(cards[0])], list[static_cast<std::size_t>(cards[1])]))
        return false;
    std::vector<std::vector<int>> groups;
    std::vector<bool> used(cards.size(), false);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (used[i]) continue;
        std::vector<int> g{cards[i]};
        used[i] = true;
        for (std::size_t j = i + 1; j < cards.size() && g.size() < 2; ++j)
            if (!used[j] && SameCard(list[static_cast<std::size_t>(cards[i])], list[static_cast<std::size_t>(cards[j])])) {
                g.push_back(cards[j]);
                used[j] = true;
            }
        groups.push_back(g);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& x, const auto& y) { return x.size() > y.size(); });
    a.row(rank) = RowOfCards(groups[0]);
    for (std::size_t g = 1; g < groups.size(); ++g)
        a.m_Extra.push_back(RankGroup{static_cast<std::int16_t>(rank), RowOfCards(groups[g])});
    return true;
}

// The kind mask of what the table now holds (rows 2..23 and the further groups).
std::int16_t MaskOfTable(const Analysis& a) {
    std::int16_t mask = 0;
    for (int r = kFirstRow; r <= kLastRow; ++r) mask |= MaskBit(a.row(r).kind);
    for (const RankGroup& g : a.m_Extra) mask |= MaskBit(g.row.kind);
    return mask;
}

// Rows 19 and 20 hold only identical cards as pairs; the kind mask then says what the groups are.
void MendThreeRows(Analysis& a, CardList list, const std::vector<int>& row19, const std::vector<int>& row20) {
    const bool split19 = SplitIntoIdentical(a, list, 19, row19);
    const bool split20 = SplitIntoIdentical(a, list, 20, row20);
    if (split19 || split20) a.m_KindMask = MaskOfTable(a);
}

}  // namespace

int PlaySuit(CardList list, const TrumpSettings& t) {
    std::size_t i = 0;
    while (i < list.size() && IsTrump(list[i], t)) ++i;
    if (i == list.size()) return t.g_zhuhuase;
    const int s = hs(list[i]);
    for (CardValue v : list) {
        if (IsJoker(v) || hs(v) != s || IsTrump(v, t)) return kMixedSuit;
    }
    return s;
}

bool IsPair(CardList list, int i) {
    if (list.size() != 2 || i < 0 || i + 1 >= static_cast<int>(list.size())) return false;
    return SameCard(list[i], list[i + 1]);
}

int PlayType(CardList list, const TrumpSettings& t) {
    const std::size_t n = list.size();
    if (n == 1) return kSingle;
    if (n == 2) return IsPair(list, 0) ? kPair : kThrow;
    if (n % 2 == 1 || n < 4) return kThrow;
    const Analysis a = AnalyzePlay(list, PlaySuit(list, t), t);
    return static_cast<std::size_t>(a.m_LDlength) == n ? kRun : kThrow;
}

Analysis newchupaidetail(CardList list, int chuPaiHS, const TrumpSettings& t) {
    Builder b(t, chuPaiHS);
    b.Tabulate(list);
    b.Runs();
    b.Complete(list);
    return b.a;
}

namespace {

// The cards of a trump analysis that rank on rows of their own: the red fives, the trump 3s of
// masks A and B (list indexes), and how many trump-suit 5s and 3s share their rows.
struct OwnRankCards {
    std::vector<int> red, b3, a3;
    int f5 = 0, t3 = 0;
};

OwnRankCards FindOwnRankCards(CardList list, const TrumpSettings& t) {
    OwnRankCards o;
    const bool noSuit = t.g_zhuhuase == 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CardValue v = list[i];
        if (v == 0) continue;
        const int idx = static_cast<int>(i);
        if (IsRedFive(v)) o.red.push_back(idx);
        else if (IsMaskAThree(v, t)) {
            // Without a trump suit the diamond and club 3s of mask A rank with mask B.
            if (noSuit && (hs(v) == kDiamonds || hs(v) == kClubs)) o.b3.push_back(idx);
            else o.a3.push_back(idx);
        } else if (IsMaskBThree(v, t)) o.b3.push_back(idx);
        else if (!noSuit && pm(v) == 5 && hs(v) == t.g_zhuhuase) ++o.f5;
        else if (!noSuit && pm(v) == 3 && hs(v) == t.g_zhuhuase && t.g_ZhuPaiMian != 3) ++o.t3;
    }
    return o;
}

// The cards that share a row with another card of the same face: they are taken out before the
// table is built and set on rows 19, 20 and 23 afterwards.
Analysis AnalyzeSharedRows(CardList list, int chuPaiHS, const TrumpSettings& t, const OwnRankCards& o, bool ownThrees) {
    const std::size_t R = o.red.size(), B3 = o.b3.size(), A3 = o.a3.size();
    std::vector<CardValue> work(list.begin(), list.end());
    for (int i : o.red) work[i] = 0;
    for (int i : o.b3) work[i] = 0;
    if (ownThrees)
        for (int i : o.a3) work[i] = 0;
    Analysis a = newchupaidetail(work, chuPaiHS, t);
    std::vector<int> row20 = o.a3;
    if (!ownThrees) {
        row20 = RowThreeCards(work, chuPaiHS, t);
        a.row(20) = a.row(3);
        a.row(3) = PaiRow{};
    } else {
        a.row(20) = A3 ? RowOfCards(o.a3) : PaiRow{};
        a.m_KindMask |= KindBit(A3);
    }
    a.row(23) = R ? RowOfCards(o.red) : PaiRow{};
    a.row(19) = B3 ? RowOfCards(o.b3) : PaiRow{};
    if (R == 1 || B3 == 1) a.m_KindMask |= 1;
    if (R == 2 || B3 >= 2) a.m_KindMask |= 2;
    MendThreeRows(a, list, o.b3, row20);
    return a;
}

// The usual case: the table is built with the red five and the mask 3s on the rows of their
// faces, which then move up to rows 23, 19 and 20.
Analysis AnalyzeMovedRows(CardList list, int chuPaiHS, const TrumpSettings& t, const OwnRankCards& o, bool ownThrees) {
    const std::size_t R = o.red.size(), B3 = o.b3.size(), A3 = o.a3.size();
    std::vector<CardValue> work(list.begin(), list.end());
    if (ownThrees) {
        for (int i : o.a3) work[i] = 0;
        for (int i : o.b3) work[i] = 0;
    }
    Analysis a = newchupaidetail(work, chuPaiHS, t);
    if (R == 1) {
        a.row(23) = a.row(5);
        a.row(5) = PaiRow{};
    }
    std::vector<int> row19 = o.b3, row20 = o.a3;
    if (!ownThrees) {
        if (B3 == 1) {
            a.row(19) = a.row(3);
            a.row(3) = PaiRow{};
        }
        if (A3 >= 1) {
            row20 = RowThreeCards(work, chuPaiHS, t);
            a.row(20) = a.row(3);
            a.row(3) = PaiRow{};
        }
    } else {
        if (B3) a.row(19) = RowOfCards(o.b3);
        if (A3) a.row(20) = RowOfCards(o.a3);
        a.m_KindMask |= KindBit(A3) | KindBit(B3);
    }
    MendThreeRows(a, list, row19, row20);
    return a;
}

}  // namespace

Analysis AnalyzePlay(CardList list, int chuPaiHS, const TrumpSettings& t) {
    const OwnRankCards o = FindOwnRankCards(list, t);
    const std::size_t R = o.red.size(), B3 = o.b3.size(), A3 = o.a3.size();
    // A trump-suit 3 outside the masks keeps row 3; the mask 3s then rank on their own rows.
    const bool ownThrees = o.t3 >= 1 && (A3 + B3) >= 1;
    const bool shared = (R >= 1 && o.f5 >= 1) || (A3 >= 1 && B3 >= 1) || R == 2 || B3 >= 2;
    return shared ? AnalyzeSharedRows(list, chuPaiHS, t, o, ownThrees) : AnalyzeMovedRows(list, chuPaiHS, t, o, ownThrees);
}

}  // namespace zorvan::rules
