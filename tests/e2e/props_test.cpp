// Whole rounds with a prop plug-in (the recording one) at the reference server with props: the
// member calls in order, the treasure-box game before the score sheet, the 30 s guard, and tables
// whose plug-in is missing or fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/pump.h"
#include "e2e/local_table.h"
#include "props/plugin.h"
#include "props/roster.h"
#include "records/boards.h"
#include "records/settle.h"
#include "sim/recording_plugin.h"
#include "social/chat.h"
#include "table/seats.h"
#include "table/buttons.h"
#include "table/leave.h"

namespace zorvan::test {
namespace {

struct PropsTable {
    sim::RecordingPlugin rec;
    LocalTable t;
    LocalClient* me = nullptr;
    explicit PropsTable(bool withPlugin = true, int bots = 3) : t(Options(bots)) {
        me = &t.AddClient("carol", [&](LocalClient& lc) {
            // Field 14: props allowed at this table.
            lc.sim.system.cmdline = "carol$key$127.0.0.1$5000$一号房$0$$0$$$0$$$1$7";
            if (withPlugin) lc.sim.plugins.api = rec.api();
        });
        rec.activate();
    }
    static server::Options Options(int bots) {
        server::Options o;
        o.bots = bots;
        o.seed = 11;
        o.props = true;
        return o;
    }
    Client& c() { return *me->c; }
    bool Seated() { return t.RunUntil([&] { return c().seats.g_SeatedCount == 4; }, 20'000); }
    void Ready() {
        c().pump.g_TimeoutLimit = 0;
        c().main.AnNiu[2].events.Click(c().main.AnNiu[2]);
    }
    bool RoundEnded() {
        return t.RunUntil([&] { return rec.count("InitShowEnd") == 1; }, 30 * 60'000);
    }
    bool Settled() { return t.RunUntil([&] { return SettledRounds(c()) == 1; }, 60'000); }
    std::size_t Index(const std::string& call) {
        auto it = std::find(rec.calls.begin(), rec.calls.end(), call);
        return it == rec.calls.end() ? SIZE_MAX : static_cast<std::size_t>(it - rec.calls.begin());
    }
};

const std::string kOwnPrize = "宝箱奖励 20 金币00065535";

TEST(Props, WholeRoundCallsEveryMemberInOrderAndPlaysTheOwnBoxes) {
    PropsTable pt;
    pt.rec.propText[0] = kOwnPrize;
    pt.rec.propCoins[0] = 20;
    pt.rec.title[0] = "宝箱奖励：";
    ASSERT_TRUE(pt.Seated());
    Client& c = pt.c();
    auto& rec = pt.rec;
    // The start: Initdll with the command line, the box data, then every seated player.
    ASSERT_GE(rec.calls.size(), 6u);
    EXPECT_EQ(rec.calls[0], "Initdll(carol,key,DLL,varar,1,7)");
    EXPECT_EQ(rec.calls[1], "GetBaoInfo()");
    EXPECT_EQ(PluginState(c), 2);
    // Every member call is a line of the trace: name, arguments, state, result.
    const auto& trace = pt.me->sim.system.traceLines;
    EXPECT_NE(std::find(trace.begin(), trace.end(),
                        "plugin Initdll(\"carol\",\"key\",\"DLL\",\"varar\",1,7) state=1 -> 1"),
              trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "plugin GetBaoInfo() state=1 -> 1"), trace.end());
    EXPECT_TRUE(c.main.Bank.Visible);
    EXPECT_EQ(c.main.Bank.ToolTipText, "单击打开您的道具仓库");
    EXPECT_TRUE(std::any_of(rec.calls.begin(), rec.calls.end(),
                            [](const std::string& s) { return s.rfind("SetUserinfo(carol,carol,1,0,1,", 0) == 0; }));
    EXPECT_EQ(rec.count("SetUserinfo"), 4u);
    // The bank, a function key, an avatar and an outgoing prop packet.
    c.main.Bank.events.Click(c.main.Bank);
    OnTableKeyDown(c, 112, 0);
    c.main.Tou[2].events.Click(c.main.Tou[2]);
    sim::RecordingPlugin::Item packet;
    packet.type = 2;
    packet.bytes.assign(272, 0);
    packet.bytes[3] = 45;
    packet.bytes[9] = 1;
    rec.items.push_back(packet);
    sim::RecordingPlugin::Item shortPacket = packet;
    shortPacket.bytes.resize(100);  // not a packet: never sent
    rec.items.push_back(shortPacket);
    pt.t.Run(500);
    EXPECT_EQ(Count(pt.me->sent, 45), 1);
    EXPECT_LT(pt.Index("setbankstate(0)"), pt.Index("SetKeyDown(112)"));
    EXPECT_LT(pt.Index("SetKeyDown(112)"), pt.Index("ClickUser(2)"));

    pt.Ready();
    ASSERT_TRUE(pt.RoundEnded());
    // The server's prizes reached the plug-in before the round end.
    const auto prizes = pt.Index("Rec_MSG(272,cmd=46)");
    EXPECT_LT(prizes, pt.Index("InitShowEnd()"));
    EXPECT_LT(pt.Index("InitShowNext(1)"), pt.Index("InitShowEnd()")) << "the deal's call";
    // The box game: the own five boxes, enabled, with the countdown message.
    ASSERT_TRUE(pt.t.RunUntil([&] { return c.props.countdownOn; }, 2'000));
    EXPECT_EQ(SettledRounds(c), 0) << "the sheet waits for the boxes";
    for (int i = 0; i < 15; ++i) EXPECT_EQ(c.main.ImgProp[i].Visible, i < 5) << i;
    EXPECT_TRUE(c.main.ImgProp[0].Enabled);
    EXPECT_EQ(c.main.LbProp.Caption, "5\n请选择一个宝箱打开");
    // Nobody clicks: after 5 s a random own box opens, the count-up runs, the prize flies home.
    ASSERT_TRUE(pt.Settled());
    EXPECT_GE(c.props.choice[0], 0);
    EXPECT_LE(c.props.choice[0], 4);
    EXPECT_NE(c.main.LbProp.Caption.get().find("宝箱奖励：20金币"), std::string::npos) << c.main.LbProp.Caption;
    EXPECT_NE(c.main.LbProp.Caption.get().find("宝箱奖励 20 金币"), std::string::npos);
    const auto& col = ScoreBoard(c).State[0].items;
    EXPECT_NE(std::find(col.begin(), col.end(), "宝箱奖励 20 金币"), col.end());
    const auto gifOn = pt.Index("ShowGif(1,1)"), gifOff = pt.Index("ShowGif(1,0)");
    EXPECT_LT(pt.Index("GetScoreInfo()"), gifOn);
    EXPECT_LT(gifOn, gifOff);
    EXPECT_LT(gifOff, pt.Index("InitShowNext(0)"));
    // Leaving: the props are stored, then the plug-in is shut down.
    const std::size_t before = rec.calls.size();
    ConfirmExit(c);
    pt.t.Run(3'000);
    std::vector<std::string> tail(rec.calls.begin() + static_cast<std::ptrdiff_t>(before), rec.calls.end());
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(tail.front(), "UpdataMyProp(0)");
    EXPECT_EQ(tail.back(), "InitExit(0)");
    EXPECT_EQ(PluginState(c), 0);
    EXPECT_FALSE(c.main.Bank.Visible);
    EXPECT_EQ(pt.t.ended, 0);
}

TEST(Props, NobodyWonSettlesAtOnce) {
    PropsTable pt;
    ASSERT_TRUE(pt.Seated());
    pt.Ready();
    ASSERT_TRUE(pt.RoundEnded());
    const std::int64_t end = pt.t.loop.nowMs();
    ASSERT_TRUE(pt.Settled());
    EXPECT_LT(pt.t.loop.nowMs() - end, 2'000);
    EXPECT_EQ(pt.rec.count("ShowGif"), 0u);
    EXPECT_EQ(pt.rec.count("InitShowNext"), 2u);  // 1 at the deal, 0 after the sheet
    EXPECT_EQ(pt.rec.calls.back(), "InitShowNext(0)");
}

TEST(Props, TwoOtherWinnersUseTheFirstTwoGroups) {
    PropsTable pt;
    pt.rec.propText[1] = "宝箱奖励 10 金币00065535";
    pt.rec.propCoins[1] = 10;
    pt.rec.propText[3] = "宝箱奖励 15 金币00065535";
    pt.rec.propCoins[3] = 15;
    ASSERT_TRUE(pt.Seated());
    Client& c = pt.c();
    pt.Ready();
    ASSERT_TRUE(pt.RoundEnded());
    ASSERT_TRUE(pt.t.RunUntil([&] { return c.props.countdownOn; }, 2'000));
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(c.main.ImgProp[i].Visible, i < 10) << i;
        EXPECT_FALSE(c.main.ImgProp[i].Enabled) << i;
    }
    EXPECT_GE(c.props.choice[1], 0);
    EXPECT_LE(c.props.choice[1], 4);
    EXPECT_GE(c.props.choice[3], 5);
    EXPECT_LE(c.props.choice[3], 9);
    EXPECT_EQ(c.props.choice[2], -1);
    EXPECT_EQ(c.main.LbProp.Caption, "5\n请等待其他玩家打开宝箱");
    // A click on a box does nothing here: the others choose.
    c.main.ImgProp[0].events.Click(c.main.ImgProp[0]);
    EXPECT_FALSE(c.props.boxChosen);
    // At 2 seconds left the others' boxes open.
    pt.t.Run(2'500);
    EXPECT_EQ(c.main.LbProp.Caption, "3\n请等待玩家打开宝箱");
    ASSERT_TRUE(pt.Settled());
    EXPECT_NE(c.main.LbProp.Caption.get().find("10金币"), std::string::npos) << c.main.LbProp.Caption;
    EXPECT_NE(c.main.LbProp.Caption.get().find("15金币"), std::string::npos);
}

TEST(Props, OwnClickOpensThatBox) {
    PropsTable pt;
    pt.rec.propText[0] = kOwnPrize;
    pt.rec.propCoins[0] = 20;
    ASSERT_TRUE(pt.Seated());
    Client& c = pt.c();
    pt.Ready();
    ASSERT_TRUE(pt.RoundEnded());
    ASSERT_TRUE(pt.t.RunUntil([&] { return c.props.countdownOn; }, 2'000));
    c.main.ImgProp[3].events.Click(c.main.ImgProp[3]);
    EXPECT_EQ(c.props.choice[0], 3);
    for (int i : {0, 1, 2, 4}) EXPECT_FALSE(c.main.ImgProp[i].Visible) << i;
    ASSERT_TRUE(pt.Settled());
}

TEST(Props, SilentScoreInformationSettlesAfterThirtySeconds) {
    PropsTable pt;
    pt.rec.scoreAfterPolls = -1;
    pt.rec.propText[0] = kOwnPrize;  // never delivered
    ASSERT_TRUE(pt.Seated());
    pt.Ready();
    ASSERT_TRUE(pt.RoundEnded());
    const std::int64_t end = pt.t.loop.nowMs();
    pt.t.Run(29'900);
    EXPECT_TRUE(pt.c().settle.g_SettlePending) << "still waiting just before the guard";
    // The sheet's own pauses (about 2.5 s) run inside the tick that settles.
    ASSERT_TRUE(pt.t.RunUntil([&] { return !pt.c().settle.g_SettlePending; }, 5'000));
    EXPECT_LT(pt.t.loop.nowMs() - end, 33'000);
    ASSERT_TRUE(pt.Settled());
    EXPECT_EQ(pt.rec.calls.back(), "InitShowNext(0)");
    const auto& col = ScoreBoard(pt.c()).State[0].items;
    EXPECT_EQ(std::find(col.begin(), col.end(), "宝箱奖励 20 金币"), col.end()) << "empty prop results";
}

// The plug-in's outgoing items act on the table; items with short arrays or of unknown types do
// nothing.
TEST(Props, OutgoingItemsActOnTheTable) {
    PropsTable pt;
    ASSERT_TRUE(pt.Seated());
    Client& c = pt.c();
    auto& rec = pt.rec;
    using Item = sim::RecordingPlugin::Item;
    auto push = [&](Item it) { rec.items.push_back(std::move(it)); };
    Item text{0, "道具消息", {}, {}, {}, {}};
    push(text);
    push(Item{1, "不显示", {}, {}, {100, 20, 300}, {}});  // three of the four places: ignored
    push(Item{1, "送你一朵花", {}, {}, {200, 30, 400, 500}, {100, 3, 12, 255, 2}});
    pt.t.Run(120);
    EXPECT_EQ(c.main.Sysmsg[1].items.back(), "道具消息");
    EXPECT_TRUE(c.main.LbProp.Visible);
    EXPECT_EQ(c.main.LbProp.Caption, "送你一朵花");
    EXPECT_EQ(c.main.LbProp.ForeColor, (ui::Rgb{255, 0, 0}));
    pt.t.Run(400);  // three ticks of 100 ms: the timed label goes
    EXPECT_FALSE(c.main.LbProp.Visible);
    EXPECT_EQ(c.main.LbProp.Caption, "");

    push(Item{3, "2", {}, {}, {}, {}});
    push(Item{5, "3", {}, {}, {}, {}});
    push(Item{9, "", {}, {}, {}, {}});
    push(Item{6, "", {}, rec.boxPicture, {0, 7, 40, 40}, {}});  // position 7: no such avatar
    push(Item{6, "", {}, rec.boxPicture, {0, 2}, {}});           // short: ignored
    push(Item{6, "", {}, rec.boxPicture, {3, 0, 40, 40}, {4, 50, 200}});
    pt.t.Run(200);
    EXPECT_EQ(ReplyPrefix(c), "你对" + PositionName(c, 2) + "说 ：");
    EXPECT_TRUE(PlayerCard(c).Visible);
    ASSERT_TRUE(c.main.PropFly[0].Visible);
    EXPECT_FALSE(c.main.PropFly[1].Visible);
    pt.t.Run(600);
    auto& fly = c.main.PropFly[0];
    auto& own = c.main.Tou[0];
    EXPECT_NEAR(fly.Left + fly.Width / 2, own.Left + own.Width / 2, 1) << "landed on the own avatar";
    pt.t.Run(300);
    EXPECT_FALSE(fly.Visible);
    EXPECT_TRUE(rec.items.empty());
}

// Box data shorter than what the game reads: the boxes stay where they are, the sheet comes at once.
TEST(Props, ShortBoxDataSettlesWithoutTheGame) {
    PropsTable pt;
    pt.rec.boxPos.resize(29);
    pt.rec.propText[0] = kOwnPrize;
    pt.rec.propCoins[0] = 20;
    ASSERT_TRUE(pt.Seated());
    pt.Ready();
    ASSERT_TRUE(pt.RoundEnded());
    ASSERT_TRUE(pt.Settled());
    EXPECT_EQ(pt.rec.count("ShowGif"), 0u);
    const auto& col = ScoreBoard(pt.c()).State[0].items;
    EXPECT_NE(std::find(col.begin(), col.end(), "宝箱奖励 20 金币"), col.end()) << "the results still count";
}

// A shutdown asked for while the round end waits for the plug-in waits for the sheet.
TEST(Props, ShutdownDuringTheRoundEndWaitsForTheSheet) {
    PropsTable pt;
    pt.rec.scoreAfterPolls = 40;  // two seconds
    ASSERT_TRUE(pt.Seated());
    pt.Ready();
    ASSERT_TRUE(pt.RoundEnded());
    ASSERT_TRUE(PluginEndDisplayActive(pt.c()));
    PluginMarkEndDisplayClose(pt.c());
    pt.t.Run(1'000);
    EXPECT_EQ(pt.rec.count("InitExit"), 0u) << "not while the round end waits";
    EXPECT_TRUE(PluginLoaded(pt.c()));
    ASSERT_TRUE(pt.Settled());
    EXPECT_EQ(pt.rec.count("InitExit"), 1u);
    EXPECT_LT(pt.Index("GetScoreInfo()"), pt.Index("InitExit(0)"));
}

// Leaving while the round end waits for the plug-in: the kept round is dropped with the table, never
// settled later, and the plug-in is shut down.
TEST(Props, LeavingDropsTheWaitingRoundEnd) {
    PropsTable pt;
    pt.rec.scoreAfterPolls = -1;
    ASSERT_TRUE(pt.Seated());
    pt.Ready();
    ASSERT_TRUE(pt.RoundEnded());
    ConfirmExit(pt.c());
    pt.t.Run(40'000);
    EXPECT_EQ(SettledRounds(pt.c()), 0);
    EXPECT_FALSE(pt.c().settle.g_SettlePending);
    EXPECT_EQ(pt.rec.calls.back(), "InitExit(0)");
    EXPECT_EQ(pt.t.ended, 0);
}

// A plug-in whose every call fails, or throws, once it has started: the round still settles (after
// the guard) and the table goes on.
TEST(Props, FailingOrThrowingPluginIsSurvived) {
    for (bool throwing : {false, true}) {
        SCOPED_TRACE(throwing);
        PropsTable pt;
        ASSERT_TRUE(pt.Seated());
        EXPECT_TRUE(PluginLoaded(pt.c()));
        (throwing ? pt.rec.throwEverything : pt.rec.failEverything) = true;
        pt.c().main.Bank.events.Click(pt.c().main.Bank);
        pt.Ready();
        ASSERT_TRUE(pt.RoundEnded());
        ASSERT_TRUE(pt.Settled());
        EXPECT_EQ(pt.t.ended, 0);
        EXPECT_TRUE(pt.me->sim.dialogs.shown.empty());
    }
}

// No plug-in file (or one that does not load or speaks another version: the host answers the
// same), or a plug-in that declines to start: a whole round without props and without a message.
TEST(Props, MissingOrDecliningPluginPlaysWithoutProps) {
    for (bool declining : {false, true}) {
        SCOPED_TRACE(declining);
        PropsTable pt(declining);
        pt.rec.initResult = 0;
        ASSERT_TRUE(pt.Seated());
        Client& c = pt.c();
        EXPECT_FALSE(PluginLoaded(c));
        EXPECT_FALSE(c.main.Bank.Visible);
        EXPECT_EQ(pt.me->sim.plugins.loads, 1) << "tried once at the table";
        pt.Ready();
        ASSERT_TRUE(pt.t.RunUntil([&] { return SettledRounds(c) == 1; }, 30 * 60'000));
        EXPECT_EQ(pt.t.ended, 0);
        EXPECT_TRUE(pt.me->sim.dialogs.shown.empty());
        EXPECT_EQ(pt.rec.calls.size(), declining ? 1u : 0u);
        EXPECT_FALSE(c.main.LbProp.Visible);
    }
}

}  // namespace
}  // namespace zorvan::test
