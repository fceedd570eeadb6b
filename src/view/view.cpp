/*
 * Converts table pixels into window positions with the layout factors, and places and fills the
 * notice window, the countdown clock and the own hand's card pictures. The hand's path runs in a
 * fixed order. The sorts hide the slots, reorder c.seats.player[0].hand through the rules sorts
 * and reload each picture. ArrangeHandPictures then sets each slot's Left from rules::ArrangeHand,
 * and FitHandRow pulls the row into the span from SX(100) to SX(628). SlotImage maps a hand slot
 * to the cardImage0 element its card names by imgIndex, so pictures follow their cards through a
 * sort.
 */
#include "view/view.h"

#include <algorithm>
#include <vector>

#include "core/client.h"
#include "core/lobby.h"
#include "media/images.h"
#include "rules/hand.h"

namespace zorvan {
namespace {
int ToTwips(double v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

double SX(const Client& c, double px) { return px * c.layout.g_ScaleX; }
double SY(const Client& c, double px) { return px * c.layout.g_ScaleY; }
// Only g_ScaleX is tested, and only exact equality counts, so a factor of 0.999 already means the
// reduced layout.
bool FullLayout(const Client& c) { return c.layout.g_ScaleX == 1.0; }

// Only a return value of exactly 1 from LoadGifResource counts as success.
bool SetGif(Client& c, ui::Image& img, int id) { return LoadGifResource(c, id, "GIF", img) == 1; }

bool MainWindowNormal(const Client& c) { return c.main.windowState == ui::WindowState::Normal; }

void ShowTishi(Client& c, const std::string& line0, const std::string& line1) {
    // frmTishi is dereferenced without a check, so it must exist before this is called; frmExit,
    // by contrast, is checked.
    auto& t = *c.round.frmTishi;
    t.lbTishi[0].Caption = line0;
    t.lbTishi[1].Caption = line1;
    // Centred horizontally on the main window; top at (0.8 x its height - own height) / 2.
    t.Left = c.main.Left + (c.main.Width - t.Width) / 2;
    // For example, a main window 600 high and a notice 100 high give a top of (480 - 100) / 2 =
    // 190 below the main window's top.
    t.Top = c.main.Top + static_cast<int>((0.8 * c.main.Height - t.Height) / 2);
    t.Topmost = true;
    t.Show();
    // The revision goes up on every show, even when both lines are unchanged.
    ++t.revision;
}

void HideTishi(Client& c) {
    auto& t = *c.round.frmTishi;
    t.lbTishi[0].Caption.clear();
    t.lbTishi[1].Caption.clear();
    t.Hide();
}

void UnloadExitConfirm(Client& c) {
    if (c.leave.frmExit) c.leave.frmExit->Hide();
}

bool TishiVisible(const Client& c) { return c.round.frmTishi->Visible; }

void SizeClockNumber(Client& c) {
    auto& t = c.main.Time_Img;
    auto& n = c.main.Number;
    // The digits fill the dark window on the right of the plaque, large enough to read at a glance.
    const double w = t.Width > 0 ? t.Width : 90, h = t.Height > 0 ? t.Height : 36;
    n.Move(t.Left + 0.52 * w, t.Top + 0.12 * h, 0.44 * w, 0.76 * h);
    n.alignment = ui::Alignment::Center;
    n.FontBold = true;
    n.FontSize = 14 * h / 36;
}

void ClockSpot(const Client& c, int position, double& left, double& top) {
    const double w = c.main.Time_Img.Width > 0 ? c.main.Time_Img.Width : 90;
    const double h = c.main.Time_Img.Height > 0 ? c.main.Time_Img.Height : 36;
    switch (position) {
    case 1:  // right of the left player's fan, above its play spot
        left = SX(c, 88), top = SY(c, 330);
        break;
    case 2:  // right of the top player's fan
        left = SX(c, 672), top = SY(c, 118);
        break;
    case 3:  // left of the right player's fan
        // The plaque's right edge ends at SX(936); at full size with w 90, left is 846.
        left = SX(c, 1024 - 80 - 8) - w, top = SY(c, 330);
        break;
    // Any position other than 1 to 3, negative ones included, lands here. At full size with h 36,
    // the plaque's bottom is at 552 and its top at 516.
    default:  // the own seat: right of the hand, above the play buttons
        left = SX(c, 640), top = SY(c, 556) - h - SY(c, 4);
        break;
    }
}

void PlaceClock(Client& c, int position) {
    double left = 0, top = 0;
    ClockSpot(c, position, left, top);
    c.main.Time_Img.Move(left, top);
    // The digits are sized after the move because SizeClockNumber reads Time_Img's new Left and
    // Top.
    SizeClockNumber(c);
}

void ShowClockAt(Client& c, double left, double top) {
    auto& f = c.main;
    f.Time_Img.Left = left;
    f.Time_Img.Top = top;
    SizeClockNumber(c);
    f.Number.Caption = std::to_string(c.pump.g_Countdown);
    f.Number.ForeColor = ui::kGreen;
    f.Number.Visible = true;
    f.Time_Img.Visible = true;
    // Number is raised last so the digits lie over the plaque.
    f.Time_Img.ZOrder(0);
    f.Number.ZOrder(0);
}

void HideClock(Client& c) {
    c.main.Time_Img.Visible = false;
    c.main.Number.Visible = false;
}

// While away, any requested duration becomes 1 second.
int AwaySeconds(const Client& c, int seconds) { return c.table.g_Away ? 1 : seconds; }

ui::Image& SlotImage(Client& c, int slot) {
    // at() throws for a slot past the card array, but imgIndex then indexes cardImage0 unchecked.
    return c.main.cardImage0[c.seats.player[0].hand.card.at(static_cast<std::size_t>(slot)).imgIndex];
}

void ShowCardPicture(Client& c, int position, int imgIndex, int code) {
    if (position < 0 || position > 3) return;
    int row = code / 16;
    // A code is refused above 127, or when its low four bits are 0 to 2 in rows 0, 2, 3, 4, 6 or
    // 7. For example, 33 is row 2 with 33 % 16 = 1, so it is refused; 17 is row 1, so it is
    // accepted.
    bool refused = code > 127 || (code % 16 < 3 && (row == 0 || row == 2 || row == 3 || row == 4 || row == 6 || row == 7));
    if (code < 0 || refused) {
        MinimizeMainWindow(c);
        RestoreLobby(c);
        return;
    }
    ui::ControlArray<ui::Image>* arrays[] = {&c.main.cardImage0, &c.main.cardImage1, &c.main.cardImage2,
                                            &c.main.cardImage3};
    // Codes past the card table (rows 4..7) have no picture of their own.
    int id = code < static_cast<int>(c.images.cards.size()) ? c.images.cards[static_cast<std::size_t>(code)] : 0;
    LoadGifResource(c, id, "GIF", (*arrays[position])[imgIndex]);
}

bool IsHandImage(const Client& c, int imgIndex) {
    const auto& h = c.seats.player[0].hand;
    // Only the first count slots are searched, so the pictures of played slots do not match.
    for (int i = 0; i < h.count; ++i)
        if (h.card[static_cast<std::size_t>(i)].imgIndex == imgIndex) return true;
    return false;
}

namespace {
void LocationGroupToFront(Client& c) {
    for (ui::Control* ctl : std::initializer_list<ui::Control*>{&c.main.imgLocation, &c.main.Location, &c.main.imgword1,
                                                                &c.main.imgword2, &c.main.Bank})
        ctl->ZOrder(0);
}
void HideSlots(Client& c, int n) {
    for (int i = 0; i < n; ++i) {
        auto& img = SlotImage(c, i);
        // The slots stay hidden and disabled after the sort and redraw; RedisplayHand shows them
        // again.
        img.Visible = false;
        img.Enabled = false;
    }
}
}  // namespace

void RedrawHand(Client& c, int n) {
    const auto& h = c.seats.player[0].hand;
    for (int i = 0; i < n; ++i) {
        const auto& s = h.card[static_cast<std::size_t>(i)];
        ShowCardPicture(c, 0, s.imgIndex, rules::PictureCode(s.value));
    }
}

void SortHandByHs(Client& c, int n) {
    // Clamping keeps HideSlots and the rules sorts inside the hand's slot array.
    n = std::clamp(n, 0, rules::kHandSlots);
    HideSlots(c, n);
    rules::sortbyhs(c.seats.player[0].hand, n, c.round.trump);
    RedrawHand(c, n);
    if (n > 10) LocationGroupToFront(c);
}

void SortHandByVal(Client& c, int n) {
    n = std::clamp(n, 0, rules::kHandSlots);
    HideSlots(c, n);
    rules::sortbyval(c.seats.player[0].hand, n, c.round.trump);
    RedrawHand(c, n);
    if (n > 10) LocationGroupToFront(c);
}

int StandardHandOffset(const Client& c) {
    if (!FullLayout(c)) return -100;
    return c.table.g_ScreenWidth > 1024 ? -120 : 0;
}

void ArrangeHandPictures(Client& c, int offset, int n) {
    if (n < 1) return;
    rules::HandLayout layout;
    // The card width comes from the picture of slot 0's card, so every slot is assumed to share
    // it.
    layout.cardWidth = c.main.cardImage0[c.seats.player[0].hand.card[0].imgIndex].Width;
    // Centred on the screen width; at full size never past a 1280-pixel screen, so that a wide
    // screen does not push the hand past the table's right edge.
    layout.screenWidth = FullLayout(c) ? std::min(c.table.g_ScreenWidth, 1280) : c.table.g_ScreenWidth;
    layout.scaleX = c.layout.g_ScaleX;
    layout.offset = offset;
    auto lefts = rules::ArrangeHand(c.seats.player[0].hand, n, layout, c.round.trump);
    // The loop runs over the lefts that ArrangeHand returned, which may number fewer than n, and
    // FitHandRow gets that same count.
    for (int i = 0; i < static_cast<int>(lefts.size()); ++i) SlotImage(c, i).Left = lefts[static_cast<std::size_t>(i)];
    FitHandRow(c, static_cast<int>(lefts.size()));
    if (n >= 6) LocationGroupToFront(c);
}

double DealCardStep(const Client& c, int total) {
    const double w = c.main.cardImage0[0].Width;
    const double step = rules::CardStep(FullLayout(c)) * w;
    if (total < 2) return step;
    // With fewer than 2 cards the usual step is used, which avoids a division by zero. Example:
    // SX(628) = 628, w 70, g_DealLeft 100 and total 21 give (628 - 70 - 100) / 20 = 22.9, and the
    // smaller of that and the usual step wins.
    return std::min(step, (SX(c, 628) - w - c.table.g_DealLeft) / (total - 1));
}

void FitHandRow(Client& c, int n) {
    n = std::clamp(n, 0, static_cast<int>(c.seats.player[0].hand.count));
    if (n < 1) return;
    const double lo = SX(c, 100), hi = SX(c, 628);  // right of the avatar, left of the room plate
    const double w = SlotImage(c, 0).Width;
    const double d = rules::kCardStep * w;
    std::vector<double> left(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) left[static_cast<std::size_t>(i)] = SlotImage(c, i).Left;
    double minL = left[0], maxR = left[0] + w;
    int gaps = 0;
    for (int i = 0; i < n; ++i) {
        minL = std::min(minL, left[static_cast<std::size_t>(i)]);
        maxR = std::max(maxR, left[static_cast<std::size_t>(i)] + w);
        // A rise of more than 1.5 steps between neighbouring slots counts as one suit gap. This
        // assumes the slots run left to right in slot order.
        if (i > 0 && left[static_cast<std::size_t>(i)] - left[static_cast<std::size_t>(i - 1)] > 1.5 * d) ++gaps;
    }
    // A half-pixel tolerance, so a row already inside the span is left untouched.
    if (minL >= lo - 0.5 && maxR <= hi + 0.5) return;
    const double avail = hi - lo;
    double step = d, gap = d;
    if (maxR - minL > avail) {
        // First the empty steps between suits shrink, then the step between cards.
        const double plain = w + d * (n - 1);
        // Example with lo 100, hi 628 (avail 528), w 70 and d 20: 20 cards with 3 gaps give plain
        // = 450, so each gap becomes 78 / 3 = 26. 25 cards give plain = 550, so the gaps are
        // dropped and the step becomes (528 - 70) / 24 = 19.08.
        if (plain <= avail) {
            gap = gaps > 0 ? (avail - plain) / gaps : 0;
        } else {
            gap = 0;
            step = n > 1 ? (avail - w) / (n - 1) : d;
        }
    } else {
        step = -1;  // only moved
    }
    if (step < 0) {
        // A row that fits is only shifted: left 80 moves it right by 20; otherwise it moves left
        // by hi - maxR, which is negative.
        const double shift = minL < lo ? lo - minL : hi - maxR;
        for (int i = 0; i < n; ++i) SlotImage(c, i).Left = left[static_cast<std::size_t>(i)] + shift;
        return;
    }
    double x = lo;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            x += step;
            // Suit breaks are taken from the old positions, so the gaps stay between the same
            // cards after the squeeze.
            if (left[static_cast<std::size_t>(i)] - left[static_cast<std::size_t>(i - 1)] > 1.5 * d) x += gap;
        }
        SlotImage(c, i).Left = x;
    }
}

void RedisplayHand(Client& c) {
    int n = c.seats.player[0].hand.count;
    // The hand is sorted by hs first and then by val, both with the round's trump, before the
    // layout is run.
    SortHandByHs(c, n);
    SortHandByVal(c, n);
    ArrangeHandPictures(c, StandardHandOffset(c), n);
    for (int i = 0; i < n; ++i) {
        auto& img = SlotImage(c, i);
        img.Visible = true;
        img.Enabled = true;
    }
}

bool SlotRaised(const Client& c, int slot) {
    const auto& s = c.seats.player[0].hand.card.at(static_cast<std::size_t>(slot));
    // A smaller Top is higher on screen, so a picture lifted above the hand line counts as raised.
    return c.main.cardImage0[s.imgIndex].Top < c.table.g_HandTop;
}

void PressTableKey(Client& c, int keyCode) {
    auto& table = c.main.Pic1;
    // Nothing happens while the table has no KeyDown handler; the shift argument is always 0.
    if (table.events.KeyDown) table.events.KeyDown(table, keyCode, 0);
}

FormPlace ChatHistoryPlace(const Client& c) {
    const MainForm& f = c.main;
    // In the reduced layout (g_ScaleY below 1) the place is taken from the whole window's size;
    // otherwise from the table's. Example: window at 100, 50 and table at 0, 0 sized 1000 x 700
    // give 100 + 300 = 400 and 50 + 462 = 512.
    if (c.layout.g_ScaleY < 1)
        return {ToTwips(f.Left + f.Pic1.Left + 0.22 * f.Width), ToTwips(f.Top + f.Pic1.Top + 0.6 * f.Height)};
    return {ToTwips(f.Left + f.Pic1.Left + 0.3 * f.Pic1.Width), ToTwips(f.Top + f.Pic1.Top + 0.66 * f.Pic1.Height)};
}

}  // namespace zorvan
