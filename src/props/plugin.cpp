/*
 * Bridges the client and a prop plug-in reached through a ZvPluginApi table of member pointers.
 * g_PluginState is -1 when the plug-in is missing or was refused, 0 when it is not started, 1 when
 * it is started, and 2 when it is started with the box game. PluginTryLoad starts it at most once
 * per table until PluginShutdown or PluginTableLeft clears `tried`. Every member call goes through
 * ZV_CALL, Member and Call, so a member that is absent, fails or throws reads as -1. At the round
 * end, HandleSettlement keeps the packet and sets settleState 1. PollPlugin then drains outgoing
 * items each tick and, through PendingSettlementStep, either fetches the score information or
 * gives up, and finally PlayBoxes or SettleKeptPacket.
 */
#include "props/plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "core/client.h"
#include "core/trace.h"
#include "props/item.h"
#include "props/roster.h"
#include "records/settle.h"
#include "view/view.h"
#include "text/gbk.h"
#include "ui/picture_store.h"
#include "zorvan/plugin.h"

namespace zorvan {
namespace {

// Quoted text is used only in the trace's argument strings, never passed to the plug-in.
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Text crosses to the plug-in as GBK bytes.
std::vector<std::uint8_t> Gbk(const std::string& utf8) { return text::Utf8ToGbk(utf8); }

// An empty vector is passed as a null pointer with length 0. The view borrows `b`, so the vector
// must outlive the member call.
ZvBytes Bytes(const std::vector<std::uint8_t>& b) {
    return ZvBytes{b.empty() ? nullptr : b.data(), static_cast<std::int32_t>(b.size())};
}

// A plug-in's bytes, checked: a null pointer or a negative length is no bytes; at most 1 MiB.
std::vector<std::uint8_t> Copy(const ZvBytes& b) {
    // A length of 0 or above 1048576 gives no bytes at all; oversized data is dropped, not
    // truncated.
    if (!b.data || b.len <= 0 || b.len > (1 << 20)) return {};
    return std::vector<std::uint8_t>(b.data, b.data + b.len);
}
// GBK bytes from the plug-in become UTF-8 after the same size checks, so bad or oversized text
// becomes "".
std::string Text(const ZvBytes& b) {
    auto v = Copy(b);
    return text::GbkToUtf8(std::span<const std::uint8_t>(v));
}
// The same rule as Copy, capped at 4096 ints.
std::vector<int> Ints(const ZvInts& a) {
    if (!a.data || a.count <= 0 || a.count > 4096) return {};
    return std::vector<int>(a.data, a.data + a.count);
}

// The member's pointer when the plug-in is started and has the member.
template <class F>
F Member(const Client& c, F ZvPluginApi::*m) {
    // Below state 1 (not started or refused), this returns null, and ZV_CALL yields -1 without
    // calling anything.
    if (!c.props.api || c.props.g_PluginState < 1) return nullptr;
    return c.props.api->*m;
}

// Calls a member with errors ignored: a missing member, a negative result or an exception thrown
// through the interface all come back as -1. Every call is a line of the trace, except that the
// members polled on every tick (CheckSendBuff, GetScoreInfo) log a run of "nothing" answers once.
template <class Fn>
int Call(Client& c, const char* name, const std::string& args, Fn&& fn) {
    int result = -1;
    try {
        result = fn();
    } catch (...) {
        result = -1;
        Trace(c, std::string("plugin ") + name + " threw");
    }
    const bool polled = std::strcmp(name, "CheckSendBuff") == 0 || std::strcmp(name, "GetScoreInfo") == 0;
    // Names starting with 'C' use lastCheckResult; this reference is only read or written for the
    // two polled members.
    int& last = name[0] == 'C' ? c.props.lastCheckResult : c.props.lastScoreResult;
    // For example, CheckSendBuff returning 0, 0, 0 logs the first 0 only if the previous answer
    // was non-zero, then stays silent until a different answer arrives.
    if (!polled || result != 0 || last != 0)
        Trace(c, std::string("plugin ") + name + "(" + args + ") state=" + std::to_string(c.props.g_PluginState) +
                     " -> " + std::to_string(result));
    if (polled) last = result;
    return result;
}

// The member name is stringised for the trace. `args` is trace text only; the values after it are
// the real arguments, and the result is narrowed to int.
#define ZV_CALL(c, member, args, ...)                                                       \
    Call(c, #member, args, [&]() -> int {                                                   \
        auto fn = Member(c, &ZvPluginApi::member);                                          \
        return fn ? static_cast<int>(fn(__VA_ARGS__)) : -1;                                 \
    })

// A prop text from the plug-in, kept only in the shape settlement reads: items joined by "|",
// each ending in 8 decimal digits of a colour up to 16777215. Items of another shape are dropped,
// so that a faulty plug-in cannot break the score sheet.
std::string CheckedPropText(Client& c, const std::string& in) {
    if (in.empty()) return {};
    std::string out;
    std::size_t at = 0;
    while (true) {
        std::size_t bar = in.find('|', at);
        // For the last item, `bar` is npos and the substring takes the rest of the input.
        std::string item = in.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        // For example, "x00255000" ends in 00255000, which is at most 16777215, so it is kept.
        // "x99999999" is too large, and an empty item from "a||b" is too short, so both are
        // dropped.
        bool ok = item.size() >= 8;
        if (ok) {
            const std::string digits = item.substr(item.size() - 8);
            ok = std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) &&
                 std::stol(digits) <= 16777215;
        }
        // Only kept items are re-joined, so no empty separators remain.
        if (ok) out += (out.empty() ? "" : "|") + item;
        else Trace(c, "plugin prop text item dropped: " + item);
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    return out;
}

// GetScoreInfo while the round end waits; true when the plug-in filled the results.
bool FetchScoreInfo(Client& c) {
    // Zeroed, so any field the plug-in leaves unset reads as null, with no bytes and 0 coins.
    ZvScoreInfo info{};
    const int r = ZV_CALL(c, GetScoreInfo, "", &info);
    // Only 1 counts. Any other answer leaves the round end waiting, and the next tick asks again.
    if (r != 1) return false;
    auto& st = c.settle;
    for (std::size_t p = 0; p < 4; ++p) {
        st.g_PropText[p] = CheckedPropText(c, Text(info.propText[p]));
        const double coins = info.propCoins[p];
        // NaN, infinity or a magnitude of 1e12 or more is stored as 0 coins.
        st.g_PropCoins[p] = std::isfinite(coins) && std::fabs(coins) < 1e12 ? coins : 0;
        st.g_PropExtra[p] = Text(info.title[p]);
    }
    return true;
}

// The pending round end, on every tick: the score information (the box game in state 2), or
// settlement without props once the plug-in is gone or the guard ran out.
void PendingSettlementStep(Client& c) {
    auto& pr = c.props;
    // Acts only while a kept packet waits in settleState 1 and before the score information was
    // taken; scoreInfoIn stops a second fetch.
    if (!c.settle.g_SettlePending || pr.settleState != 1 || pr.scoreInfoIn) return;
    // settleSinceMs is set by PluginStartEndDisplay when the round end begins.
    const bool expired = c.os.loop.nowMs() - pr.settleSinceMs >= kScoreInfoGuardMs;
    if (!PluginLoaded(c) || expired) {
        Trace(c, expired ? "plugin score information timed out: settling without props"
                         : "plugin gone: settling without props");
        // The props of all four seats are cleared, so the settlement shows none.
        for (std::size_t p = 0; p < 4; ++p) {
            c.settle.g_PropText[p].clear();
            c.settle.g_PropCoins[p] = 0;
            c.settle.g_PropExtra[p].clear();
        }
        SettleKeptPacket(c);
        return;
    }
    if (!FetchScoreInfo(c)) return;
    pr.scoreInfoIn = true;
    pr.scoreInfoReady = false;
    // State 2 means GetBaoInfo succeeded at start, so the box game runs before settlement.
    if (pr.g_PluginState == 2) PlayBoxes(c);
    else SettleKeptPacket(c);
}

void OutgoingItems(Client& c) {
    // The count of waiting items; -1 on any error leaves the loop empty.
    const int n = ZV_CALL(c, CheckSendBuff, "");
    // At most 64 items are taken per tick.
    for (int i = 0; i < std::min(n, 64); ++i) {
        // Checked before every item, so the drain stops once the state drops below 1 while items
        // are being handled.
        if (!PluginLoaded(c)) return;
        ZvSendItem raw{};
        if (ZV_CALL(c, GetSendBuff, "", &raw) != 1) return;
        PluginItem item;
        item.type = raw.type;
        item.picture = Copy(raw.picture);
        item.text = Text(raw.text);
        item.bytes = Copy(raw.bytes);
        item.ints = Ints(raw.ints);
        item.ints2 = Ints(raw.ints2);
        ActOnPluginItem(c, item);
    }
}

void CopyBoxData(Client& c, const ZvBaoInfo& b) {
    auto& d = c.props.box;
    // Copies the first into.size() ints. With fewer ints, the destination is left as it was and
    // the flag is false. For example, a 2-int destination given 3 ints takes the first two.
    auto take = [](const ZvInts& a, auto& into) {
        auto v = Ints(a);
        if (v.size() < into.size()) return false;
        std::copy_n(v.begin(), into.size(), into.begin());
        return true;
    };
    d.boxes = take(b.boxPos, d.boxPos);
    d.centre = take(b.centre, d.centrePt);
    d.prizeDest = take(b.prizeDest, d.dest);
    d.anchor = take(b.labelAnchor, d.anchorPt);
    d.boxSize = take(b.boxSize, d.boxWH);
    d.prizeSize = take(b.prizeSize, d.prizeWH);
    // Both values need two ints; otherwise the previous count-up settings stay.
    if (b.countUp.data && b.countUp.count >= 2) {
        // At least 10 ms and one tick; at most half a second and 200 ticks, so the round end
        // never waits long on a count-up.
        d.countUpMs = std::clamp<int>(b.countUp.data[0], 10, 500);
        d.countUpTicks = std::clamp<int>(b.countUp.data[1], 1, 200);
    }
    d.boxPicture = ui::StorePicture(Copy(b.boxPicture));
    d.prizePicture = ui::StorePicture(Copy(b.prizePicture));
}

}  // namespace

