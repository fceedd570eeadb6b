// The table's side of the props: the plug-in's outgoing items, the prop label, props flying between
// players, the bank button and the treasure-box game before the score sheet.
#include <algorithm>
#include <cmath>
#include <random>

#include "core/client.h"
#include "core/packets.h"
#include "core/trace.h"
#include "props/item.h"
#include "props/plugin.h"
#include "records/boards.h"
#include "view/view.h"
#include "social/chat.h"
#include "text/gbk.h"
#include "ui/picture_store.h"
#include "zorvan/plugin.h"

namespace zorvan {
namespace {

constexpr int kBoxes = 15;       // ImgProp 0..14: three groups of five boxes
constexpr int kPrizeBase = 15;   // ImgProp 15..18: the prize of each position
constexpr int kFlights = 4;      // PropFly 0..3
constexpr int kFlyTickMs = 40;

// The value is read as blue-green-red: the low byte becomes red, so 0x0000FF is pure red.
ui::Rgb FromBgr(int v) {
    return ui::Rgb{static_cast<std::uint8_t>(v & 255), static_cast<std::uint8_t>((v >> 8) & 255),
                   static_cast<std::uint8_t>((v >> 16) & 255)};
}

int Width(const std::string& s) { return static_cast<int>(text::DisplayWidth(s)); }

// An empty string yields no items, but empty fields are kept otherwise: a||b gives a, an empty
// item and b, and a trailing separator adds an empty last item.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    std::size_t at = 0;
    while (true) {
        std::size_t b = s.find(sep, at);
        out.push_back(s.substr(at, b == std::string::npos ? std::string::npos : b - at));
        if (b == std::string::npos) break;
        at = b + 1;
    }
    return out;
}

// The result lines of a position as shown: the prop text's items without their colour digits.
std::vector<std::string> ResultLines(const Client& c, int pos) {
    std::vector<std::string> lines;
    for (auto& item : Split(c.settle.g_PropText[static_cast<std::size_t>(pos)], '|'))
        lines.push_back(item.size() >= 8 ? item.substr(0, item.size() - 8) : item);
    return lines;
}

bool HasResults(const Client& c, int pos) {
    const auto p = static_cast<std::size_t>(pos);
    return !c.settle.g_PropText[p].empty() || !c.settle.g_PropExtra[p].empty();
}
// Unlike HasResults, this test counts coins above zero and ignores the extra text; PlayBoxes and
// BoxCountdownStep decide with these different tests.
bool OwnHasResults(const Client& c) { return !c.settle.g_PropText[0].empty() || c.settle.g_PropCoins[0] > 0; }

void SetMessage(Client& c, const std::string& text, ui::Rgb colour) {
    auto& l = c.main.LbProp;
    l.Caption = text;
    l.ForeColor = colour;
    l.alignment = ui::Alignment::Center;
    l.FontSize = 12;
    l.FontBold = true;
    l.Visible = true;
    l.ZOrder(0);
}

// The label centred on the plug-in's anchor, in table pixels.
void PlaceOnAnchor(Client& c, double w, double h) {
    const auto& b = c.props.box;
    // Without an anchor the label is centred on x 512 with its top at 300; SX and SY then scale
    // these to the window.
    const double cx = b.anchor ? b.anchorPt[0] : 512, top = b.anchor ? b.anchorPt[1] : 300;
    c.main.LbProp.Move(SX(c, cx - w / 2), SY(c, top), SX(c, w), SY(c, h));
}

void BoxMessage(Client& c, int seconds, const std::string& text) {
    // The seconds go on the first line. The width allows 14 table pixels per display-width unit of
    // the text.
    SetMessage(c, std::to_string(seconds) + "\n" + text, ui::kRed);
    PlaceOnAnchor(c, 14.0 * Width(text), 50);
}

ui::Image& Box(Client& c, int i) { return c.main.ImgProp[i]; }

void ShowBox(Client& c, int i, bool enabled) {
    if (!c.main.ImgProp.exists(i)) return;
    auto& b = c.props.box;
    auto& img = Box(c, i);
    // boxPos holds the x of box i at index i and its y at index i + 15. The size changes only when
    // boxSize is set.
    if (b.boxes) img.Move(SX(c, b.boxPos[static_cast<std::size_t>(i)]), SY(c, b.boxPos[static_cast<std::size_t>(i + 15)]));
    if (b.boxSize) {
        img.Width = SX(c, b.boxWH[0]);
        img.Height = SY(c, b.boxWH[1]);
    }
    img.picture = ui::Picture::Named(b.boxPicture);
    img.Stretch = true;
    img.Enabled = enabled;
    img.Visible = true;
    img.ZOrder(0);
}

// Moves images to their targets in 5 steps, 37 ms apart (a fifth of the way each step).
bool Fly(Client& c, std::vector<std::pair<ui::Image*, std::pair<double, double>>> moves) {
    std::vector<std::pair<double, double>> start;
    for (auto& [img, to] : moves) start.emplace_back(img->Left, img->Top);
    for (int step = 1; step <= 5; ++step) {
        for (std::size_t k = 0; k < moves.size(); ++k) {
            auto& [img, to] = moves[k];
            img->Move(start[k].first + (to.first - start[k].first) * step / 5,
                      start[k].second + (to.second - start[k].second) * step / 5);
        }
        if (!WaitMs(c, 37)) return false;
    }
    return true;
}

// Rounding a uniform value in 0..4 gives 0..4, with the two ends half as likely as the middle
// values. Example: groupStart 5 gives 5..9.
int RandomBox(int groupStart) {
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_real_distribution<double> d(0.0, 4.0);
    return groupStart + static_cast<int>(std::lround(d(rng)));
}

std::string Digits(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

// Positions with no coins get no line. Amounts are padded to the digit count of the largest
// absolute final amount, so the column lines up while counting: with 1200 as the largest, a
// running 35 shows as two spaces and 35.
std::string CountUpLines(Client& c, bool final) {
    auto& pr = c.props;
    double largest = 0;
    for (double v : c.settle.g_PropCoins) largest = std::max(largest, std::fabs(v));
    const std::size_t digits = Digits(largest).size();
    std::string out;
    for (int p = 0; p < 4; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (c.settle.g_PropCoins[i] == 0) continue;
        std::string amount = Digits(final ? c.settle.g_PropCoins[i] : pr.running[i]);
        if (amount.size() < digits) amount.insert(0, digits - amount.size(), ' ');
        if (!out.empty()) out += "\n";
        out += c.settle.g_PropExtra[i] + amount + "金币";
    }
    return out;
}

// The height is 50 for fewer than three lines, else 30 per line. Lines count two for each position
// with positive coins, plus each result line. Each tick adds coins / countUpTicks to a running
// amount. Clearing timedLabel lets the count-up take over TimerProp.
void StartCountUp(Client& c) {
    auto& pr = c.props;
    auto& st = c.settle;
    int lines = 0, widestTitle = 0, widestLine = 0;
    double largest = 0;
    for (int p = 0; p < 4; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (st.g_PropCoins[i] > 0) lines += 2;
        for (auto& l : ResultLines(c, p)) {
            ++lines;
            widestLine = std::max(widestLine, Width(l));
        }
        widestTitle = std::max(widestTitle, Width(st.g_PropExtra[i]));
        largest = std::max(largest, std::fabs(st.g_PropCoins[i]));
    }
    const int sum = static_cast<int>(Digits(largest).size()) + widestTitle;
    const double h = lines < 3 ? 50 : 30.0 * lines;
    const double w = sum > widestLine ? sum * 14.0 + 56 : (widestLine + 4) * 14.0;
    SetMessage(c, "", ui::Rgb{255, 255, 0});
    PlaceOnAnchor(c, w, h);
    pr.countUpTicks = c.props.box.countUpTicks;
    pr.countUpTick = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        pr.running[i] = 0;
        pr.stepAmount[i] = st.g_PropCoins[i] / pr.countUpTicks;
    }
    pr.countUpOn = true;
    pr.timedLabel = false;
    c.main.TimerProp->setInterval(c.props.box.countUpMs);
    c.main.TimerProp->setEnabled(true);
}

// Opens the chosen boxes: each flies to the centre and goes, then the count-up starts.
void OpenBoxes(Client& c, const std::vector<int>& opened) {
    auto& pr = c.props;
    auto& b = pr.box;
    pr.countdownOn = false;
    std::vector<std::pair<ui::Image*, std::pair<double, double>>> moves;
    for (int i : opened) {
        if (i < 0 || i >= kBoxes || !c.main.ImgProp.exists(i)) continue;
        Box(c, i).Enabled = false;
        const int g = i / 5 * 5;
        for (int k = g; k < g + 5; ++k)
            if (k != i) Box(c, k).Visible = false;
        if (b.centre) {
            const double w = b.boxSize ? b.boxWH[0] : 0, h = b.boxSize ? b.boxWH[1] : 0;
            moves.push_back({&Box(c, i), {SX(c, b.centrePt[0] - w / 2), SY(c, b.centrePt[1] - h / 2)}});
        }
    }
    if (!Fly(c, moves)) return;
    for (int i : opened)
        if (i >= 0 && i < kBoxes && c.main.ImgProp.exists(i)) Box(c, i).Visible = false;
    if (pr.g_PluginState == 2) PluginShowGif(c, true);
    StartCountUp(c);
}

void OpenOthers(Client& c) {
    std::vector<int> opened;
    for (int p = 1; p < 4; ++p)
        if (c.props.choice[static_cast<std::size_t>(p)] >= 0) opened.push_back(c.props.choice[static_cast<std::size_t>(p)]);
    OpenBoxes(c, opened);
}

void OpenOwn(Client& c, int i) {
    c.props.choice[0] = i;
    OpenBoxes(c, {i});
}

void FinishCountUp(Client& c) {
    auto& pr = c.props;
    pr.countUpOn = false;
    // The final amounts go to chat first, then every result line. The joined text goes to both the
    // ticker and the label.
    std::string all = CountUpLines(c, true);
    for (auto& line : Split(all, '\n')) AddSystemChatLine(c, line);
    for (int p = 0; p < 4; ++p)
        for (auto& line : ResultLines(c, p)) {
            AddSystemChatLine(c, line);
            all += (all.empty() ? "" : "\n") + line;
        }
    ShowTickerLine(c, all);
    c.main.LbProp.Caption = all;
    PluginShowGif(c, false);
    // The prizes fly from the centre to the players who chose.
    auto& b = pr.box;
    std::vector<std::pair<ui::Image*, std::pair<double, double>>> moves;
    const bool own = pr.choice[0] >= 0;
    for (int p = 0; p < 4; ++p) {
        // When the own player chose, only prize 0 flies. Otherwise each of positions 1..3 that
        // chose gets its prize, flying from the centre to dest, which holds x at p and y at p + 4.
        if (own ? p != 0 : (p == 0 || pr.choice[static_cast<std::size_t>(p)] < 0)) continue;
        if (!b.centre || !b.prizeDest || !c.main.ImgProp.exists(kPrizeBase + p)) continue;
        auto& img = c.main.ImgProp[kPrizeBase + p];
        const double w = b.prizeSize ? b.prizeWH[0] : 0, h = b.prizeSize ? b.prizeWH[1] : 0;
        img.picture = ui::Picture::Named(b.prizePicture);
        img.Stretch = true;
        img.Move(SX(c, b.centrePt[0] - w / 2), SY(c, b.centrePt[1] - h / 2), SX(c, w), SY(c, h));
        img.Visible = true;
        img.ZOrder(0);
        moves.push_back({&img, {SX(c, b.dest[static_cast<std::size_t>(p)] - w / 2),
                                SY(c, b.dest[static_cast<std::size_t>(p + 4)] - h / 2)}});
    }
    if (!Fly(c, moves)) return;
    // The kept settlement packet is sent only after the prizes arrive; an interrupted flight skips
    // it.
    SettleKeptPacket(c);
}

// Item type 6: a picture flies from one avatar to another.
void StartFlight(Client& c, const PluginItem& it) {
    // Needs four ints (from, to, width, height) and a picture, with both positions in 0..3. A free
    // slot is taken, or slot 0 is overwritten when all four are busy. Width and height are clamped
    // to 8..200 table pixels. ints2 may give the steps (default 12), the step ms (default 40) and
    // the hold ms (default 800).
    if (it.ints.size() < 4 || it.picture.empty()) return;
    const int from = it.ints[0], to = it.ints[1];
    if (from < 0 || from > 3 || to < 0 || to > 3) return;
    auto& f = c.main;
    int slot = -1;
    for (int k = 0; k < kFlights; ++k)
        if (!c.props.flights[static_cast<std::size_t>(k)].active) {
            slot = k;
            break;
        }
    if (slot < 0) slot = 0;
    const double w = SX(c, std::clamp(it.ints[2], 8, 200)), h = SY(c, std::clamp(it.ints[3], 8, 200));
    // Puts the picture's centre on the centre of that position's avatar.
    auto centre = [&](int pos, double& x, double& y) {
        auto& t = f.Tou[pos];
        x = t.Left + t.Width / 2 - w / 2;
        y = t.Top + t.Height / 2 - h / 2;
    };
    auto& fl = c.props.flights[static_cast<std::size_t>(slot)];
    fl = PropFlight{};
    fl.active = true;
    centre(from, fl.x0, fl.y0);
    centre(to, fl.x1, fl.y1);
    fl.steps = it.ints2.size() > 0 ? std::clamp(it.ints2[0], 1, 100) : 12;
    fl.stepMs = it.ints2.size() > 1 ? std::clamp(it.ints2[1], 10, 500) : kFlyTickMs;
    fl.holdMs = it.ints2.size() > 2 ? std::clamp(it.ints2[2], 0, 5000) : 800;
    auto& img = f.PropFly[slot];
    img.picture = ui::Picture::Named(ui::StorePicture(it.picture));
    img.Stretch = true;
    img.Move(fl.x0, fl.y0, w, h);
    img.Visible = true;
    img.ZOrder(0);
    // The shared timer always runs at the base tick; each flight's own pace is derived from it in
    // TimerFlyTick.
    f.TimerFly->setInterval(kFlyTickMs);
    if (!f.TimerFly->enabled()) f.TimerFly->setEnabled(true);
}

void TimerFlyTick(Client& c) {
    bool any = false;
    for (int k = 0; k < kFlights; ++k) {
        auto& fl = c.props.flights[static_cast<std::size_t>(k)];
        if (!fl.active) continue;
        auto& img = c.main.PropFly[k];
        // Each flight moves at its own pace, counted in the timer's ticks.
        const int ticksPerStep = std::max(1, fl.stepMs / kFlyTickMs);
        // heldMs counts timer ticks. While moving it paces the steps; after the last step it
        // restarts at 0 to time the hold. The hold compares ticks × 40 with holdMs, so 800 ms ends
        // after 20 ticks.
        ++fl.heldMs;
        if (fl.step < fl.steps) {
            if (fl.heldMs % ticksPerStep == 0) {
                ++fl.step;
                img.Move(fl.x0 + (fl.x1 - fl.x0) * fl.step / fl.steps, fl.y0 + (fl.y1 - fl.y0) * fl.step / fl.steps);
                if (fl.step == fl.steps) fl.heldMs = 0;
            }
        } else if (fl.heldMs * kFlyTickMs >= fl.holdMs) {
            fl.active = false;
            img.Visible = false;
        }
        any = any || fl.active;
    }
    // The timer stops once no flight remains active; StartFlight enables it again.
    if (!any) c.main.TimerFly->setEnabled(false);
}

void BankHover(Client& c, bool on) {
    // The picture is swapped only when the state changes: 451 while hovered, 450 otherwise.
    if (on == c.props.bankHovered) return;
    c.props.bankHovered = on;
    c.main.Bank.picture = ui::Picture::Gif(on ? 451 : 450);
}

// The handler already set runs first, then extra. Each call wraps the previous chain again.
void ChainMouseMove(ui::Control& ctl, std::function<void()> extra) {
    auto old = ctl.events.MouseMove;
    ctl.events.MouseMove = [old, extra](ui::Control& self, const ui::MouseEvent& e) {
        if (old) old(self, e);
        extra();
    };
}

}  // namespace

