/*
 * Lays out and drives the score sheet, the hero board and the player card shown over the main
 * window. The three forms are built once, on the first call of ScoreBoard, HeroBoard or
 * PlayerCard, which also adds them to the client's form list and chains hover handlers onto the
 * main window. The hero board's Num list and four Grade lists move together: a click selects one
 * row in all of them, and a double click passes that round to ReadJuInfo and colours the sheet's
 * names by the row's grades. ClearTableRecords empties both boards and resets the round count.
 */
#include "records/boards.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

#include "core/client.h"
#include "media/images.h"
#include "records/record.h"
#include "records/settle.h"
#include "state/records.h"
#include "view/view.h"
#include "shell/shell.h"
#include "text/gbk.h"

namespace zorvan {
namespace {

constexpr int kTw = 15;  // twips a pixel

// Layout is given in pixels and Move takes twips, so each value is multiplied by kTw: Px(ctl, 10,
// 6, 24, 24) moves to 150, 90 with a size of 360 by 360.
void Px(ui::Control& ctl, int left, int top, int width, int height) {
    ctl.Move(left * kTw, top * kTw, width * kTw, height * kTw);
}

// Both elements sit 30 pixels in from the right edge, element 1 starting hidden; either one hides
// the form on click. The closure holds the form by reference, so the form must outlive its
// buttons.
void CloseButtons(ui::Form& f, ui::ControlArray<ui::Image>& img, int formWidthPx) {
    for (int i = 0; i < 2; ++i) {
        auto& b = f.addArrayElement(img, "Image1", i);
        Px(b, formWidthPx - 30, 6, 24, 24);
        b.picture = ui::Picture::Named(i == 0 ? "Image1_close" : "Image1_close_hover");
        b.Visible = i == 0;
        b.events.Click = [&f](ui::Control&) { f.Hide(); };
    }
}

// Offsets by the main window's own position, in the forms' units: main Left 1000, Width 9000 and a
// form 3150 wide give Left (9000 - 3150) / 2 + 1000 = 3925.
void Centre(const Client& c, ui::Form& f) {
    f.Top = (c.main.Height - f.Height) / 2 + c.main.Top;
    f.Left = (c.main.Width - f.Width) / 2 + c.main.Left;
}

void BuildScore(Client& c) {
    auto& s = *c.settle.Score;
    s.Caption = "战绩板";
    s.picture = ui::Picture::Named("Score");
    // A column of the sheet holds 26 lines, the widest the stake and the dashed rules: the sheet
    // is tall and wide enough to show a whole column without scrolling. The names stand, bold,
    // on the steel-blue band of the picture, where black, red and yellow all read.
    s.Width = 600 * kTw;
    s.Height = 560 * kTw;
    const int colw = 144;
    // State 0..3 are the per-player columns, each 144 pixels from x = 12; the last one reaches 444
    // + 8 + 128 = 580, inside the 600-pixel sheet. The avatar is centred in its column.
    for (int p = 0; p < 4; ++p) {
        const int x = 12 + p * colw;
        auto& tou = s.addArrayElement(s.Tou, "Tou", p);
        Px(tou, x + colw / 2 - 26, 48, 52, 56);
        tou.Stretch = true;
        auto& id = s.addArrayElement(s.ID, "ID", p);
        Px(id, x + 8, 107, colw - 16, 16);
        id.alignment = ui::Alignment::Center;
        id.ForeColor = kYellow;
        id.FontBold = true;
        auto& col = s.addArrayElement(s.State, "State", p);
        Px(col, x + 8, 128, colw - 16, 364);
        col.BackColor = {250, 245, 230};
        col.FontSize = 8;
    }
    // State 4..7 are the summary boxes below the columns, 141 pixels apart: the fourth spans 443
    // to 579. ClearTableRecords clears all eight State entries.
    for (int p = 0; p < 4; ++p) {
        auto& sum = s.addArrayElement(s.State, "State", p + 4);
        Px(sum, 20 + p * 141, 506, 136, 40);
        sum.BackColor = {250, 245, 230};
        sum.FontSize = 8;
    }
    CloseButtons(s, s.Image1, 600);
    Draggable(s);
    MakeTranslucent(c, s);
    Centre(c, s);
}

void BuildHero(Client& c) {
    auto& h = *c.settle.Hero;
    h.Caption = "英雄榜";
    h.picture = ui::Picture::Named("Hero");
    h.Width = 500 * kTw;
    h.Height = 360 * kTw;
    h.add(h.Num, "Num");
    Px(h.Num, 14, 112, 64, 186);
    h.Num.BackColor = {250, 245, 230};
    // -1 tells ClickHeroRow and DblClickHeroRow that the row came from the Num list; each Grade
    // list passes its own index 0..3 instead.
    h.Num.events.Click = [&c](ui::Control&) { RunGuarded(c, [&] { ClickHeroRow(c, -1); }); };
    h.Num.events.DblClick = [&c](ui::Control&) { RunGuarded(c, [&] { DblClickHeroRow(c, -1); }); };
    const int colw = 100;
    for (int p = 0; p < 4; ++p) {
        const int x = 84 + p * colw;
        auto& tou = h.addArrayElement(h.Tou, "Tou", p);
        Px(tou, x + colw / 2 - 22, 40, 44, 48);
        tou.Stretch = true;
        auto& id = h.addArrayElement(h.ID, "ID", p);
        Px(id, x + 4, 90, colw - 8, 16);
        id.alignment = ui::Alignment::Center;
        auto& g = h.addArrayElement(h.Grade, "Grade", p);
        Px(g, x + 6, 112, colw - 12, 186);
        g.BackColor = {250, 245, 230};
        g.events.Click = [&c](ui::Control& ctl) { RunGuarded(c, [&] { ClickHeroRow(c, ctl.Index()); }); };
        g.events.DblClick = [&c](ui::Control& ctl) { RunGuarded(c, [&] { DblClickHeroRow(c, ctl.Index()); }); };
        auto& sum = h.addArrayElement(h.sunScore, "sunScore", p);
        Px(sum, x + 6, 324, colw - 12, 18);
        sum.alignment = ui::Alignment::Center;
        sum.ForeColor = kYellow;
    }
    h.add(h.Label2, "Label2");
    Px(h.Label2, 12, 324, 72, 18);
    h.Label2.Caption = "输赢总分：";
    h.Label2.ForeColor = kYellow;
    CloseButtons(h, h.Image1, 500);
    Draggable(h);
    MakeTranslucent(c, h);
    h.windowState = ui::WindowState::Normal;
    Centre(c, h);
}

void BuildInformation(Client& c) {
    auto& f = *c.settle.Information;
    f.Caption = "玩家信息";
    f.picture = ui::Picture::Named("Information");
    f.Width = 210 * kTw;
    f.Height = 300 * kTw;
    // Nine labels, 28 pixels apart, one per value ShowPlayerCard fills in; the card gets no
    // position here, since ShowPlayerCard places it by the player each time.
    for (int i = 0; i < 9; ++i) {
        auto& l = f.addArrayElement(f.Inf, "Inf", i);
        Px(l, 100, 42 + 28 * i, 100, 18);
        l.FontSize = 12;
        l.BackTransparent = true;
    }
    // It follows the mouse over the players: it never takes the keyboard from the chat box.
    f.NoActivate = true;
    MakeTranslucent(c, f);
}

// Chains a mouse-move handler after the one a control already has.
void OnMouseMove(ui::Control& ctl, std::function<void(ui::Control&)> fn) {
    // The previous handler is copied into the new closure and runs first. InstallHovers runs once,
    // behind formsBuilt, so each control gains one chained handler.
    auto before = ctl.events.MouseMove;
    ctl.events.MouseMove = [before, fn](ui::Control& self, const ui::MouseEvent& e) {
        if (before) before(self, e);
        fn(self);
    };
}

// Mouse over a player shows the card; the details plaque shows the round details; the bars and the
// table take both away.
void InstallHovers(Client& c) {
    auto& f = c.main;
    // The details plaque is added onto Pic1 only when the main form has none yet; either way it
    // receives the hover handler below.
    if (!f.find("imgJishu")) {
        f.add(f.imgJishu, "imgJishu", &f.Pic1);
        f.imgJishu.picture = ui::Picture::Named("imgJishu");
        f.imgJishu.Move(SX(c, 960), SY(c, 90), SX(c, 56), SY(c, 24));
        f.imgJishu.Stretch = true;
    }
    OnMouseMove(f.imgJishu, [&c](ui::Control&) { RunGuarded(c, [&] { ShowRoundDetails(c); }); });
    // Only the elements that exist for positions 0..3 get a handler; ctl.Index() is the position
    // handed to ShowPlayerCard.
    for (auto* arr : {&f.Nid, &f.Cash, &f.Level})
        for (int p = 0; p < 4; ++p)
            if (arr->exists(p))
                OnMouseMove((*arr)[p], [&c](ui::Control& ctl) { RunGuarded(c, [&] { ShowPlayerCard(c, ctl.Index()); }); });
    for (int p = 0; p < 4; ++p)
        if (f.Tou.exists(p))
            OnMouseMove(f.Tou[p], [&c](ui::Control& ctl) { RunGuarded(c, [&] { ShowPlayerCard(c, ctl.Index()); }); });
    for (ui::Control* ctl : std::initializer_list<ui::Control*>{&f.Imgwealth, &f.lbwealth})
        OnMouseMove(*ctl, [&c](ui::Control&) {
            // Nothing is set while the multiplier is 0; otherwise both controls get the same
            // tooltip built from lbwealth's caption, so a caption of "2" gives "财富加倍 ×2".
            if (c.seats.g_WealthMultiplier == 0) return;
            c.main.Imgwealth.ToolTipText = c.main.lbwealth.ToolTipText = "财富加倍 ×" + c.main.lbwealth.Caption;
        });
    for (ui::Control* ctl : std::initializer_list<ui::Control*>{&f.imgDinglan, &f.imgDilan, &f.Pic1})
        OnMouseMove(*ctl, [&c](ui::Control&) { RunGuarded(c, [&] { HideHoverWindows(c); }); });
}

void EnsureBuilt(Client& c) {
    auto& st = c.settle;
    // formsBuilt is set before building, so an accessor called during the build returns the form
    // instead of building again.
    if (st.formsBuilt) return;
    st.formsBuilt = true;
    BuildScore(c);
    BuildHero(c);
    BuildInformation(c);
    c.forms.push_back(st.Score.get());
    c.forms.push_back(st.Hero.get());
    c.forms.push_back(st.Information.get());
    InstallHovers(c);
}

// The number a Grade entry holds ("-" followed by digits for a loss); 0 for anything else.
double GradeValue(const std::string& t) {
    try {
        std::size_t used = 0;
        // used must cover the whole text: "12" gives 12, "-8" gives -8, "12分" gives 0 because two
        // characters remain; empty or digitless text makes stod throw, caught below as 0.
        double v = std::stod(t, &used);
        return used == t.size() ? v : 0;
    } catch (...) {
        return 0;
    }
}

// Names red for a winner of round `row` (0-based row of the hero board), yellow otherwise.
void ColourNamesByRow(Client& c, int row) {
    auto& s = ScoreBoard(c);
    auto& h = HeroBoard(c);
    for (int p = 0; p < 4; ++p) {
        const auto& items = h.Grade[p].items;
        // A negative row or one beyond a column's entries counts as not won; only a grade above 0
        // paints red, so a grade of 0 stays yellow.
        bool won = row >= 0 && row < static_cast<int>(items.size()) && GradeValue(items[static_cast<std::size_t>(row)]) > 0;
        s.ID[p].ForeColor = won ? ui::kRed : kYellow;
    }
}

void SelectRow(ui::ListBox& l, int row, int top) {
    // A list with too few rows keeps its own selection. Copying TopIndex from the clicked list
    // keeps the lists scrolled alike.
    if (row < 0 || row >= l.ListCount()) return;
    l.ListIndex = row;
    l.TopIndex = top;
}

}  // namespace

ScoreForm& ScoreBoard(Client& c) {
    EnsureBuilt(c);
    return *c.settle.Score;
}
HeroForm& HeroBoard(Client& c) {
    EnsureBuilt(c);
    return *c.settle.Hero;
}
InformationForm& PlayerCard(Client& c) {
    EnsureBuilt(c);
    return *c.settle.Information;
}

// Packs red, green and blue into one number: (255, 0, 0) gives 255 and (0, 0, 255) gives 16711680.
// ColourFromNumber masks the bytes back out, ignoring bits above the 24th.
long ColourNumber(ui::Rgb colour) { return colour.r + 256L * colour.g + 65536L * colour.b; }
ui::Rgb ColourFromNumber(long n) {
    return {static_cast<std::uint8_t>(n & 255), static_cast<std::uint8_t>((n >> 8) & 255),
            static_cast<std::uint8_t>((n >> 16) & 255)};
}

void ShowAvatar(Client& c, ui::Image& img, int index) {
    // An index outside the avatar list leaves the image as it was.
    if (index < 0 || index >= static_cast<int>(c.images.avatars.size())) return;
    LoadGifResource(c, c.images.avatars[static_cast<std::size_t>(index)], "GIF", img);
}

void SetBoardAvatarTag(Client& c, int position, int tier) {
    if (position < 0 || position > 3) return;
    ScoreBoard(c).tag[static_cast<std::size_t>(position)] = tier;
}

void SetBoardPlayer(Client& c, int position, int avatarIndex, const std::string& nickname) {
    if (position < 0 || position > 3) return;
    auto& s = ScoreBoard(c);
    auto& h = HeroBoard(c);
    ShowAvatar(c, s.Tou[position], avatarIndex);
    ShowAvatar(c, h.Tou[position], avatarIndex);
    s.ID[position].Caption = nickname;
    h.ID[position].Caption = nickname;
}

void ClearBoardPlayer(Client& c, int position) {
    if (position < 0 || position > 3) return;
    auto& s = ScoreBoard(c);
    auto& h = HeroBoard(c);
    s.Tou[position].picture = {};
    h.Tou[position].picture = {};
    s.ID[position].Caption.clear();
    h.ID[position].Caption.clear();
}

void ShowScoreBoardCentred(Client& c) {
    auto& s = ScoreBoard(c);
    Centre(c, s);
    s.Show();
    s.raiseRequested = true;
    ++s.revision;
}

// formsBuilt is read first, so asking never builds the forms; before the build the answer is
// false.
bool ScoreBoardVisible(const Client& c) { return c.settle.formsBuilt && c.settle.Score->Visible; }
void HideScoreBoard(Client& c) { ScoreBoard(c).Hide(); }

void ColourScoreBoardNames(Client& c) {
    const int n = c.settle.juNum;
    // With no round recorded every name is yellow. Rounds count from 1 and hero rows from 0, so
    // juNum 3 colours by row 2.
    if (n < 1) {
        for (int p = 0; p < 4; ++p) ScoreBoard(c).ID[p].ForeColor = kYellow;
        return;
    }
    ReadJuInfo(c, n);
    ColourNamesByRow(c, n - 1);
}

bool HeroBoardVisible(const Client& c) { return c.settle.formsBuilt && c.settle.Hero->Visible; }
void HideHeroBoard(Client& c) { HeroBoard(c).Hide(); }

void ShowHeroBoardCentred(Client& c) {
    auto& h = HeroBoard(c);
    h.windowState = ui::WindowState::Normal;
    Centre(c, h);
    // Every list that holds entries shows its last one.
    for (int p = 0; p < 4; ++p) {
        auto& g = h.Grade[p];
        // A list of 5 entries gets TopIndex 4; the Num list is not scrolled here.
        if (g.ListCount() > 0) g.TopIndex = g.ListCount() - 1;
    }
    h.Show();
    h.raiseRequested = true;
    ++h.revision;
}

void HidePlayerCard(Client& c) { PlayerCard(c).Hide(); }

void ShowPlayerCard(Client& c, int p) {
    if (p < 0 || p > 3) return;
    auto& card = PlayerCard(c);
    const auto& info = c.seats.info[static_cast<std::size_t>(p)];
    // A card already showing stays where it is until hidden, and a seat without a player name
    // shows nothing.
    if (card.Visible || c.seats.player[static_cast<std::size_t>(p)].name.empty()) return;
    const auto& m = c.main;
    const double picLeft = m.Pic1.Left, picTop = m.Pic1.Top;
    if (p == 0) {
        card.Left = static_cast<int>(picLeft + m.Left);
        card.Top = static_cast<int>(picTop + m.Top + (c.layout.g_ScaleX < 1 ? 0.3 : 0.42) * m.Height);
    } else {
        // Seats 1..3 share the upper band in thirds of the main width: with Width 9000, seat 3
        // sits 6000 in from Pic1's left.
        card.Left = static_cast<int>(picLeft + m.Left + (p - 1) * m.Width / 3.0);
        card.Top = static_cast<int>(picTop + m.Top + 0.11 * m.Height);
    }
    auto num = [](double v) { return SheetNumber(v); };
    // The order matches the nine Inf labels from top to bottom.
    const std::string values[9] = {info.nickname,           info.sex != 0 ? "男" : "女", info.location,
                                   num(info.score),         num(info.credit),            std::to_string(info.logins),
                                   std::to_string(info.drops), std::to_string(info.wins), std::to_string(info.losses)};
    for (int i = 0; i < 9; ++i) {
        auto& l = card.Inf[i];
        l.Caption = values[i];
        l.FontSize = 12;
        l.BackTransparent = true;
        // Sized to its text: 12 points are 16 pixels; a wide character takes a full em.
        // Narrow characters of the font are wider than half an em: 9 pixels a column and a margin.
        l.Width = std::min(104.0, static_cast<double>(text::DisplayWidth(values[i])) * 9 + 6) * kTw;
        l.Height = 16 * kTw;
    }
    card.Show();
    ++card.revision;
}

void ShowRoundDetails(Client& c) {
    auto& m = *c.round.frmMingXi;
    Centre(c, m);
    m.Show();
    ++m.revision;
}

void HideRoundDetails(Client& c) { c.round.frmMingXi->Hide(); }

void HideHoverWindows(Client& c) {
    HidePlayerCard(c);
    HideRoundDetails(c);
}

void ClickHeroRow(Client& c, int list) {
    auto& h = HeroBoard(c);
    ui::ListBox& from = list < 0 ? h.Num : h.Grade[list];
    // The row and scroll position come from the list that was clicked; a negative row changes no
    // list.
    const int row = from.ListIndex, top = from.TopIndex;
    SelectRow(h.Num, row, top);
    for (int p = 0; p < 4; ++p) SelectRow(h.Grade[p], row, top);
}

void DblClickHeroRow(Client& c, int list) {
    auto& h = HeroBoard(c);
    ui::ListBox& from = list < 0 ? h.Num : h.Grade[list];
    const int row = from.ListIndex;
    // Row 0 is round 1, so ReadJuInfo gets row + 1 while the names are coloured by the row itself.
    ReadJuInfo(c, row + 1);
    ColourNamesByRow(c, row);
    ShowScoreBoardCentred(c);
}

void ClearTableRecords(Client& c) {
    auto& s = ScoreBoard(c);
    auto& h = HeroBoard(c);
    for (int p = 0; p < 4; ++p) {
        ClearBoardPlayer(c, p);
        h.Grade[p].Clear();
    }
    for (int i = 0; i < 8; ++i) s.State[i].Clear();
    h.Num.Clear();
    s.Hide();
    h.Hide();
    ClearHeroTotals(c);
    // juNum 0 makes ColourScoreBoardNames paint every name yellow until a new round is recorded.
    c.settle.juNum = 0;
    DeleteRecordFile(c);
}

}  // namespace zorvan