// True in states 1 and 2.
bool PluginLoaded(const Client& c) { return c.props.g_PluginState >= 1; }
int PluginState(const Client& c) { return c.props.g_PluginState; }

// ---- the start and the roster ----

bool PluginExists(const Client& c) { return c.props.api != nullptr && c.props.g_PluginState >= 1; }

// PluginShutdown leaves state 0; -1 then makes PluginTryLoad skip until PluginTableLeft turns it
// back into 0.
void PluginDisable(Client& c) {
    if (c.props.g_PluginState >= 1) PluginShutdown(c, 0);
    c.props.g_PluginState = -1;
}

void PluginTryLoad(Client& c) {
    auto& pr = c.props;
    // One attempt per table; `tried` is cleared again only by PluginShutdown and PluginTableLeft.
    if (pr.g_PluginState != 0 || pr.tried) return;
    pr.tried = true;
    // Only connected, and only with a plug-in file that loads and speaks our version.
    std::string why = "no plug-in host";
    const ZvPluginApi* api = nullptr;
    if (c.os.socket.state() != platform::Socket::kConnected) why = "not connected";
    else if (c.os.plugins) api = c.os.plugins->load(&why);
    if (!api) {
        Trace(c, "plugin not started: " + why);
        // -1 blocks any retry until the table is left.
        pr.g_PluginState = -1;
        return;
    }
    pr.api = api;
    // Set before Initdll, because Member refuses every call below state 1.
    pr.g_PluginState = 1;
    const auto account = Gbk(c.login.g_Account);
    const auto key = Gbk(c.login.g_LoginKey);
    // These vectors and the GBK copies above must live until Initdll returns, since ZvInit only
    // borrows them.
    const std::vector<std::uint8_t> kind{'D', 'L', 'L'}, tag{'v', 'a', 'r', 'a', 'r'};
    ZvInit init{Bytes(account), Bytes(key), Bytes(kind), c.os.plugins->mainWindowHandle(), Bytes(tag), api,
                FullLayout(c) ? 1 : 2, c.login.g_PluginParam};
    const int ok = ZV_CALL(c, Initdll,
                           Quote(c.login.g_Account) + "," + Quote(c.login.g_LoginKey) + ",\"DLL\",\"varar\"," +
                               std::to_string(init.layoutMode) + "," + std::to_string(init.pluginParam),
                           &init);
    // A refusal returns to state 0 while `tried` stays true, so there is no new attempt at this
    // table.
    if (ok != 1) {
        pr.api = nullptr;
        pr.g_PluginState = 0;
        return;
    }
    ZvBaoInfo bao{};
    // A box layout from the plug-in switches on the box game, state 2.
    if (ZV_CALL(c, GetBaoInfo, "", &bao) == 1) {
        pr.g_PluginState = 2;
        CopyBoxData(c, bao);
    }
    // The bank button, the key preview and the box images.
    c.main.Bank.Visible = true;
    c.main.Bank.ZOrder(0);
    CreateBoxImages(c);
}