// Only element 0 of ImgProp is made here; its Click passes the element's index to ClickBox. The
// timers are created only when missing, so a second call keeps them. Hovering Bank lights it, and
// moving over Pic1 or imgLocation turns it back.
void BuildPropControls(Client& c) {
    auto& f = c.main;
    ui::Control* pic = &f.Pic1;
    f.addArrayElement(f.ImgProp, "ImgProp", 0, pic);
    f.ImgProp[0].Visible = false;
    f.ImgProp[0].Enabled = false;
    f.ImgProp[0].events.Click = [&c](ui::Control& ctl) { RunGuarded(c, [&] { ClickBox(c, ctl.Index()); }); };
    f.add(f.LbProp, "LbProp", pic);
    f.LbProp.Visible = false;
    f.LbProp.WordWrap = true;
    for (int k = 0; k < kFlights; ++k) {
        auto& img = f.addArrayElement(f.PropFly, "PropFly", k, pic);
        img.Visible = false;
    }
    c.props.flights.assign(kFlights, PropFlight{});
    if (!f.TimerProp) f.TimerProp = c.os.loop.makeTimer(Guarded(c, [&c] { TimerPropTick(c); }));
    if (!f.TimerFly) f.TimerFly = c.os.loop.makeTimer(Guarded(c, [&c] { TimerFlyTick(c); }));
    f.Bank.Visible = false;
    f.Bank.ToolTipText = "单击打开您的道具仓库";
    f.Bank.events.Click = [&c](ui::Control&) { RunGuarded(c, [&] {
        if (PluginLoaded(c)) PluginSetBankState(c, 0);
    }); };
    f.Bank.events.MouseMove = [&c](ui::Control&, const ui::MouseEvent&) { BankHover(c, true); };
    ChainMouseMove(f.Pic1, [&c] { BankHover(c, false); });
    ChainMouseMove(f.imgLocation, [&c] { BankHover(c, false); });
}

