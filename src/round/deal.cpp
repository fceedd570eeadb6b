#include "round/deal.h"

#include <string>
#include <vector>

#include "view/adviews.h"
#include "core/client.h"
#include "core/lobby.h"
#include "core/packets.h"
#include "core/timers.h"
#include "props/plugin.h"
#include "props/roster.h"
#include "view/view.h"
#include "state/seats.h"
#include "shell/shell.h"
#include "text/gbk.h"
#include "protocol/round.h"

namespace zorvan {

std::string LevelText(int level) {
    switch (level) {
    case 11: return "J";
    case 12: return "Q";
    case 13: return "K";
    case 14: return "A";
    default: return std::to_string(level);
    }
}

std::string ReadFeeCaption(const Packet& p) {
    std::vector<std::uint8_t> bytes;
    // A lead byte of 128 or more takes its trail byte along, even past the field's end.
    const std::size_t end = DealFields::kFeeCaption + DealFields::kFeeCaptionMax;
    for (std::size_t i = DealFields::kFeeCaption; i < end && U8(p, i) != 0;) {
        const std::uint8_t b = U8(p, i);
        bytes.push_back(b);
        if (b >= 128) bytes.push_back(U8(p, i + 1));
        i += b >= 128 ? 2 : 1;
    }
    return text::GbkToUtf8(std::span<const std::uint8_t>(bytes));
}

rules::CardValue ReadCard(const Packet& p, std::size_t off) {
    rules::CardValue v = I32LE(p, off);
    // The identifier byte must stay below 128, or the value does not fit a card.
    if (v < 0) throw ProtocolError("card value at " + std::to_string(off) + " out of range");
    return v;
}

void PlaceDealerMarker(Client& c, int dealerBit) {
    if (dealerBit == 0) return;
    const double full[4][2] = {{110, 475}, {25, 100}, {345, 90}, {845, 90}};
    const double small[4][2] = {{110, 465}, {10, 90}, {325, 90}, {815, 90}};
    int p = ScreenPosition(c, dealerBit);
    const auto& at = FullLayout(c) ? full[p] : small[p];
    c.main.ImageZhuangJia.Left = SX(c, at[0]);
    c.main.ImageZhuangJia.Top = SY(c, at[1]);
}

void StoreDealtCards(Client& c, const Packet& p) {
    int n = U8(p, DealFields::kCardCount);
    if (n > rules::kHandSlots) throw ProtocolError("deal of " + std::to_string(n) + " cards");
    auto& own = c.seats.player[0].hand;
    own.count = 0;
    for (int i = 0; i < n; ++i) {
        auto slot = static_cast<std::size_t>(i);
        own.card[slot].value = ReadCard(p, DealFields::Card(slot));
        for (auto& rec : c.seats.player) rec.hand.card[slot].imgIndex = static_cast<std::int16_t>(i);
        c.main.cardImage0[i].Stretch = true;
        ++own.count;
    }
    for (int pos = 1; pos <= 3; ++pos) c.seats.player[static_cast<std::size_t>(pos)].hand.count = static_cast<std::int16_t>(n);
    // A new generation: an animation of an earlier deal still waiting stops at its next step.
    auto& r = c.round;
    r.g_DealCount = static_cast<std::int16_t>(n);
    ++r.g_DealGeneration;
    r.g_DealStep = 0;
    r.g_StopDeal = false;
    if (c.main.tmrJiePai) {
        c.main.tmrJiePai->setInterval(350);
        c.main.tmrJiePai->setEnabled(true);
    }
    c.main.imgBaopaiKuang.Visible = true;
}

namespace {

// A new round starts: the settlement pause and both holds are released (a plug-in packet of
// the new round must go out, not wait for a round end), and sorting waits for the deal.
void ReleaseRoundHolds(Client& c) {
    ReleaseSettleHold(c);
    c.net.g_SettleHold = false;
    c.round.g_RoundDealt = 1;
    c.table.g_SeatShuffle = false;
    c.net.g_HoldA.armed = false;
    // The random-seat display's page lies over the play buttons: it never stays into a round.
    HideSeatAdPage(c);
    c.net.g_HoldB.armed = false;
    c.round.g_SortAllowed = false;
}

// The wealth multiplier shows while one is set.
void ShowWealthMultiplier(Client& c) {
    auto& f = c.main;
    const bool set = c.seats.g_WealthMultiplier != 0;
    if (set) c.round.g_WealthText = f.lbwealth.Caption;
    f.Imgwealth.Visible = set;
    f.lbwealth.Visible = set;
}

// The deal animation starts and the round is counted; a full deal of 25 resets the table.
void CountNewRound(Client& c, int dealt) {
    auto& r = c.round;
    r.g_DealAnimating = true;
    ++r.g_RoundCount;
    r.g_CallingClosed = false;
    c.seats.g_InfoCount = 0;
    r.g_SelectEnabled = false;
    if (dealt == 25) {
        c.tableActions.resetTable(c);
        if (PluginLoaded(c)) PropsNewDeal(c);
    }
    ++r.g_RoundCountB;
}

// The dealer and both sides' levels in the round details, and the dealer marker.
void ShowDealerAndLevels(Client& c, const Packet& p) {
    auto& r = c.round;
    const int dealerByte = U8(p, DealFields::kDealer);
    r.g_DealerSeat = static_cast<std::int16_t>(dealerByte);
    if ((dealerByte & 15) != 0) r.frmMingXi->lbMingXi[4].Caption = PositionName(c, ScreenPosition(c, dealerByte & 15));
    r.frmMingXi->lbMingXi[0].Caption = LevelText(U8(p, DealFields::kOwnLevel));
    r.frmMingXi->lbMingXi[1].Caption = LevelText(U8(p, DealFields::kOtherLevel));
    PlaceDealerMarker(c, dealerByte & 15);
}

// The lobby hears that a deal arrived; the table window comes to the front unless the player is away.
void BringTableForward(Client& c) {
    PostToLobby(c, 1127);
    if (!MainWindowNormal(c) && !c.table.g_Away) {
        RestoreMainWindow(c);
        MinimizeLobby(c);
    }
}

// The table is open for the round: the resume key is kept, the idle timers stop and the ready
// marks go.
void OpenTableForRound(Client& c, const Packet& p) {
    auto& r = c.round;
    r.g_ResumeKey = I32LE(p, DealFields::kResumeKey);
    if (r.g_ResumeKey < 0) throw ProtocolError("resume key out of range");
    c.table.g_TableOpen = true;
    StopKeepAlive(c);
    UnloadExitConfirm(c);
    c.pump.g_ReadyTimer = false;
    c.pump.g_ReadyTicks = 0;
    c.pump.g_PlayTimer = false;
    c.table.g_ButtonPressed[2] = true;
    for (int i = 0; i < 4; ++i) c.main.OK[i].Visible = false;
}

// The round's trump face, the dealer's seat, the call countdown and the fee caption.
void ReadRoundSettings(Client& c, const Packet& p) {
    auto& r = c.round;
    r.trump.g_ZhuPaiMian = U8(p, DealFields::kTrumpRank);
    r.g_DealerSeat = static_cast<std::int16_t>(U8(p, DealFields::kDealer) & 15);
    r.g_MayCall = true;
    c.pump.g_Countdown = static_cast<std::int16_t>(c.table.g_Away ? 10 : U8(p, DealFields::kCallSeconds));
    r.g_FeeCaptionOnly = U8(p, DealFields::kFeeCaptionOnly) == 1;
    r.g_FeeCaption = ReadFeeCaption(p);
}

// Calling opens: the call buttons and the bottom stack come up, the lines that asked for the
// start of a round go, and the clock shows at the own seat.
void OpenCalling(Client& c) {
    auto& f = c.main;
    for (int i = 2; i < 5; ++i) {
        f.Operation[i].Visible = true;
        f.Operation[i].Enabled = true;
    }
    f.imgKanDiPai.Visible = false;
    f.imgKanDiPai.Enabled = false;
    f.imgBaopai.Visible = true;
    for (int i = 0; i < 2; ++i) {
        auto& items = f.Sysmsg[i].items.edit();
        std::erase_if(items, [](const std::string& s) { return s == "游戏将在15秒内开始" || s == "请点击【继续】按钮继续游戏！"; });
        if (f.Sysmsg[i].ListIndex >= static_cast<int>(items.size())) f.Sysmsg[i].ListIndex = -1;
    }
    double clockLeft = 0, clockTop = 0;
    ClockSpot(c, 0, clockLeft, clockTop);
    ShowClockAt(c, clockLeft, clockTop);
    c.round.g_CallCount = 0;
    f.Bank.ZOrder(0);
}

}  // namespace

void HandleDeal(Client& c, const Packet& p) {
    auto& r = c.round;
    ReleaseRoundHolds(c);
    ShowWealthMultiplier(c);
    CountNewRound(c, U8(p, DealFields::kCardCount));
    ShowDealerAndLevels(c, p);
    BringTableForward(c);
    OpenTableForRound(c, p);
    ReadRoundSettings(c, p);
    // The dealt cards go into the hand and the call countdown starts.
    StoreDealtCards(c, p);
    c.pump.g_CallTimer = true;
    c.pump.g_SecondTicks = 0;
    r.g_GameInProgress = true;
    r.g_FormerViewIdle = true;
    r.g_SelectEnabled = false;
    r.g_WealthText = "0";
    if (c.seats.g_WealthMultiplier != 0) r.g_WealthText = c.main.lbwealth.Caption;
    OpenCalling(c);
}

}  // namespace zorvan