void PluginClearUser(Client& c, int position) {
    ZV_CALL(c, ClearUser, std::to_string(position), position);
}

bool PluginSetUserinfo(Client& c, const std::string& nickname, const std::string& account, int seatBit, int position,
                       bool creditNotZero, int sex, const std::string& title, const std::string& avatar) {
    const auto n = Gbk(nickname), a = Gbk(account), t = Gbk(title), av = Gbk(avatar);
    // Any result but 0 counts as yes. For example, -1 from a missing member returns true.
    const int r = ZV_CALL(c, SetUserinfo,
                          Quote(nickname) + "," + Quote(account) + "," + std::to_string(seatBit) + "," +
                              std::to_string(position) + "," + (creditNotZero ? "1" : "0") + "," +
                              std::to_string(sex) + "," + Quote(title) + "," + Quote(avatar),
                          Bytes(n), Bytes(a), seatBit, position, creditNotZero ? 1 : 0, sex, Bytes(t), Bytes(av));
    // Only an explicit "no" stops the plug-in; an error is ignored like every other.
    return r != 0;
}

bool PluginEndDisplayActive(const Client& c) { return c.props.settleState == 1 && c.settle.g_SettlePending; }
void PluginMarkEndDisplayClose(Client& c) { c.props.exitAfterSettle = true; }

