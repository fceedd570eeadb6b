#include "records/settle.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/client.h"
#include "media/images.h"
#include "core/packets.h"
#include "core/timers.h"
#include "core/trace.h"
#include "media/effects.h"
#include "protocol/settle.h"
#include "records/boards.h"
#include "records/record.h"
#include "state/records.h"
#include "view/view.h"
#include "rules/card.h"
#include "state/seats.h"
#include "text/gbk.h"

namespace zorvan {
namespace {

// A fault inside settlement: the sheet is abandoned with the message box of SuanFen.
struct SettleFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

std::string Dashes(int n) { return std::string(static_cast<std::size_t>(n), '-'); }

// The 64-bit amount at off (little-endian), accumulated from the most significant byte down.
double Amount(const Packet& p, std::size_t off) {
    double v = 0;
    for (int i = 7; i >= 0; --i) v = v * 256 + U8(p, off + static_cast<std::size_t>(i));
    return v;
}

// The wealth-multiple text read as a number (leading number, else 0).
double LeadingNumber(const std::string& t) {
    double v = 0;
    if (std::sscanf(t.c_str(), "%lf", &v) != 1 || !std::isfinite(v)) return 0;
    return v;
}

// The last 8 characters of a prop item as a colour number 0..16777215.
bool ItemColour(const std::string& item, long& colour) {
    auto cps = text::Utf8ToCodePoints(item);
    std::size_t from = cps.size() > 8 ? cps.size() - 8 : 0;
    std::string tail = text::CodePointsToUtf8(std::u32string_view(cps).substr(from));
    std::size_t b = tail.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    std::size_t e = tail.find_last_not_of(' ');
    tail = tail.substr(b, e - b + 1);
    if (tail.empty() || tail.size() > 8) return false;
    long v = 0;
    for (char ch : tail) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    colour = v;
    return true;
}

std::string DropLast8(const std::string& item) {
    auto cps = text::Utf8ToCodePoints(item);
    if (cps.size() <= 7) return item;
    return text::CodePointsToUtf8(std::u32string_view(cps).substr(0, cps.size() - 8));
}

using F = SettleFields;
using B = SettleBlock;

// One round-end packet being written into the score sheet.
struct Sheet {
    Client& c;
    const Packet& p;
    ScoreForm& s;
    std::vector<int> badLevels;  // level bytes outside 1..40 of the blocks passed so far
    double stake = 0;
    bool bottomKill = false;
    std::array<double, 4> propCoins{};  // the prop coins each position brought into this round
    std::vector<int> highlighted;       // positions the server marks