// Elements 1..18 join element 0. Indexes 0..14 are the boxes and 15..18 the prizes, all hidden and
// disabled until used.
void CreateBoxImages(Client& c) {
    auto& f = c.main;
    for (int i = 1; i < kBoxes + 4; ++i) f.ImgProp.Load(i);
    for (int i = 0; i < kBoxes + 4; ++i) {
        f.ImgProp[i].Visible = false;
        f.ImgProp[i].Enabled = false;
    }
}

// Stops the countdown, the count-up and the timed label along with TimerProp. Flights and TimerFly
// are left running.
void HidePropControls(Client& c) {
    auto& f = c.main;
    f.ImgProp.forEach([](ui::Image& img) {
        img.Visible = false;
        img.Enabled = false;
    });
    f.LbProp.Caption.clear();
    f.LbProp.Visible = false;
    auto& pr = c.props;
    pr.countdownOn = false;
    pr.countUpOn = false;
    pr.timedLabel = false;
    if (f.TimerProp) f.TimerProp->setEnabled(false);
}

void ActOnPluginItem(Client& c, const PluginItem& it) {
    auto& f = c.main;
    switch (it.type) {
    case ZV_ITEM_TEXT:
        if (!it.text.empty()) AddSystemChatLine(c, it.text);
        break;
    case ZV_ITEM_LABEL: {
        if (it.ints.size() < 4 || it.text.empty()) break;
        auto& l = f.LbProp;
        // The ints are width, height, left and top; the move takes ints[2] and ints[3] as the
        // position.
        l.Move(SX(c, it.ints[2]), SY(c, it.ints[3]), SX(c, it.ints[0]), SY(c, it.ints[1]));
        // Five or more ints2 set the style: [2] is the font size clamped to 6..48, [3] a BGR
        // colour, and [4] picks 1 right, 2 centre, anything else left.
        if (it.ints2.size() >= 5) {
            l.FontSize = std::clamp(it.ints2[2], 6, 48);
            l.ForeColor = FromBgr(it.ints2[3]);
            l.alignment = it.ints2[4] == 1 ? ui::Alignment::Right
                          : it.ints2[4] == 2 ? ui::Alignment::Center : ui::Alignment::Left;
        }
        l.Caption = it.text;
        l.Visible = true;
        l.ZOrder(0);
        // ints2[0] is the interval in ms (at least 10) and ints2[1] the tick count; the label
        // hides after that many ticks. While a count-up runs it keeps the timer, and no timing is
        // set.
        if (it.ints2.size() >= 2 && it.ints2[0] > 0 && it.ints2[1] > 0 && !c.props.countUpOn) {
            c.props.timedLabel = true;
            c.props.labelTicks = 0;
            c.props.labelTarget = it.ints2[1];
            f.TimerProp->setInterval(std::max(10, it.ints2[0]));
            f.TimerProp->setEnabled(true);
        }
        break;
    }
    case ZV_ITEM_PACKET:
        // Only bytes of exactly the packet size are sent; others are dropped.
        if (it.bytes.size() == ZORVAN_PLUGIN_PACKET_SIZE) {
            Packet p{};
            std::copy(it.bytes.begin(), it.bytes.end(), p.begin());
            SendPacket(c, p);
        }
        break;
    case ZV_ITEM_CLICK: {
        // atoi gives 0 for non-numeric text, so only avatars 1..3 can be clicked; hover accepts
        // 0..3.
        const int n = std::atoi(it.text.c_str());
        if (n >= 1 && n <= 3) ClickAvatar(c, n);
        break;
    }
    case ZV_ITEM_KEY: PressTableKey(c, std::atoi(it.text.c_str())); break;
    case ZV_ITEM_HOVER: {
        const int n = std::atoi(it.text.c_str());
        if (n >= 0 && n <= 3) ShowPlayerCard(c, n);
        break;
    }
    case ZV_ITEM_FLIGHT: StartFlight(c, it); break;
    default: Trace(c, "plugin item of unknown type " + std::to_string(it.type)); break;
    }
}

