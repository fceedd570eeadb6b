/*
 * Handles the server's trump-decision packet. First it lays out the face-down bottom stack, takes
 * a snapshot of it before the first counted call, and animates the bottom back if it was away. A
 * packet of kind 4 then hands the turn to call or pass to a position, and any other kind applies a
 * call result. A result records caller, dealer and trump suit, restarts the countdown, moves the
 * speech bubbles and call cards, and may offer this player a counter call. Everything reads and
 * writes the shared round state, the timer flags in c.pump and the main window controls.
 */
#include "round/trump.h"

#include <cmath>

#include "core/client.h"
#include "media/effects.h"
#include "round/bottom.h"
#include "round/calling.h"
#include "round/deal.h"
#include "view/view.h"
#include "rules/card.h"
#include "state/seats.h"

namespace zorvan {
namespace {

// The call card picture: suit 9 the small joker, 10 the big joker, else the face of the suit.
int CallCardPicture(int suit, int face) {
    // Suits 9 and 10 have fixed pictures. Any other suit picks a block of 16 by its BitIndex, and
    // face 2 maps to 15. With BitIndex 1, face 2 gives 31 and face 7 gives 23.
    if (suit == 9) return 16;
    if (suit == 10) return 17;
    return 16 * rules::BitIndex(suit) + (face == 2 ? 15 : face);
}

// The position of a seat mask, -1 when the mask names no seat.
int PositionOf(const Client& c, int byte) {
    // Only the low four bits name a seat, so a byte whose low nibble is zero gives -1.
    int bit = byte & 15;
    return bit == 0 ? -1 : ScreenPosition(c, bit);
}

// Lays out the face-down bottom stack (visibility unchanged) with the card back.
void LayOutBottomStack(Client& c) {
    auto& f = c.main;
    bool full = FullLayout(c);
    double w = f.imgDiPai[0].Width;
    double left0 = full ? SY(c, 402) + SX(c, 48) : SY(c, 390) + SX(c, 22);
    double top = SX(c, 310) - SY(c, 20);
    for (int i = 0; i < 8; ++i) {
        auto& img = f.imgDiPai[i];
        // Each card sits a fraction of a card width right of the last: 3% in the full layout, 2%
        // otherwise. With width 80 in the full layout that is 2.4 per card.
        img.Left = left0 + i * (full ? 0.03 : 0.02) * w;
        img.Top = top;
        SetGif(c, img, rules::kCardBackCode);
        img.ZOrder(0);
    }
}

// The snapshot of the stack in Picture1 and the stack picture in Img_dyn (first decision only).
void SnapshotBottomStack(Client& c) {
    auto& f = c.main;
    double left0 = f.imgDiPai[0].Left, left7 = f.imgDiPai[7].Left;
    // The snapshot spans the first card's left to the last card's right edge. For example, left0
    // 100, left7 117 and width 70 give a width of 87.
    f.Picture1.Width = f.imgDiPai[7].Width + std::abs(left0 - left7);
    f.Picture1.Height = f.imgDiPai[0].Height;
    f.Picture1.painted.clear();
    for (int i = 0; i < 8; ++i) {
        const auto& img = f.imgDiPai[i];
        f.Picture1.painted.push_back({img.picture, img.Left - left0, 0, img.Width, img.Height});
    }
    SetGif(c, f.Img_dyn, 605);
    f.Img_dyn.ZOrder(0);
    f.Img_dyn.Width = f.Picture1.Width;
    f.Img_dyn.Height = f.Picture1.Height;
    f.Img_dyn.Stretch = true;
    // The rounded stack origin is the target that ReturnBottom animates toward.
    c.round.g_BottomStackLeft = std::nearbyint(left0);
    c.round.g_BottomStackTop = std::nearbyint(f.imgDiPai[0].Top);
}

void ShowBottomStack(Client& c) {
    for (int i = 0; i < 8; ++i) {
        c.main.imgDiPai[i].ZOrder(0);
        c.main.imgDiPai[i].Visible = true;
    }
}

// The taker's hand still holds the eight bottom cards: they leave the hand again.
void TakeBottomOutOfHand(Client& c) {
    auto& r = c.round;
    auto& hand = c.seats.player[0].hand;
    // Each bottom value removes at most one matching hand card. The slot picture is hidden and
    // lowered before Remove because index i names the slot only until then.
    for (auto v : r.g_BottomCards) {
        for (int i = 0; i < hand.count; ++i) {
            if (hand.card[static_cast<std::size_t>(i)].value != v) continue;
            auto& img = SlotImage(c, i);
            img.Visible = false;
            img.Top = c.table.g_HandTop;
            hand.Remove(i);
            break;
        }
    }
    r.g_MustBury = false;
    r.g_IAmBurying = false;
    c.pump.g_BuryTimer = false;
    c.main.ImageGaiPai.Visible = false;
    // Every remaining slot goes back to the hand top, lowering any raised card before the
    // redisplay.
    for (int i = 0; i < hand.count; ++i) SlotImage(c, i).Top = c.table.g_HandTop;
    RedisplayHand(c);
}

// Brings the bottom back from the side that took it. False when the table went away meanwhile.
bool ReturnBottom(Client& c) {
    auto& r = c.round;
    auto& f = c.main;
    r.g_BottomAway = false;
    if (EffectsOn(c)) {
        PlayEffect(c, kPlay, false);
        SetEffectVolume(c, 3000);
    }
    // The bottom cards leave the hand only when the player still had to bury.
    if (r.g_MustBury) TakeBottomOutOfHand(c);
    int side = r.g_BottomSide;
    // A side outside 1..3 has nothing to animate, so the stack just appears.
    if (side < 1 || side > 3) {
        ShowBottomStack(c);
        return true;
    }
    // At a scale of 1 or more the Picture1 snapshot moves; below that, the stretched Img_dyn
    // moves.
    ui::Control& mover = c.layout.g_ScaleX >= 1 ? static_cast<ui::Control&>(f.Picture1) : f.Img_dyn;
    const double sx = c.layout.g_ScaleX;
    if (side == 1) mover.Move(90 * sx, r.g_BottomStackTop);
    if (side == 2) mover.Move(r.g_BottomStackLeft, 150 * sx);
    if (side == 3) mover.Move(735 * sx, r.g_BottomStackTop);
    mover.Visible = true;
    mover.ZOrder(0);
    // Runs at most 200 steps of 5 ms each. From side 1 at scale 1, starting at 90 with a target of
    // 400, the mover arrives after 31 steps of 10. Side 3 stops at imgDiPai[0].Left instead of the
    // stored rounded left.
    for (int k = 0; k < 200; ++k) {
        bool arrived = (side == 1 && mover.Left >= r.g_BottomStackLeft) || (side == 2 && mover.Top >= r.g_BottomStackTop) ||
                       (side == 3 && mover.Left <= f.imgDiPai[0].Left);
        if (arrived) {
            mover.Visible = false;
            ShowBottomStack(c);
            return true;
        }
        if (side == 1) mover.Left += 10 * sx;
        if (side == 2) mover.Top += 5 * sx;
        if (side == 3) mover.Left -= 10 * sx;
        // A failed wait means the table went away, and the false return makes HandleTrumpDecision
        // stop.
        if (!WaitMs(c, 5)) return false;
    }
    return true;
}

void PlaceClockAtCaller(Client& c, int p) {
    double left = 0, top = 0;
    ClockSpot(c, p, left, top);
    ShowClockAt(c, left, top);
}

void ShowOwnCallClock(Client& c) {
    double left = 0, top = 0;
    ClockSpot(c, 0, left, top);
    ShowClockAt(c, left, top);
}

void OfferCallFrame(Client& c) {
    auto& f = c.main;
    // A standing call shows Imgfanzhu; otherwise imgBaopaiKuang is shown.
    ui::Image& frame = c.round.g_CallStanding ? f.Imgfanzhu : f.imgBaopaiKuang;
    frame.ZOrder(0);
    frame.Visible = true;
}

void CallTurn(Client& c, const Packet& p) {
    auto& r = c.round;
    auto& f = c.main;
    // All play, bury and call timers are switched off before exactly one countdown is armed below.
    r.g_PlayEnabled = false;
    c.pump.g_BuryTimer = false;
    r.g_PlayLocked = false;
    r.g_MyTurn = false;
    c.pump.g_CounterTimer = false;
    c.pump.g_CounterPassTimer = false;
    c.pump.g_CallTimer = false;
    c.pump.g_SecondTicks = 0;
    // Byte 12 is the trump suit, byte 14 the caller's seat mask and byte 9 the seat whose turn it
    // is.
    r.trump.g_zhuhuase = U8(p, 12);
    int caller = PositionOf(c, U8(p, 14));
    if (caller >= 0) r.frmMingXi->lbMingXi[5].Caption = PositionName(c, caller);
    int pos = ScreenPosition(c, U8(p, 9) & 15);
    c.pump.g_Countdown = static_cast<std::int16_t>(AwaySeconds(c, 10));
    // On this player's own turn the call frame, the pass button and the call choices appear and
    // the pass countdown runs. For another position, only the clock moves there.
    if (pos == 0) {
        r.g_CallAnswered = false;
        OfferCallFrame(c);
        f.ImageGuo.ZOrder(0);
        f.ImageGuo.Visible = true;
        jiaopai(c, c.seats.player[0].hand.count);
        r.g_MayCall = true;
        c.pump.g_CounterPassTimer = true;
        f.ImageGuo.Enabled = true;
        ShowOwnCallClock(c);
    } else {
        c.pump.g_CounterTimer = true;
        PlaceClockAtCaller(c, pos);
    }
}

void ShowCallCards(Client& c, const Packet& p, int caller) {
    auto& f = c.main;
    auto& r = c.round;
    int kind = U8(p, 8);
    int suit = U8(p, 12);
    const double sx = c.layout.g_ScaleX;
    // Kind 1 shows one card of byte 9's face. Kinds 2 and 9 show two cards of g_ZhuPaiMian's face,
    // 10 units apart. With a negative caller the pictures are set but not shown.
    if (kind == 1) {
        SetGif(c, f.imgXianShiDiPai[0], CallCardPicture(suit, U8(p, 9)));
        if (caller < 0) return;
        const double at[4][2] = {{100, 550}, {235, 300}, {595, 150}, {750, 300}};
        f.imgXianShiDiPai[0].Move(at[caller][0] * sx, at[caller][1] * sx);
        f.imgXianShiDiPai[0].Visible = true;
        f.imgXianShiDiPai[0].ZOrder(0);
    } else if (kind == 2 || kind == 9) {
        int picture = CallCardPicture(suit, r.trump.g_ZhuPaiMian);
        SetGif(c, f.imgXianShiDiPai[0], picture);
        SetGif(c, f.imgXianShiDiPai[1], picture);
        if (caller < 0) return;
        const double suitAt[4][2] = {{100, 550}, {225, 300}, {590, 150}, {750, 300}};
        const double jokerAt[4][2] = {{110, 550}, {225, 300}, {590, 150}, {750, 300}};
        // The joker table differs only at position 0, at 110 instead of 100.
        const auto& at = (suit == 9 || suit == 10) ? jokerAt[caller] : suitAt[caller];
        f.imgXianShiDiPai[0].Move(at[0] * sx, at[1] * sx);
        f.imgXianShiDiPai[1].Move((at[0] + 10) * sx, at[1] * sx);
        for (int i = 0; i < 2; ++i) {
            f.imgXianShiDiPai[i].Visible = true;
            f.imgXianShiDiPai[i].ZOrder(0);
        }
    }
}

void CallResult(Client& c, const Packet& p) {
    auto& r = c.round;
    auto& f = c.main;
    const int kind = U8(p, 8);
    // Record the caller and the dealer and move the dealer marker.
    int caller = PositionOf(c, U8(p, 14));
    r.g_CallerSeat = static_cast<std::int16_t>(U8(p, 14) & 15);
    r.g_DealerSeat = static_cast<std::int16_t>(U8(p, 13) & 15);
    r.g_CallerPos = static_cast<std::int16_t>(caller);
    PlaceDealerMarker(c, r.g_DealerSeat);
    // Clear the call options and bubbles and restart the call countdown.
    ClearCallOptions(c);
    for (int i = 0; i < 3; ++i) f.Speak[i].Visible = false;
    f.Img_fan.Visible = false;
    f.imgXianShiDiPai[0].Visible = false;
    f.imgXianShiDiPai[1].Visible = false;
    c.pump.g_ReadyTimer = false;
    c.pump.g_ReadyTicks = 0;
    // The ready countdown stops and the call countdown restarts at AwaySeconds(c, 10).
    c.pump.g_Countdown = static_cast<std::int16_t>(AwaySeconds(c, 10));
    c.pump.g_CallTimer = true;
    c.pump.g_SecondTicks = 0;
    if (TishiVisible(c)) HideTishi(c);
    // Read the called face and trump suit; add 20 to the defenders when the bottom set trump.
    r.g_CallFace = U8(p, 9);
    r.trump.g_zhuhuase = U8(p, 12);
    r.trump.g_TrumpThreeMaskA = U8(p, 16);
    r.trump.g_TrumpThreeMaskB = U8(p, 17);
    auto& mx = r.frmMingXi->lbMingXi;
    // A nonzero byte 18 adds 20 to the defenders' points, shown in the details window, in lblDeFen
    // and with a message.
    if (U8(p, 18) != 0) {
        r.g_DefenderPoints += 20;
        mx[2].Caption = std::to_string(r.g_DefenderPoints);
        f.lblDeFen.Caption = std::to_string(r.g_DefenderPoints);
        mx[6].Caption = "无人报主 底牌定主 闲家加20分！";
        mx[6].Visible = true;
    } else {
        mx[6].Visible = false;
    }
    // Joker suits force the call face to 15 or 16, and kind 9 then counts as strength 2.
    if (r.trump.g_zhuhuase == 9) r.g_CallFace = 15;
    if (r.trump.g_zhuhuase == 10) r.g_CallFace = 16;
    r.g_CallStrength = static_cast<std::int16_t>(kind == 9 ? 2 : kind);
    // 9. Tips.
    const int stage = U8(p, 10);
    if (stage == 1 || stage == 2) {
        if (U8(p, 15) == 9 && stage == 2) {
            if (MainWindowNormal(c)) ShowTishi(c, "无人叫主,默认底牌中第一张花色", "");
        } else if (caller == 0) {
            if (MainWindowNormal(c)) ShowTishi(c, "请等待其他玩家反牌……", "");
            r.g_MayCall = false;
        }
    }
    // 10. Speech bubble and the counter graphic.
    if (caller > 0) {
        const double full[4][2] = {{0, 0}, {50, 275}, {400, 150}, {850, 300}};
        const double small[4][2] = {{0, 0}, {35, 300}, {375, 125}, {850, 275}};
        const auto& at = FullLayout(c) ? full[caller] : small[caller];
        auto& bubble = f.Speak[caller - 1];
        bubble.Move(SX(c, at[0]), SY(c, at[1]));
        bubble.Visible = true;
        bubble.ZOrder(0);
    }
    // g_CallCount was already incremented for kinds 1, 2 and 9, so this needs a standing call and
    // at least two counted calls.
    if (r.g_CallStanding && r.g_CallCount >= 2) {
        SetGif(c, f.Img_fan, 601);
        f.Img_fan.ZOrder(0);
        f.Img_fan.Visible = true;
    }
    // Show the cards the caller laid down.
    ShowCallCards(c, p, caller);
    // 12. Counter offer.
    if (kind != 9 && U8(p, 15) != 9 && stage != 3 && caller > 0) {
        r.g_CallAnswered = false;
        r.g_MayCall = true;
        r.g_CounterOffer = true;
        if (TishiVisible(c)) HideTishi(c);
        ShowOwnCallClock(c);
        if (!r.g_CallingClosed) {
            f.ImageGuo.Visible = true;
            f.ImageGuo.Enabled = true;
            f.ImageGuo.ZOrder(0);
            OfferCallFrame(c);
            jiaopai(c, c.seats.player[0].hand.count);
        }
    }
    // Show the call count and the caller's position in the details.
    mx[3].Caption = std::to_string(U8(p, 26));
    if (caller >= 0) mx[5].Caption = PositionName(c, caller);
}

}  // namespace

void HandleTrumpDecision(Client& c, const Packet& p) {
    auto& r = c.round;
    auto& f = c.main;
    // Common part.
    f.Bank.ZOrder(0);
    for (int i = 0; i < 3; ++i) f.Speak[i].Visible = false;
    f.Img_fan.Visible = false;
    if (TishiVisible(c)) r.frmTishi->Hide();
    LayOutBottomStack(c);
    // The snapshot is taken only before the first counted call, since the count rises below.
    if (r.g_CallCount == 0) SnapshotBottomStack(c);
    // When the animation reports the table gone, the packet is dropped.
    if (r.g_BottomAway && !ReturnBottom(c)) return;
    const int kind = U8(p, 8);
    if (kind == 1 || kind == 2 || kind == 9) {
        ++r.g_CallCount;
        r.g_CallStanding = true;
        int caller = PositionOf(c, U8(p, 14));
        if (caller >= 0) r.frmMingXi->lbMingXi[5].Caption = PositionName(c, caller);
    }
    // Kind 4 opens a call turn; every other kind is handled as a call result.
    if (kind == 4) {
        CallTurn(c, p);
    } else {
        CallResult(c, p);
    }
}

}  // namespace zorvan