void PluginStartEndDisplay(Client& c) {
    auto& pr = c.props;
    // settleState is 0 with no round end, 1 while waiting for the plug-in, and 2 once finished.
    pr.settleState = 1;
    pr.scoreInfoIn = false;
    pr.settleSinceMs = c.os.loop.nowMs();
    ZV_CALL(c, InitShowEnd, "");
}

void HandleSettlement(Client& c, const Packet& p) {
    BeginSettlement(c);
    if (!PluginLoaded(c)) {
        // PluginFinishEndDisplay acts only in settleState 1.
        if (SuanFen(c, p)) PluginFinishEndDisplay(c);
        return;
    }
    auto& st = c.settle;
    st.g_SettlePending = true;
    for (std::size_t pos = 0; pos < 4; ++pos) {
        st.g_PropText[pos].clear();
        st.g_PropCoins[pos] = 0;
        st.g_PropExtra[pos].clear();
    }
    // The packet is copied, so it survives until the polling settles it.
    st.g_SettlePacket = p;
    PluginStartEndDisplay(c);
}

void PluginFinishEndDisplay(Client& c) {
    auto& pr = c.props;
    if (pr.settleState != 1) return;
    // A close asked for during the round end is carried out only here, after settlement, and the
    // flag is cleared first.
    if (pr.exitAfterSettle) {
        pr.exitAfterSettle = false;
        pr.settleState = 0;
        PluginShutdown(c, 0);
    } else {
        pr.settleState = 2;
    }
}

// ---- member calls ----

void ForwardToPlugin(Client& c, const Packet& p) {
    // The plug-in gets the whole packet; the trace shows only its command number.
    ZV_CALL(c, Rec_MSG, "cmd=" + std::to_string(CommandOf(p)), p.data(), static_cast<std::int32_t>(p.size()));
}