// With no box layout, or no results anywhere, the kept settlement is sent at once. Own results
// start an own game on enabled boxes 0..4. Otherwise each other position with results gets the
// next group of five, disabled, with its box picked at random in advance. Either way a five-second
// countdown starts.
void PlayBoxes(Client& c) {
    auto& pr = c.props;
    c.main.LbProp.Caption.clear();
    pr.choice = {-1, -1, -1, -1};
    pr.boxChosen = false;
    int first = -1;
    for (int p = 0; p < 4 && first < 0; ++p)
        if (HasResults(c, p)) first = p;
    if (first < 0 || !pr.box.boxes) {
        SettleKeptPacket(c);
        return;
    }
    std::string message;
    if (first == 0) {
        pr.ownGame = true;
        for (int i = 0; i < 5; ++i) ShowBox(c, i, true);
        message = "请选择一个宝箱打开";
    } else {
        pr.ownGame = false;
        int group = 0;
        for (int p = 1; p < 4; ++p) {
            if (!HasResults(c, p)) continue;
            const int start = group * 5;
            for (int i = start; i < start + 5; ++i) ShowBox(c, i, false);
            pr.choice[static_cast<std::size_t>(p)] = RandomBox(start);
            ++group;
        }
        message = "请等待其他玩家打开宝箱";
    }
    BoxMessage(c, 5, message);
    pr.countdownOn = true;
    pr.countdownSeconds = 5;
    pr.countdownTicks = 0;
}

