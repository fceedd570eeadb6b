#include "round/trick.h"

#include <algorithm>

#include "core/client.h"
#include "media/images.h"
#include "protocol/round.h"
#include "media/effects.h"
#include "round/calling.h"
#include "round/effect.h"
#include "round/trick_table.h"
#include "view/view.h"
#include "rules/card.h"
#include "rules/hand.h"
#include "state/seats.h"
#include "text/gbk.h"

namespace zorvan {
namespace {

// How long a finished trick stays on the table before the next one clears it.
constexpr int kTrickPauseMs = 1000;

double CardStep(const Client& c) { return rules::CardStep(FullLayout(c)); }

// A card of a play: its face, then its suit.
rules::CardValue PlayedCard(const Packet& p, std::size_t at) { return rules::MakeCard(U8(p, at + 1), U8(p, at)); }

// The groups of a throw: singles, pairs and runs of pairs. A lead's groups also give the lead's
// structure (its singles and the lengths of its runs) to the hints.
void DecodeGroups(RoundState& r, const Packet& p, int n, bool lead, std::vector<rules::CardValue>& out) {
    auto card = [&](std::size_t at) { return PlayedCard(p, at); };
    std::size_t at = PlayFields::kCards;
    while (static_cast<int>(out.size()) < n && at < kPacketSize) {
        int type = U8(p, at);
        if (type == CardGroup::kSingle && at + 3 < kPacketSize) {
            out.push_back(card(at + 1));
            if (lead) ++r.g_LeadSingles;
            at += 4;
        } else if (type == CardGroup::kPair && at + 5 < kPacketSize) {
            out.push_back(card(at + 1));
            out.push_back(card(at + 3));
            at += 6;
        } else if (type == CardGroup::kRun && at + 1 < kPacketSize) {
            int l = U8(p, at + 1);
            if (at + 4 * static_cast<std::size_t>(l) + 3 > kPacketSize) break;
            for (int k = 0; k < 2 * l; ++k) out.push_back(card(at + 2 + 2 * static_cast<std::size_t>(k)));
            if (lead && r.g_LeadRuns < 12) r.g_LeadRunLengths[static_cast<std::size_t>(r.g_LeadRuns)] = static_cast<std::int16_t>(l);
            if (lead) ++r.g_LeadRuns;
            at += 4 * static_cast<std::size_t>(l) + 3;
        } else {
            break;  // an unknown group cannot be stepped over: the rest is not decoded
        }
    }
}

// The cards of a play: a plain list, or the groups of a throw.
std::vector<rules::CardValue> DecodeCards(RoundState& r, const Packet& p, bool lead, bool grouped) {
    std::vector<rules::CardValue> out;
    const int n = U8(p, PlayFields::kCount);
    if (!grouped) {
        for (std::size_t j = 0; static_cast<int>(j) < n; ++j) {
            const std::size_t at = PlayFields::kCards + PlayFields::kCardWidth * j;
            if (at + 1 >= kPacketSize) break;
            out.push_back(PlayedCard(p, at));
        }
        return out;
    }
    DecodeGroups(r, p, n, lead, out);
    if (static_cast<int>(out.size()) > n) out.resize(static_cast<std::size_t>(n));
    return out;
}

bool IsPointFace(int face) { return face == 5 || face == 10 || face == 13; }

// The turn clock at the position that plays next, in front when it is the player's own.
void PlaceTurnClock(Client& c, int p) {
    PlaceClock(c, p);
    if (p == 0) {
        c.main.Time_Img.ZOrder(0);
        c.main.Number.ZOrder(0);
    }
}

struct Spot {
    double x, y;
};

// The play spot of another position for a play of n cards, stored in its record rounded to
// whole pixels; returned as the layout gives it.
Spot PlaceOpponentSpot(Client& c, int s, int n) {
    auto& rec = c.seats.player[static_cast<std::size_t>(s)];
    double x = rec.anchorX, y = rec.anchorY;
    if (s == 1) x = SX(c, n <= 5 ? 300 : n <= 9 ? 320 : 390), y = SY(c, 310);
    if (s == 2) x = SX(c, 500);
    if (s == 3) x = SX(c, n <= 5 ? 700 : n <= 9 ? 680 : 750), y = SY(c, 310);
    rec.anchorX = Round16(x);
    rec.anchorY = Round16(y);
    return {x, y};
}

// Shows cards in a row at position s's spot on the given pictures; false when a picture index
// is out of range (the caller stops).
bool ShowRow(Client& c, int s, const std::vector<int>& pics, const std::vector<rules::CardValue>& cards) {
    auto& rec = c.seats.player[static_cast<std::size_t>(s)];
    auto& arr = CardArray(c, s);
    const int n = static_cast<int>(cards.size());
    for (int k = 0; k < n && k < static_cast<int>(pics.size()); ++k) {
        int m = pics[static_cast<std::size_t>(k)];
        if (m < 0 || m > 25 || !arr.exists(m)) return false;
        ShowCardPicture(c, s, m, rules::PictureCode(cards[static_cast<std::size_t>(k)]));
        auto& img = arr[m];
        img.Left = rec.anchorX - (0.11 * n + 0.39) * SX(c, 90) + k * CardStep(c) * arr[0].Width;
        img.Top = s == 2 ? rec.anchorY + SX(c, 20) : rec.anchorY;
        img.Visible = true;
        img.ZOrder(0);
    }
    return true;
}

// The pictures of another position's next n cards: those after the cards it has played.
std::vector<int> OpponentPics(Client& c, int s, int n) {
    std::vector<int> out;
    const auto& rec = c.seats.player[static_cast<std::size_t>(s)];
    const int b = c.round.g_OppPlayedCount[static_cast<std::size_t>(s - 1)];
    for (int k = b; k < b + n && k < rules::kHandSlots; ++k) out.push_back(k > 25 ? 99 : rec.hand.card[static_cast<std::size_t>(k)].imgIndex);
    return out;
}

// The round's record of every card played, per position.
void AppendPlayed(RoundState& r, int s, const std::vector<rules::CardValue>& cards) {
    for (auto v : cards) {
        int k = TableCount(r.g_PlayedPm, s);
        if (k >= 27) break;
        TableEntry(r.g_PlayedPm, s, k) = rules::pm(v);
        TableEntry(r.g_PlayedHs, s, k) = rules::hs(v);
        TableCount(r.g_PlayedPm, s) = TableCount(r.g_PlayedHs, s) = k + 1;
    }
}

// Another position played n cards: its hand shrinks (an empty hand ends the round's turns
// early), the next of its pictures follow, and its face-down fan shows what is left.
void TakeFromOpponentHand(Client& c, int s, int n) {
    auto& r = c.round;
    auto& rec = c.seats.player[static_cast<std::size_t>(s)];
    rec.hand.count = static_cast<std::int16_t>(std::max(0, rec.hand.count - n));
    if (rec.hand.count == 0) r.g_HandRunOut = true;
    auto& played = r.g_OppPlayedCount[static_cast<std::size_t>(s - 1)];
    played = static_cast<std::int16_t>(played + n);
    ShowFan(c, s);
}

// The banner of a run of pairs (拖拉机) where it stands.
void ShowRunBanner(Client& c) {
    auto& f = c.main;
    if (!SetGif(c, f.Img_fan, 604)) return;
    f.Img_fan.Stretch = true;
    f.Img_fan.ZOrder(0);
    f.Img_fan.Visible = true;
}

// ----- A failed throw: the attempt is shown, then replaced by the forced play.

// The attempted throw at the thrower's spot while the notice says who failed; afterwards the
// attempt leaves the table and the round's record again. False when the table went away.
bool ShowFailedAttempt(Client& c, int s, const std::vector<rules::CardValue>& attempt, const std::vector<int>& pics) {
    auto& r = c.round;
    const int before = TableCount(r.g_PlayedPm, s);
    AppendPlayed(r, s, attempt);
    if (s != 0) PlaceOpponentSpot(c, s, static_cast<int>(attempt.size()));
    if (!ShowRow(c, s, pics, attempt)) return false;
    if (MainWindowNormal(c)) {
        std::string who = s == 0 ? "您" : text::LeftChars(PositionName(c, s), 8);
        ShowTishi(c, who + "甩牌失败！", "自动出小!");
    }
    if (!WaitMs(c, 2000)) return false;
    HideTishi(c);
    if (s != 0)
        for (int m : pics)
            if (CardArray(c, s).exists(m)) CardArray(c, s)[m].Visible = false;
    TableCount(r.g_PlayedPm, s) = TableCount(r.g_PlayedHs, s) = before;
    return true;
}

// The forced play becomes the lead of the trick; returns its cards (at most the n thrown).
std::vector<rules::CardValue> RecordForcedLead(Client& c, const Packet& p, int n) {
    auto& r = c.round;
    using F = FailedThrowFields;
    const int forced = std::min<int>(U8(p, F::kForcedCount), n);
    r.lead.formerNum = static_cast<std::int16_t>(forced);
    r.lead.formerType = U8(p, F::kForcedType);
    const int suit = U8(p, F::kForcedSuit);
    r.lead.formerHS = suit > 8 ? r.trump.g_zhuhuase : static_cast<std::int16_t>(suit);
    r.lead.formerZhu = U8(p, F::kForcedTrump) == 1;
    std::vector<rules::CardValue> cards;
    for (int k = 0; k < forced; ++k) cards.push_back(PlayedCard(p, F::ForcedCard(static_cast<std::size_t>(k))));
    return cards;
}

// The cards of the failed throw that were not played go back into the own hand on their own
// pictures (hidden until the hand is laid out again).
void ReturnThrownCards(Client& c, const Packet& p, const std::vector<int>& pics, int n, int forced) {
    auto& hand = c.seats.player[0].hand;
    auto& f = c.main;
    for (int k = 0; k < n - forced; ++k) {
        const std::size_t at = FailedThrowFields::Returned(U8(p, FailedThrowFields::kForcedCount), static_cast<std::size_t>(k));
        if (at + 3 >= kPacketSize || hand.count >= rules::kHandSlots) break;
        if (static_cast<std::size_t>(forced + k) >= pics.size()) break;
        // The one whole card value sent highest byte first.
        auto v = static_cast<rules::CardValue>(U32BE(p, at));
        int m = pics[static_cast<std::size_t>(forced + k)];
        hand.card[static_cast<std::size_t>(hand.count)] = {v, static_cast<std::int16_t>(m)};
        ShowCardPicture(c, 0, m, rules::PictureCode(v));
        f.cardImage0[m].Top = c.table.g_HandTop;
        f.cardImage0[m].Enabled = true;
        f.cardImage0[m].Visible = false;
        ++hand.count;
    }
    for (int i = 0; i < hand.count; ++i) {
        auto& img = SlotImage(c, i);
        img.Top = c.table.g_HandTop;
        img.Left = i * rules::kCardStep * f.cardImage0[0].Width + 250;
        img.Visible = false;
        img.ZOrder(0);
    }
    RedisplayHand(c);
    c.round.g_MySelPics.clear();
}

// ----- A play shown at the seat that made it.

// The first play of a trick is the lead the others must follow; its group structure starts empty.
void RecordLead(RoundState& r, const Packet& p, int n) {
    r.lead.formerNum = static_cast<std::int16_t>(n);
    r.lead.formerType = U8(p, PlayFields::kType);
    r.lead.formerHS = U8(p, PlayFields::kSuit);
    r.lead.formerKind = U8(p, PlayFields::kKind);
    r.lead.formerZhu = U8(p, PlayFields::kTrump) == 1;
    r.g_LeadSingles = r.g_LeadRuns = 0;
    r.g_LeadRunLengths.fill(0);
}

// The defenders took the trick: its point cards join the row of points won and their points
// are added to the defenders' total.
void CollectPointCards(Client& c, int c0) {
    auto& r = c.round;
    auto& f = c.main;
    for (int q = 0; q < 4; ++q)
        for (int k = c0; k < TableCount(r.g_PlayedPm, q); ++k) {
            int face = TableEntry(r.g_PlayedPm, q, k);
            if (IsPointFace(face) && r.g_PointCardCount <= 23) {
                auto& img = f.imgDeFen[r.g_PointCardCount];
                SetGif(c, img, 16 * rules::BitIndex(TableEntry(r.g_PlayedHs, q, k)) + face);
                img.Visible = true;
                img.ZOrder(0);
                ++r.g_PointCardCount;
            }
            // From eight point cards on the row reaches the multiplier: it stays in front.
            if (r.g_PointCardCount >= 8 && c.seats.g_WealthMultiplier != 0) {
                f.Imgwealth.ZOrder(0);
                f.lbwealth.ZOrder(0);
            }
            if (face == 5) r.g_DefenderPoints = static_cast<std::int16_t>(r.g_DefenderPoints + 5);
            if (face == 10 || face == 13) r.g_DefenderPoints = static_cast<std::int16_t>(r.g_DefenderPoints + 10);
        }
    f.lblDeFen.Caption = std::to_string(r.g_DefenderPoints);
    if (r.frmMingXi->lbMingXi.exists(2)) r.frmMingXi->lbMingXi[2].Caption = std::to_string(r.g_DefenderPoints);
}

// Another position's play of n cards at its spot, on the pictures after those it has played;
// false when a card would go past its 26th picture (the play then stops where it is).
bool ShowOpponentPlay(Client& c, int s, int n) {
    auto& r = c.round;
    auto& rec = c.seats.player[static_cast<std::size_t>(s)];
    const double w90 = SX(c, 90);
    TableCount(r.g_TrickHist0, s) = TableCount(r.g_TablePics, s) = n;
    const auto [x, y] = PlaceOpponentSpot(c, s, n);
    auto& arr = CardArray(c, s);
    const int b = r.g_OppPlayedCount[static_cast<std::size_t>(s - 1)];
    for (int k = b; k < b + n; ++k) {
        int j = k - b;
        if (k > 25) return false;
        auto v = rules::MakeCard(TableEntry(r.g_PlayedHs, s, k), TableEntry(r.g_PlayedPm, s, k));
        int m = rec.hand.card[static_cast<std::size_t>(k)].imgIndex;
        ShowCardPicture(c, s, m, rules::PictureCode(v));
        auto& img = arr[m];
        img.Left = x - (0.11 * n + 0.39) * w90 + j * CardStep(c) * arr[0].Width;
        img.Top = s == 2 ? y + SX(c, 20) : y;
        img.Width = w90;
        img.Height = SY(c, 120);
        img.Stretch = true;
        img.Visible = true;
        img.ZOrder(0);
        TableEntry(r.g_TablePics, s, j) = m;
        TableEntry(r.g_TrickHist0, s, j) = m;
    }
    TakeFromOpponentHand(c, s, n);
    return true;
}

// An own play the client did not send (the server played for a player who ran out of time):
// its cards are taken out of the hand, matched by face and suit, and their pictures used.
void TakeServedPlay(Client& c, int c0, int n) {
    auto& r = c.round;
    auto& hand = c.seats.player[0].hand;
    r.g_MySelPics.clear();
    for (int i = 0; i < n && c0 + i < 27; ++i) {
        const int face = TableEntry(r.g_PlayedPm, 0, c0 + i), suit = TableEntry(r.g_PlayedHs, 0, c0 + i);
        for (int s = 0; s < hand.count; ++s) {
            auto v = hand.card[static_cast<std::size_t>(s)].value;
            if (rules::pm(v) != face || rules::hs(v) != suit) continue;
            r.g_MySelPics.push_back(hand.card[static_cast<std::size_t>(s)].imgIndex);
            hand.Remove(s);
            break;
        }
    }
    for (int i = 0; i < hand.count; ++i) SlotImage(c, i).Top = c.table.g_HandTop;
    RedisplayHand(c);
}

// The own play of n cards (from c0 in the round's record) at the own spot, on the pictures
// the play was sent with.
void ShowOwnPlay(Client& c, int c0, int n) {
    auto& r = c.round;
    auto& f = c.main;
    const auto& rec = c.seats.player[0];
    if (static_cast<int>(r.g_MySelPics.size()) < n) TakeServedPlay(c, c0, n);
    const int num = std::min<int>(r.lead.formerNum, static_cast<int>(r.g_MySelPics.size()));
    const double cw = f.cardImage0[0].Width;
    for (int i = 0; i < n && i < num; ++i) {
        int k = c0 + i;
        if (k >= 27) break;
        int m = r.g_MySelPics[static_cast<std::size_t>(i)];
        auto v = rules::MakeCard(TableEntry(r.g_PlayedHs, 0, k), TableEntry(r.g_PlayedPm, 0, k));
        ShowCardPicture(c, 0, m, rules::PictureCode(v));
        auto& img = f.cardImage0[m];
        img.Top = rec.anchorY;
        img.Left = rec.anchorX - (0.11 * num + 0.39) * SX(c, 90) + i * CardStep(c) * cw;
        TableEntry(r.g_TrickHist0, 0, i) = m;
    }
    for (int i = 0; i < n && i < num; ++i) {
        auto& img = f.cardImage0[r.g_MySelPics[static_cast<std::size_t>(i)]];
        img.Visible = true;
        img.ZOrder(0);
    }
    TableCount(r.g_TablePics, 0) = TableCount(r.g_TrickHist0, 0) = n;
    r.g_MySelPics.clear();  // used up: a later play the server makes for the player finds its own
}

// The words 双扣 in large letters over the table, in place of the turn clock.
void ShowDoubleBanner(Client& c) {
    auto& f = c.main;
    f.Img_fan.Move(SX(c, 341), SY(c, 324));
    HideClock(c);
    SetGif(c, f.Img_fan, 602);
    f.Img_fan.ZOrder(0);
    f.Img_fan.Visible = true;
}

// ----- The play message as a whole.

// Whatever the earlier phases left on the table goes, and nobody may act until the message
// says whose turn it is.
void ClearEarlierPhases(Client& c) {
    auto& r = c.round;
    auto& f = c.main;
    HideTishi(c);
    if (r.trump.g_zhuhuase >= 9) r.trump.g_zhuhuase = 0;
    f.imgBaopaiKuang.Visible = f.ImageGuo.Visible = f.Imgfanzhu.Visible = f.Img_fan.Visible = false;
    ClearCallOptions(c);
    for (int i = 0; i < 8; ++i) f.imgDiPai[i].Visible = false;
    HideClock(c);
    c.pump.g_CounterTimer = c.pump.g_CounterPassTimer = c.pump.g_BuryTimer = false;
    r.g_SelectEnabled = r.g_MyTurn = r.g_PlayEnabled = false;
    r.g_PlayLocked = true;
    r.g_ChuPaiQuan = false;
}

// The clock moves to the position that plays next; the own turn allows selecting and sorting.
void AnnounceNextPlayer(Client& c, int next) {
    auto& r = c.round;
    auto& f = c.main;
    if (next == 0) r.g_SortAllowed = true;
    PlaceTurnClock(c, next);
    if (next == 0) {
        r.g_MyTurn = r.g_SelectEnabled = true;
    } else {
        // Buttons of an earlier turn the player let pass are not left on the table.
        for (int i = 0; i < 2; ++i) f.Operation[i].Visible = f.Operation[i].Enabled = false;
    }
}

// The red five was captured: a heart with the words growing and shrinking, three times, in
// front of the table. The 100 ms wait lets its frames decode before it shows. False when the
// table went away.
bool ShowRedFiveCaptured(Client& c) {
    auto& bomb = c.main.bombPlayer;
    bomb.SetVisible(false);
    bomb.Width = 200 * c.layout.g_ScaleX;
    bomb.Height = 200 * c.layout.g_ScaleY;
    bomb.Top = 270 * c.layout.g_ScaleY;
    bomb.Left = 400 * c.layout.g_ScaleX;
    LoadAnimatedGifResource(c, 606, bomb);
    bomb.loops(3);
    bomb.ZOrder(0);
    if (!WaitMs(c, 100)) return false;
    bomb.SetVisible(true);
    return true;
}

// The own seat plays next: a finished trick is seen for a second and cleared, and unless the
// round is over the play and hint buttons come up. False when the table went away.
bool OfferOwnTurn(Client& c, const Packet& p) {
    auto& r = c.round;
    auto& f = c.main;
    if (r.g_TrickPlays >= 4) {
        if (!WaitMs(c, kTrickPauseMs)) return false;
        ClearTable(c);
    }
    if (U8(p, PlayFields::kStep) >= PlayFields::kLastTrick) return true;
    for (int i = 0; i < 2; ++i) {
        f.Operation[i].Visible = f.Operation[i].Enabled = true;
        f.Operation[i].ZOrder(0);
    }
    r.g_PlayEnabled = true;
    r.g_PlayLocked = false;
    return true;
}

}  // namespace

void DaPaiFail(Client& c, const Packet& p) {
    auto& r = c.round;
    const int s = ScreenPosition(c, U8(p, PlayFields::kPlayer) & 15);
    if (s < 0 || s > 3) return;
    RoundEffect(c, kPlay);
    RoundState scratch;  // the attempt's groups are not the lead's structure
    const auto attempt = DecodeCards(scratch, p, false, U8(p, PlayFields::kType) == PlayFields::kThrowType);
    const int n = static_cast<int>(attempt.size());
    const std::vector<int> pics = s == 0 ? r.g_MySelPics : OpponentPics(c, s, n);
    if (!ShowFailedAttempt(c, s, attempt, pics)) return;
    const auto cards = RecordForcedLead(c, p, n);
    const int forced = static_cast<int>(cards.size());
    AppendPlayed(r, s, cards);
    std::vector<int> forcedPics(pics.begin(), pics.begin() + std::min<std::size_t>(pics.size(), cards.size()));
    if (s != 0) PlaceOpponentSpot(c, s, forced);
    if (!ShowRow(c, s, forcedPics, cards)) return;
    for (int k = 0; k < static_cast<int>(forcedPics.size()); ++k) {
        TableEntry(r.g_TablePics, s, k) = forcedPics[static_cast<std::size_t>(k)];
        TableEntry(r.g_TrickHist0, s, k) = forcedPics[static_cast<std::size_t>(k)];
    }
    TableCount(r.g_TablePics, s) = TableCount(r.g_TrickHist0, s) = forced;
    if (s != 0) TakeFromOpponentHand(c, s, forced);
    else ReturnThrownCards(c, p, pics, n, forced);
    if (U8(p, FailedThrowFields::kForcedType) == PlayFields::kRunType) ShowRunBanner(c);
}

void DaPai(Client& c, const Packet& p) {
    auto& r = c.round;
    using F = PlayFields;
    const int s = ScreenPosition(c, U8(p, F::kPlayer) & 15);
    if (s < 0 || s > 3) return;
    const int n = U8(p, F::kCount);
    const int c0 = TableCount(r.g_PlayedPm, s);
    if (U8(p, F::kKillsBottom) != 0) HideClock(c);
    const bool lead = r.g_TrickMsgCount == 2;
    if (lead) RecordLead(r, p, n);
    if (r.lead.formerHS >= 9) r.lead.formerHS = r.trump.g_zhuhuase;
    if (U8(p, F::kStep) == F::kFailedThrow) {
        DaPaiFail(c, p);
        return;
    }
    RoundEffect(c, kPlay);
    AppendPlayed(r, s, DecodeCards(r, p, lead, U8(p, F::kType) == F::kThrowType && U8(p, F::kSuit) != F::kMixedSuit));
    if (U8(p, F::kDefendersScore) != 0) CollectPointCards(c, c0);
    if (s != 0) {
        if (!ShowOpponentPlay(c, s, n)) return;
    } else {
        ShowOwnPlay(c, c0, n);
    }
    if (U8(p, F::kType) == F::kRunType && lead) ShowRunBanner(c);
    if (s != 0 && U8(p, F::kKillsBottom) != 0) ShowDoubleBanner(c);
}

void HandlePlay(Client& c, const Packet& p) {
    auto& r = c.round;
    ClearEarlierPhases(c);
    using F = PlayFields;
    if (U8(p, F::kStep) == F::kNewTrick) {
        r.g_ChuPaiQuan = true;
        r.g_TrickMsgCount = 0;
    }
    ++r.g_TrickMsgCount;
    AnnounceNextPlayer(c, ScreenPosition(c, U8(p, F::kNext) & 15));
    HideEntries(c, r.g_TrickHist2, 33);
    HideEntries(c, r.g_TrickHist1, 33);
    if (r.g_TrickPlays == 4) {
        // The next player led at once (a bot): the finished trick stays its second first.
        const std::int64_t shown = r.trickCompletedAt >= 0 ? c.os.loop.nowMs() - r.trickCompletedAt : kTrickPauseMs;
        if (shown < kTrickPauseMs && !WaitMs(c, static_cast<int>(kTrickPauseMs - shown))) return;
        ClearTable(c);
    }
    if (U8(p, F::kRedFive) == F::kRedFiveLost && !ShowRedFiveCaptured(c)) return;
    if (U8(p, F::kCount) != 0) {
        DaPai(c, p);
        ++r.g_TrickPlays;
        if (r.g_TrickPlays == 4) r.trickCompletedAt = c.os.loop.nowMs();
    }
    if ((U8(p, F::kNext) & 15) == OwnSeatBit(c) && !OfferOwnTurn(c, p)) return;
    const int seconds = U8(p, F::kTurnSeconds);
    c.pump.g_Countdown = static_cast<std::int16_t>(AwaySeconds(c, seconds < 2 ? c.login.g_ShortTurnTime : seconds));
    c.pump.g_PlayTimer = true;
    c.pump.g_PlayTicks = 0;
    if (U8(p, F::kStep) == F::kLastTrick) return;
    ShowClockAt(c, c.main.Time_Img.Left, c.main.Time_Img.Top);
}

}  // namespace zorvan