void MarkScoreInfoReady(Client& c) { c.props.scoreInfoReady = true; }

void PluginRecState(Client& c, int code, bool on) {
    ZV_CALL(c, rec_state, std::to_string(code) + "," + (on ? "1" : "0"), code, on ? 1 : 0);
}

void PluginShutdown(Client& c, int how) {
    auto& pr = c.props;
    // InitExit is sent only to a started plug-in, but the reset below runs in every case.
    if (pr.g_PluginState >= 1) ZV_CALL(c, InitExit, std::to_string(how), how);
    pr.api = nullptr;
    pr.g_PluginState = 0;
    // Clearing `tried` lets PluginTryLoad start the plug-in again.
    pr.tried = false;
    pr.exitAfterSettle = false;
    c.main.Bank.Visible = false;
    HidePropControls(c);
}

void PluginShowGif(Client& c, bool on) { ZV_CALL(c, ShowGif, std::string("1,") + (on ? "1" : "0"), 1, on ? 1 : 0); }
void PluginTableLeft(Client& c) {
    auto& pr = c.props;
    // Only a waiting round end is dropped; a finished one (2) keeps its state.
    if (pr.settleState == 1) pr.settleState = 0;
    pr.scoreInfoIn = false;
    pr.exitAfterSettle = false;
    c.settle.g_SettlePending = false;
    // A refusal (-1) becomes 0 so the next table tries again; states 1 and 2 are kept.
    if (pr.g_PluginState < 0) pr.g_PluginState = 0;
    pr.tried = false;
    HidePropControls(c);
}

void PluginFixBuffPos(Client& c) { ZV_CALL(c, FixBuffPos, ""); }
void PluginSetBankState(Client& c, int state) { ZV_CALL(c, setbankstate, std::to_string(state), state); }
void PluginSetKeyDown(Client& c, int keyCode) { ZV_CALL(c, SetKeyDown, std::to_string(keyCode), keyCode); }
void PluginUpdateMyProp(Client& c, bool on) { ZV_CALL(c, UpdataMyProp, on ? "1" : "0", on ? 1 : 0); }
void PluginClickUser(Client& c, int position) {
    if (PluginLoaded(c)) ZV_CALL(c, ClickUser, std::to_string(position), position);
}

void PropsNewDeal(Client& c) {
    HidePropControls(c);
    auto& pr = c.props;
    // -1 marks no choice for any seat.
    pr.choice = {-1, -1, -1, -1};
    pr.boxChosen = false;
    // A new deal sends InitShowNext(1); the end of settlement sends InitShowNext(0).
    ZV_CALL(c, InitShowNext, "1", 1);
    for (std::size_t p = 0; p < 4; ++p) {
        c.settle.g_PropText[p].clear();
        c.settle.g_PropCoins[p] = 0;
        c.settle.g_PropExtra[p].clear();
    }
}

void SettleKeptPacket(Client& c) {
    auto& pr = c.props;
    pr.countdownOn = false;
    pr.countUpOn = false;
    pr.scoreInfoIn = false;
    // With nothing kept, only the flags above are cleared and the plug-in is not told.
    if (!c.settle.g_SettlePending) return;
    const Packet kept = c.settle.g_SettlePacket;
    if (SuanFen(c, kept)) PluginFinishEndDisplay(c);
    // When SuanFen returns false, PluginFinishEndDisplay is skipped, and without this
    // PendingSettlementStep would keep acting in state 1.
    if (pr.settleState == 1) pr.settleState = 2;  // settlement left early (the table went)
    ZV_CALL(c, InitShowNext, "0", 0);
}

void PollPlugin(Client& c) {
    if (PluginLoaded(c)) OutgoingItems(c);
    // Runs even with no plug-in loaded, so a round end whose plug-in went away still settles.
    PendingSettlementStep(c);
    // For example, ticks 1 to 19 only count up; the 20th calls BoxCountdownStep and restarts the
    // count.
    if (c.props.countdownOn && ++c.props.countdownTicks >= 20) {
        c.props.countdownTicks = 0;
        BoxCountdownStep(c);
    }
}

}  // namespace zorvan