// Each call takes one second off. The own player's box is picked at random when the count reaches
// 0. Other players' boxes open at 2, which from 5 is the third call. A choice already made just
// ends the countdown.
void BoxCountdownStep(Client& c) {
    auto& pr = c.props;
    --pr.countdownSeconds;
    if (pr.boxChosen) {
        pr.countdownOn = false;
        return;
    }
    // This uses OwnHasResults, while PlayBoxes chose the own game with HasResults.
    if (OwnHasResults(c)) {
        BoxMessage(c, std::max(0, pr.countdownSeconds), "请选择一个宝箱打开");
        if (pr.countdownSeconds <= 0) {
            pr.countdownOn = false;
            pr.boxChosen = true;
            OpenOwn(c, RandomBox(0));
        }
    } else {
        BoxMessage(c, std::max(0, pr.countdownSeconds), "请等待玩家打开宝箱");
        if (pr.countdownSeconds <= 2) {
            pr.countdownOn = false;
            OpenOthers(c);
        }
    }
}

void ClickBox(Client& c, int index) {
    auto& pr = c.props;
    // A click counts only during the countdown of an own game, only once, with the plug-in in
    // state 2, and only on boxes 0..4.
    if (pr.g_PluginState != 2 || pr.boxChosen || !pr.countdownOn || !pr.ownGame) return;
    if (index < 0 || index > 4) return;
    pr.boxChosen = true;
    OpenOwn(c, index);
}

void TimerPropTick(Client& c) {
    auto& pr = c.props;
    auto& f = c.main;
    // The timer is disabled on entry and re-enabled only to go on, so a finished phase leaves it
    // off.
    f.TimerProp->setEnabled(false);
    if (!pr.countUpOn) {
        if (!pr.timedLabel) return;
        if (++pr.labelTicks >= pr.labelTarget) {
            pr.timedLabel = false;
            f.LbProp.Visible = false;
            f.LbProp.Caption.clear();
            return;
        }
        f.TimerProp->setEnabled(true);
        return;
    }
    ++pr.countUpTick;
    // The caption shows the running amount before a step is added. With countUpTicks 4 and 100
    // coins, ticks 1..3 show 0, 25 and 50, and tick 4 finishes with the final 100.
    if (pr.countUpTick < pr.countUpTicks) {
        f.LbProp.Caption = CountUpLines(c, false);
        for (std::size_t i = 0; i < 4; ++i) pr.running[i] += pr.stepAmount[i];
        f.TimerProp->setEnabled(true);
        return;
    }
    FinishCountUp(c);
}

}  // namespace zorvan