    ui::ListBox& col(int pos) { return s.State[pos]; }
    void add(int pos, std::string line) { col(pos).AddItem(std::move(line)); }
    void blank(int pos, int n = 1) {
        for (int i = 0; i < n; ++i) add(pos, "");
    }
    void header(int pos) {
        add(pos, "   初始：" + SheetNumber(c.seats.info[static_cast<std::size_t>(pos)].coins));
        add(pos, " -------------------  ");
        blank(pos);
        add(pos, "房间底金：" + SheetNumber(stake) + "金币");
        add(pos, Dashes(24));
    }
    // Byte off of score block h (one block per player, in the server's order).
    std::size_t block(int h, std::size_t off) const {
        return F::Block(static_cast<std::size_t>(h)) + off;
    }
    int byte(int h, std::size_t off) const { return U8(p, block(h, off)); }
    int position(int h) { return ScreenPosition(c, U8(p, block(h, B::kSeat))); }
};

void ShowSettlementFault(Client& c, const std::vector<int>& badLevels) {
    std::string text = "算分错误";
    for (int l : badLevels) text += "显示级别" + std::to_string(l);
    ShowMessageBox(c, text, "qelt");
}

// The round is over: the sheet's colours back to black, the round's pictures and buttons go.
void PrepareSheet(Sheet& sh) {
    auto& f = sh.c.main;
    for (int i = 0; i < 4; ++i) sh.s.ID[i].ForeColor = ui::kBlack;
    for (int i = 0; i < 8; ++i) sh.s.State[i].ForeColor = ui::kBlack;
    sh.c.round.g_DealStep = 0;
    for (int i = 0; i < 3; ++i) f.shanImage[i].Visible = false;
    f.imgKanDiPai.Visible = false;
    f.imgKanDiPai.Enabled = false;
    // No play button stays on the table until the next deal.
    for (int i = 0; i < 5; ++i) f.Operation[i].Visible = f.Operation[i].Enabled = false;
    sh.bottomKill = U8(sh.p, F::kBottomKill) != 0;
    sh.stake = static_cast<std::int32_t>(U32BE(sh.p, F::kStake));
    for (int pos = 0; pos < 4; ++pos) sh.header(pos);
}

// The plug-in's prop items of one position, each in its own colour; returns the lines written.
int WritePropItems(Sheet& sh, int pos) {
    auto& st = sh.c.settle;
    auto& col = sh.col(pos);
    col.ForeColor = ui::kBlack;
    auto& txt = st.g_PropText[static_cast<std::size_t>(pos)];
    if (txt.empty()) return 0;
    int items = 0;
    for (std::size_t at = 0;;) {
        std::size_t bar = txt.find('|', at);
        std::string item = txt.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        long colour = 0;
        if (!ItemColour(item, colour) || colour > 16777215) throw SettleFault("prop item without a colour");
        col.ForeColor = ColourFromNumber(colour);
        sh.add(pos, DropLast8(item));
        ++items;
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    sh.blank(pos);
    sh.propCoins[static_cast<std::size_t>(pos)] = st.g_PropCoins[static_cast<std::size_t>(pos)];
    st.g_PropCoins[static_cast<std::size_t>(pos)] = 0;
    txt.clear();
    return items + 1;
}

// Every position's prop lines, the shorter columns padded so that the score blocks start level.
void WritePropLines(Sheet& sh) {
    std::array<int, 4> lines{};
    for (int pos = 0; pos < 4; ++pos) lines[static_cast<std::size_t>(pos)] = WritePropItems(sh, pos);
    const int most = *std::max_element(lines.begin(), lines.end());
    for (int pos = 0; pos < 4; ++pos) sh.blank(pos, most - lines[static_cast<std::size_t>(pos)]);
}

// The banker's column is written again: header, banker lines and its bottom kill.
void RewriteBankerColumn(Sheet& sh, int h, int pos, int kind) {
    sh.col(pos).Clear();
    sh.header(pos);
    if (kind == B::kKeepsDeal) {
        sh.add(pos, "本局庄家");
        sh.blank(pos);
    } else if (kind == B::kStepsDown) {
        sh.add(pos, "本局庄家");
        sh.add(pos, " ");
        sh.add(pos, "下庄");
        sh.blank(pos);
    }
    if (sh.byte(h, B::kMultiplier) == 2 && sh.bottomKill) {
        sh.add(pos, "庄家扣底");
        sh.add(pos, "扣底倍数：" + std::to_string(sh.byte(h, B::kMultiplier)));
    } else {
        sh.blank(pos, 2);
    }
    sh.blank(pos, kind == B::kKeepsDeal ? 4 : kind == B::kStepsDown ? 2 : 6);
}

// The points of player h: face, bottom, bottom multiple and total, or the banker's lines.
void WriteScoreBlock(Sheet& sh, int h) {
    const int pos = sh.position(h);
    if (sh.byte(h, B::kTotal) >= 128) throw SettleFault("total out of range");
    sh.add(pos, "面 上 分：" + std::to_string(sh.byte(h, B::kFacePoints)));
    sh.blank(pos);
    sh.add(pos, "底 牌 分：" + std::to_string(sh.byte(h, B::kBottomPoints)));
    sh.blank(pos);
    if (sh.bottomKill) sh.blank(pos);
    else sh.add(pos, "扣底倍数：" + std::to_string(sh.byte(h, B::kMultiplier)));
    sh.blank(pos);
    sh.add(pos, "总 得 分：" + std::to_string(U16BE(sh.p, sh.block(h, B::kTotal))));
    sh.blank(pos);
    if (U8(sh.p, F::Highlight(static_cast<std::size_t>(h))) == 1) sh.highlighted.push_back(pos);
    const int kind = sh.byte(h, B::kDealerStatus);
    if (kind == 1 || kind == 2 || kind == 3 || (kind == 4 && sh.byte(h, B::kFacePoints) == 0))
        RewriteBankerColumn(sh, h, pos, kind);
    sh.add(pos, Dashes(22));
}

// The penalties of player h that are not zero: failed throws, red fives eaten or buried.
void WritePenaltyLines(Sheet& sh, int h) {
    const Packet& p = sh.p;
    const int pos = sh.position(h);
    const std::size_t q = F::SeatNotes(static_cast<std::size_t>(SeatIndex(sh.byte(h, B::kSeat)) & 3));
    auto line = [&](int value, const std::string& text) {
        if (value == 0) return;
        sh.add(pos, text);
        sh.blank(pos);
    };
    line(sh.byte(h, B::kFailedThrows), "甩牌失败：" + std::to_string(sh.byte(h, B::kFailedThrows)) + "次");
    const int failedCards = U8(p, q + SeatNotes::kFailedCards), eaten = U8(p, q + SeatNotes::kRedFivesEaten);
    const int buried = U8(p, q + SeatNotes::kRedFivesBuried);
    line(failedCards, "甩牌失败张数：" + std::to_string(failedCards) + "张");
    line(eaten, "红五被吃：" + std::to_string(eaten) + "张");
    line(U8(p, q + SeatNotes::kRedFiveInKilledBottom), "是否红五扣底：是");
    line(buried, "红五埋在底下：" + std::to_string(buried) + "张");
}

// All four columns padded to the longest, then a rule under each.
void AlignColumns(Sheet& sh) {
    int largest = 0;
    for (int pos = 0; pos < 4; ++pos) largest = std::max(largest, sh.col(pos).ListCount());
    for (int pos = 0; pos < 4; ++pos) {
        for (int n = largest - sh.col(pos).ListCount() + 1; n > 0; --n) sh.add(pos, " ");
        sh.add(pos, Dashes(22));
    }
}

// The counter-bottom count, then level gained, wealth subtotal and total, by win or loss.
void WriteCoinBlock(Sheet& sh, int pos, double amount, bool won, int level) {
    Client& c = sh.c;
    const bool wealthActive = c.seats.g_WealthMultiplier != 0;
    const double multiple = LeadingNumber(c.round.g_WealthText);
    auto wealthLines = [&](const char* subtotal) {
        if (multiple != 0 && wealthActive) {
            std::fesetround(FE_TONEAREST);
            sh.add(pos, subtotal + SheetNumber(std::nearbyint(amount / multiple)) + "金币");
        }
        if (wealthActive) sh.add(pos, "财富加倍 ×" + c.round.g_WealthText);
    };
    sh.add(pos, "反底次数：" + std::to_string(U8(sh.p, F::kCounters)));
    if (won) {
        sh.blank(pos);
        sh.add(pos, "本局升" + std::to_string(level) + "级");
        sh.blank(pos);
        wealthLines("小计:");
        sh.blank(pos);
        sh.add(pos, "总分：" + SheetNumber(amount) + "金币");
        sh.add(pos, Dashes(23));
    } else {
        sh.blank(pos, 3);
        wealthLines(amount != 0 ? "小计: - " : "小计:");
        sh.blank(pos);
        sh.add(pos, (amount != 0 ? "总分：- " : "总分： ") + SheetNumber(amount) + "金币");
        sh.add(pos, Dashes(24));
    }
}

// A winner's result block and summary: the fee and prop coins count unless the table is plain.
// Returns the final score.
double WriteWinnerResult(Sheet& sh, int h, int pos, double amount) {
    Client& c = sh.c;
    auto& summary = sh.col(pos + 4);
    sh.blank(pos);
    if (U8(sh.p, F::kCoinCap) == 1) sh.add(pos, "金币封顶");
    else sh.blank(pos);
    if (U8(sh.p, F::kRoomMode) != 0) {
        sh.add(pos, "总分：" + SheetNumber(amount) + "金币");
        summary.AddItem("最终分：" + SheetNumber(amount) + "金币");
        return amount;
    }
    const double afterFee = Amount(sh.p, sh.block(h, B::kCoinsAfterFee));
    if (c.round.g_FeeCaptionOnly) sh.add(pos, c.round.g_FeeCaption);
    else sh.add(pos, c.round.g_FeeCaption + std::to_string(U8(sh.p, F::kFeePercent)) + "%");
    sh.blank(pos);
    sh.add(pos, "总分：" + SheetNumber(afterFee) + "金币");
    const double cig = sh.propCoins[static_cast<std::size_t>(pos)];
    if (cig > 0) sh.add(pos, "香烟得分：" + SheetNumber(cig) + "金币");
    const double final = afterFee + cig;
    summary.AddItem("最终分：" + SheetNumber(final) + "金币");
    return final;
}

// A loser's result block and summary: the amount lost.
void WriteLoserResult(Sheet& sh, int pos, double amount) {
    sh.blank(pos, U8(sh.p, F::kRoomMode) != 0 ? 1 : 3);
    const char* minus = amount != 0 ? "- " : " ";
    sh.add(pos, std::string("总分：") + minus + SheetNumber(amount) + "金币");
    sh.col(pos + 4).AddItem(std::string("最终分：") + minus + SheetNumber(amount) + "金币");
}

// The hero board's line and total, the player's wins, losses and coins, and the level and coins
// shown at the seat.
void UpdatePlayerRecord(Sheet& sh, int pos, double score, int result, int level) {
    Client& c = sh.c;
    auto& f = c.main;
    auto& hero = HeroBoard(c);
    const auto ps = static_cast<std::size_t>(pos);
    const bool won = result == B::kWon;
    hero.Grade[pos].AddItem(won ? SheetNumber(score) : (score != 0 ? "-" : "") + SheetNumber(score));
    c.settle.g_SunScore[ps] += won ? score : -score;
    hero.sunScore[pos].Caption = SheetNumber(c.settle.g_SunScore[ps]);
    auto& info = c.seats.info[ps];
    if (won) {
        ++info.wins;
        info.coins += score;
    } else if (result == B::kLost) {
        ++info.losses;
        info.coins -= score;
    }
    if (info.coins < 0) info.coins = 0;
    if (level >= 1 && level <= 40 && f.Level.exists(pos)) {
        f.Level[pos].Caption = LevelName(level);
        f.Level[pos].ZOrder(0);
    }
    if (f.Cash.exists(pos))
        f.Cash[pos].Caption = SheetNumber(info.coins) + (U8(sh.p, F::kCoinLabel) == 1 ? "金币" : "金条");
}

// The coins of player h on the sheet and in the records. Returns whether the own seat won.
bool SettlePlayer(Sheet& sh, int h) {
    const int pos = sh.position(h);
    const double amount = Amount(sh.p, sh.block(h, B::kCoins));
    const int result = sh.byte(h, B::kResult);
    const int level = sh.byte(h, B::kLevel);
    const bool won = result == B::kWon;
    if (level < 1 || level > 40) sh.badLevels.push_back(level);
    WriteCoinBlock(sh, pos, amount, won, level);
    double score = amount;
    if (won) score = WriteWinnerResult(sh, h, pos, amount);
    else WriteLoserResult(sh, pos, amount);
    UpdatePlayerRecord(sh, pos, score, result, level);
    return won && pos == 0;
}

// Only a pair of marked positions is coloured.
void HighlightPair(Sheet& sh) {
    if (sh.highlighted.size() < 2) return;
    for (int k = 0; k < 2; ++k) {
        const int pos = sh.highlighted[static_cast<std::size_t>(k)];
        sh.s.State[pos].ForeColor = ui::kRed;
        sh.s.ID[pos].ForeColor = ui::kRed;
        sh.s.State[pos + 4].ForeColor = ui::kRed;
    }
}

// The round's number as a new row of the hero board, right-aligned in 12 characters.
void AddHeroRow(Client& c) {
    auto& st = c.settle;
    ++st.juNum;
    const std::string n = std::to_string(st.juNum);
    HeroBoard(c).Num.AddItem(std::string(static_cast<std::size_t>(std::max(0, 12 - static_cast<int>(n.size()))), ' ') + n);
}

// The cards of the last trick leave the table.
void ClearLastTrick(Client& c) {
    auto& f = c.main;
    f.Img_fan.Visible = false;
    const std::array cardArrays{&f.cardImage0, &f.cardImage1, &f.cardImage2, &f.cardImage3};
    for (int pos = 0; pos < 4; ++pos) {
        auto& cards = *cardArrays[static_cast<std::size_t>(pos)];
        const auto& pics = c.round.g_TablePics[static_cast<std::size_t>(pos)];
        for (int k = 0; k < 27; ++k) {
            const int img = pics[static_cast<std::size_t>(k)];
            if (img >= 0 && img < 25 && cards.exists(img)) cards[img].Visible = false;
        }
    }
}

// The bottom's cards face up in a row in the middle of the table.
void RevealBottom(Client& c, const Packet& p) {
    auto& f = c.main;
    if (!f.imgDiPai.exists(0)) return;
    const bool full = FullLayout(c);
    auto& d0 = f.imgDiPai[0];
    d0.Left = full ? SX(c, 402) : SX(c, 390);
    d0.Top = full ? SY(c, 310) : SY(c, 300);
    const int n = std::min<int>(U8(p, F::kBottomCount), F::kBottomMax);
    for (int j = 0; j < 8; ++j) {
        if (!f.imgDiPai.exists(j)) continue;
        auto& d = f.imgDiPai[j];
        if (j > 0) {
            d.Top = d0.Top;
            d.Left = d0.Left + j * (full ? 0.25 : 0.18) * d0.Width;
        }
        if (j < n) {
            const std::size_t at = F::BottomCard(static_cast<std::size_t>(j));
            const int face = U8(p, at);  // face first, then the suit bit
            const int suit = rules::BitIndex(U8(p, at + 1));
            const int slot = face == 2 ? 15 : face == 15 ? 16 : face == 16 ? 17 : face;
            const int code = 16 * suit + slot;
            if (code >= 0 && code < static_cast<int>(c.images.cards.size()))
                LoadGifResource(c, c.images.cards[static_cast<std::size_t>(code)], "GIF", d);
        }
        d.Visible = true;
        d.ZOrder(0);
    }
}

// The sheet's names and avatars; an avatar index outside 0..19 is a fault of the round end.
void ShowNamesAndAvatars(Client& c, ScoreForm& s) {
    for (int pos = 0; pos < 4; ++pos) {
        s.ID[pos].Caption = PositionName(c, pos);
        const std::string& a = c.seats.g_NameAvatar[static_cast<std::size_t>(pos)].second;
        if (a.empty()) continue;
        long long idx = -1;
        try {
            idx = std::stoll(a);
        } catch (...) {
            idx = -1;
        }
        if (idx < 0 || idx > 19) throw SettleFault("avatar index out of range");
        ShowAvatar(c, s.Tou[pos], static_cast<int>(idx));
    }
}

// The sound of the result, the messages, and the flags that close the round.
void EndRound(Client& c, bool ownSideWon) {
    auto& f = c.main;
    PlayEffect(c, ownSideWon ? kWin : kLose, false);
    SetEffectVolume(c, 3000);
    f.Sysmsg[0].Clear();
    f.Sysmsg[0].AddItem("请点击【继续】按钮继续游戏！");
    f.Sysmsg[1].Clear();
    f.Sysmsg[1].AddItem("游戏将在15秒内开始");
    c.round.g_GameInProgress = false;
    // The next ready action resets the table for the coming round (the revealed bottom goes).
    c.table.g_TableReset = false;
    // Only the pause ends here: a plug-in packet parked meanwhile stays parked until the deal sends it
    // (clearing the holds as the login result does would lose it).
    c.net.g_SettleHold = false;
}

// A player at the table gets the countdown to the next round at the own seat.
void StartReadyCountdown(Client& c) {
    if (c.login.g_Spectator) return;
    c.table.g_ButtonPressed[2] = false;
    StartCountdown(c, Countdown::Ready, c.login.g_HiddenMode ? 1 : 12);
    PlaceClock(c, 0);
    c.main.Time_Img.ZOrder(0);
    c.main.Number.ZOrder(0);
}

// The whole round end: the sheet is written at once; after a pause the last trick goes and the
// bottom shows, after another the sheet appears, then the round closes. A table that ends during
// a pause is not touched afterwards.
// False when the table went during one of the pauses: the rest of the sheet is not shown.
bool Settle(Sheet& sh) {
    Client& c = sh.c;
    PrepareSheet(sh);
    WritePropLines(sh);
    for (int h = 0; h < 4; ++h) WriteScoreBlock(sh, h);
    for (int h = 0; h < 4; ++h) WritePenaltyLines(sh, h);
    AlignColumns(sh);
    bool ownSideWon = false;
    for (int h = 0; h < 4; ++h) ownSideWon = SettlePlayer(sh, h) || ownSideWon;
    HighlightPair(sh);
    AddHeroRow(c);
    if (!WaitMs(c, 1500)) return false;
    ClearLastTrick(c);
    RevealBottom(c, sh.p);
    if (!WaitMs(c, 1000)) return false;
    ShowNamesAndAvatars(c, sh.s);
    if (!c.login.g_HiddenMode) ShowScoreBoardCentred(c);
    EndRound(c, ownSideWon);
    StartReadyCountdown(c);
    WriteJuInfo(c, c.settle.juNum);
    return true;
}

}  // namespace

std::string LevelName(int level) {
    if (level < 1 || level > 40) return {};
    std::string n;
    if (level < 10) n = kDigits[level];
    else {
        if (level >= 20) n = kDigits[level / 10];
        n += "十";
        n += kDigits[level % 10];
    }
    return "第" + n + "级";
}

std::string SheetNumber(double v) {
    if (v == 0) return "0";
    if (std::fabs(v) < 1e15 && v == std::floor(v)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

void BeginSettlement(Client& c) {
    if (!c.net.g_SettleHold) ArmSettleHold(c);
    StopCountdowns(c);
    auto& s = ScoreBoard(c);
    for (int i = 0; i < 8; ++i) s.State[i].Clear();
}

bool SuanFen(Client& c, const Packet& p) {
    c.settle.g_SettlePending = false;
    Sheet sh{c, p, ScoreBoard(c), {}, 0, false, {}, {}};
    try {
        return Settle(sh);
    } catch (const SettleFault& e) {
        Trace(c, std::string("settlement: ") + e.what());
        ShowSettlementFault(c, sh.badLevels);
        c.tableActions.leaveTable(c);
        FatalError(c, "settlement fault");
        return false;
    }
}

void ClearHeroTotals(Client& c) {
    auto& h = HeroBoard(c);
    for (int p = 0; p < 4; ++p) {
        h.sunScore[p].Caption.clear();
        c.settle.g_SunScore[static_cast<std::size_t>(p)] = 0;
    }
}

int SettledRounds(const Client& c) { return c.settle.juNum; }

}  // namespace zorvan
