// Leaving the table, the server closing it, the silent reconnect and the lobby's messages.
#include <functional>
#include <string>
#include <vector>

#include "app/window_proc.h"
#include "round/table_fixture.h"
#include "shell/shell.h"
#include "table/buttons.h"
#include "table/leave.h"

namespace zorvan::testing {
namespace {

struct LeaveTest : TableFixture {
    LeaveTest() {
        c.login.g_ServerHost = "table.example";
        c.login.g_ServerPort = 7000;
        c.login.g_LoginPacket = MakePacket(18);
        HandlePlayerInfo(c, PlayerInfo(2, 2, "me"));
        HandlePlayerInfo(c, PlayerInfo(2, 4, "p4"));
    }
    // Connects the simulated socket and runs the loop 10 ms so the connect completes. It then
    // clears what was written, so each test's Written() holds only the packets sent after this
    // point. The ASSERT only returns from this helper, not from the calling test.
    void Connect() {
        sim.socket.connect("table.example", 7000);
        loop.runFor(10);
        ASSERT_EQ(sim.socket.state(), platform::Socket::kConnected);
        sim.socket.written.clear();
    }
    // The packets the client wrote to the socket, in order.
    std::vector<Packet> Written() const {
        // Splits the raw byte stream into 272-byte packets in write order; a trailing partial
        // packet is dropped, so a short write shows up as a missing packet.
        std::vector<Packet> out;
        for (std::size_t at = 0; at + 272 <= sim.socket.written.size(); at += 272) {
            Packet p{};
            std::copy_n(sim.socket.written.begin() + static_cast<long>(at), 272, p.begin());
            out.push_back(p);
        }
        return out;
    }
    std::vector<int> LobbyMessages() const {
        // Message ids the desk recorded as sent to the lobby window, oldest first; the tests
        // compare the last entry as the reply.
        std::vector<int> out;
        for (auto& m : desk.to(kLobby)) out.push_back(m.msg);
        return out;
    }
    bool LobbyGot(int msg) const {
        for (int m : LobbyMessages())
            if (m == msg) return true;
        return false;
    }
};

TEST_F(LeaveTest, LeaveNowWritesLeavePacketDirectlyThenGoesIdle) {
    // StartPump runs with a game in progress so the leave has timers and a live game to tear down.
    Connect();
    StartPump(c);
    c.round.g_GameInProgress = true;
    MainWindowProc(c, kMsgLeaveNow, 0, 0);
    auto w = Written();
    ASSERT_EQ(w.size(), 1u);
    // Byte 3 is the command; 16 here is the same command the ready packet uses.
    EXPECT_EQ(w[0][3], 16);
    EXPECT_EQ(w[0][6], 2);  // own seat bit
    EXPECT_EQ(w[0][14], 1);
    EXPECT_EQ(QueuedSendPackets(c), 0);  // never through the send ring
    EXPECT_EQ(sim.socket.state(), platform::Socket::kClosed);
    EXPECT_FALSE(c.main.TimerBong->enabled());
    EXPECT_FALSE(c.main.TimerKeepAlive->enabled());
    // Every seat slot is wiped, not just the player's own, so the next table starts from an empty
    // roster.
    for (auto& p : c.seats.player) {
        EXPECT_TRUE(p.name.empty());
        EXPECT_EQ(p.seat, 0);
    }
    EXPECT_EQ(c.seats.g_SeatedCount, 0);
    EXPECT_FALSE(c.round.g_GameInProgress);
    EXPECT_TRUE(c.table.g_ButtonPressed[2]);
    EXPECT_EQ(c.main.windowState, ui::WindowState::Minimised);
    EXPECT_FALSE(LobbyGot(kMsgLeaveNow));  // leave-now is not answered
}

TEST_F(LeaveTest, LeavingWhileDisconnectedWritesNothing) {
    // The fixture never connected, so the leave writes nothing, yet it still clears the seats.
    MainWindowProc(c, kMsgLeaveNow, 0, 0);
    EXPECT_TRUE(sim.socket.written.empty());
    EXPECT_TRUE(c.seats.player[0].name.empty());
}

TEST_F(LeaveTest, LobbyQueryAndLeaveRequestReplies) {
    struct Case { int msg; bool game, loginPending; int reply; bool leaves; };
    // Each row is the message, the game and login-pending flags, the expected last lobby reply and
    // whether the player leaves. Only a leave request with no game and no pending login actually
    // leaves.
    const Case cases[] = {
        {kMsgQuery, true, false, kMsgQuery, false},
        {kMsgQuery, false, false, kMsgLeaveNow, false},
        {kMsgLoginSent, false, true, kMsgLoginPending, false},
        {kMsgLoginSent, true, false, kMsgQuery, false},
        {kMsgLoginSent, false, false, kMsgLeaveNow, true},
    };
    for (const auto& k : cases) {
        // Re-seats the player and clears the log, so each case starts seated and reads only its
        // own replies.
        HandlePlayerInfo(c, PlayerInfo(2, 2, "me"));
        desk.log.clear();
        c.round.g_GameInProgress = k.game;
        c.login.g_LoginPending = k.loginPending;
        MainWindowProc(c, k.msg, 0, 0);
        // A zero-length run flushes replies that were posted rather than sent at once.
        loop.runFor(0);
        // -1 stands for "no reply" and never matches an expected reply.
        EXPECT_EQ(LobbyMessages().empty() ? -1 : LobbyMessages().back(), k.reply) << k.msg;
        EXPECT_EQ(c.seats.player[0].name.empty(), k.leaves) << k.msg;
        // The game flag is cleared only by the case that leaves.
        EXPECT_EQ(c.round.g_GameInProgress, k.game && !k.leaves) << k.msg;
    }
}

TEST_F(LeaveTest, LobbyGoneQueryDoesNothing) {
    // With the lobby window gone, neither its query nor its leave request sends, closes or leaves.
    for (int msg : {kMsgQuery, kMsgLoginSent}) {
        Connect();
        desk.windows.erase(kLobby);
        desk.log.clear();
        c.round.g_GameInProgress = false;
        MainWindowProc(c, msg, 0, 0);
        // 200 ms gives any deferred send or close time to happen before the checks.
        loop.runFor(200);
        EXPECT_TRUE(Written().empty()) << msg;
        EXPECT_EQ(QueuedSendPackets(c), 0) << msg;
        EXPECT_EQ(sim.socket.state(), platform::Socket::kConnected) << msg;
        EXPECT_EQ(c.seats.player[0].name, "me") << msg;
        EXPECT_TRUE(desk.log.empty()) << msg;
        // Puts the lobby recorder back so the next message runs against the same desk setup.
        desk.addRecorder(kLobby);
    }
}

TEST_F(LeaveTest, LobbyConnectAfterLeavingConnectsAndLogsIn) {
    c.round.g_ResumeKey = 0x01020304;
    c.net.g_EchoBytes = {0x12, 0x34};
    // This turns the stored login packet into a reconnect, command 28, carrying the echo bytes and
    // the key. The test then checks that leaving undoes this.
    MakeReconnectPacket(c);  // the last table was resumed once
    MainWindowProc(c, kMsgLeaveNow, 0, 0);
    int before = sim.socket.connectCount;
    MainWindowProc(c, kMsgLobbyConnect, 0, 0);
    EXPECT_EQ(sim.socket.connectCount, before + 1);
    EXPECT_EQ(sim.socket.host, "table.example");
    // Reconnecting from the lobby re-enables the bong timer that the leave stopped and releases
    // button 2.
    EXPECT_TRUE(c.main.TimerBong->enabled());
    EXPECT_FALSE(c.table.g_ButtonPressed[2]);
    loop.runUntil([&] { return !Written().empty(); }, 2000);
    auto w = Written();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w[0][3], 18);  // a login, not the last table's reconnect
    // The echo and resume-key slots of the fresh login are zero, so nothing from the resumed table
    // leaks into the new login.
    for (std::size_t at : {260u, 261u, 268u, 269u, 270u, 271u}) EXPECT_EQ(w[0][at], 0) << at;
}

TEST_F(LeaveTest, PacketsQueuedWhileReconnectingGoOutAfterTheReconnectPacketInOrder) {
    Connect();
    c.round.g_GameInProgress = true;
    c.pump.g_WatchLink = true;
    StartPump(c);
    // A far-side close during a game with link watching on is what drives the reconnect; 500 ms
    // lets the client notice it and go offline.
    sim.socket.farClose();
    loop.runFor(500);
    ASSERT_FALSE(c.login.g_Online);
    Packet play = MakePacket(7);
    play[17] = 1;
    Packet ready = MakePacket(16);
    ready[15] = 1;
    // Both sends happen while offline, so they wait in the send queue until the reconnect
    // finishes.
    SendPacket(c, play);
    SendPacket(c, ready);
    // The 8000 ms limit covers the 3 s delay before the first reconnect attempt plus the connect
    // itself.
    loop.runUntil([&] { return Written().size() >= 3; }, 8000);
    std::vector<int> commands;
    for (auto& p : Written())
        if (p[3] != 24) commands.push_back(p[3]);  // keep-alives may come in between
    EXPECT_EQ(commands, (std::vector<int>{28, 7, 16}));
}

TEST_F(LeaveTest, ReconnectPacketCarriesCommandEchoAndResumeKey) {
    // The key 384 is 0x180, stored little-endian in bytes 268 to 271 as 0x80, 0x01, 0x00, 0x00.
    // The two echo bytes go to 260 and 261.
    c.round.g_ResumeKey = 384;
    c.net.g_EchoBytes = {0x12, 0x34};
    MakeReconnectPacket(c);
    auto& p = c.login.g_LoginPacket;
    EXPECT_EQ(p[3], 28);
    EXPECT_EQ(p[260], 0x12);
    EXPECT_EQ(p[261], 0x34);
    EXPECT_EQ(p[268], 0x80);
    EXPECT_EQ(p[269], 0x01);
    EXPECT_EQ(p[270], 0x00);
    EXPECT_EQ(p[271], 0x00);
}

TEST_F(LeaveTest, LostLinkDuringGameReconnectsEveryThreeSecondsWithCommand28) {
    Connect();
    c.round.g_GameInProgress = true;
    c.round.g_ResumeKey = 384;
    c.pump.g_WatchLink = true;
    StartPump(c);
    // Refusing every connect lets the test count attempts without any of them succeeding.
    sim.socket.acceptConnect = [](const std::string&, int) { return false; };
    int before = sim.socket.connectCount;
    sim.socket.farClose();
    // At 2.5 s no attempt has been made yet; the next 1000 ms crosses the 3 s mark, so exactly one
    // attempt follows.
    loop.runFor(2500);
    EXPECT_FALSE(c.login.g_Online);
    EXPECT_EQ(sim.socket.connectCount, before);  // the first attempt comes 3 s after the loss
    loop.runFor(1000);
    EXPECT_EQ(sim.socket.connectCount, before + 1);
    EXPECT_EQ(c.main.Sysmsg[0].items.back(), "正在重新连接服务器...");
    // Now the server takes it: the reconnect packet goes out first.
    sim.socket.acceptConnect = nullptr;
    loop.runUntil([&] { return !Written().empty(); }, 4000);
    auto w = Written();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w[0][3], 28);
    EXPECT_EQ(w[0][268], 0x80);
    EXPECT_EQ(w[0][269], 0x01);
    // A command-29 reply with byte 15 set to 1 accepts the resume. The refusal test below sends
    // byte 15 as zero and the program ends.
    HandleReconnectResult(c, [] { Packet p = MakePacket(29); p[15] = 1; return p; }());
    EXPECT_TRUE(c.login.g_Online);
    EXPECT_TRUE(c.leave.g_Reconnected);
    EXPECT_EQ(c.main.Sysmsg[0].items.back(), "正在重连服务器，请等待...！");
    int attempts = sim.socket.connectCount;
    loop.runFor(10000);
    EXPECT_EQ(sim.socket.connectCount, attempts);  // the driver stopped once connected
}

TEST_F(LeaveTest, LostLinkOutsideGameOnlyCancelsReadyCountdown) {
    Connect();
    c.round.g_GameInProgress = false;
    c.pump.g_WatchLink = true;
    StartPump(c);
    // Starts a 20-second ready countdown, so the test can check that the lost link cancels it.
    StartCountdown(c, Countdown::Ready, 20);
    int before = sim.socket.connectCount;
    sim.socket.farClose();
    // Ten seconds covers more than three 3-second retry periods, so any reconnect attempt would
    // show in connectCount.
    loop.runFor(10000);
    EXPECT_EQ(sim.socket.connectCount, before);
    EXPECT_FALSE(c.pump.g_ReadyTimer);
    EXPECT_EQ(c.seats.player[0].name, "me");
}

TEST_F(LeaveTest, ReconnectGivesUpAfter21Attempts) {
    Connect();
    c.round.g_GameInProgress = true;
    c.pump.g_WatchLink = true;
    StartPump(c);
    sim.socket.acceptConnect = [](const std::string&, int) { return false; };
    int before = sim.socket.connectCount;
    sim.socket.farClose();
    // With one attempt every 3 s starting at 3 s, the 21st attempt falls at 63 s. By 64 s the
    // link-lost window is still hidden; by 67 s it shows.
    loop.runFor(64000);
    EXPECT_FALSE(OtherExitVisible(c));
    loop.runFor(3000);
    EXPECT_EQ(sim.socket.connectCount - before, 21);
    EXPECT_TRUE(OtherExitVisible(c));
    EXPECT_EQ(OtherExitText(c), kLinkLostText);
    EXPECT_TRUE(c.seats.player[0].name.empty());
    // Another 10 s adds no attempts, so giving up also stops the retry timer.
    loop.runFor(10000);
    EXPECT_EQ(sim.socket.connectCount - before, 21);
}

TEST_F(LeaveTest, RefusedReconnectEndsTheProgram) {
    // Byte 15 stays zero in a bare command-29 packet, which the client treats as a refusal. It
    // shows a dialog and ends the program by throwing.
    EXPECT_THROW(HandleReconnectResult(c, MakePacket(29)), platform::ProgramEnded);
    ASSERT_EQ(sim.dialogs.shown.size(), 1u);
    EXPECT_EQ(sim.dialogs.shown[0].text, "重连服务器失败，退出后请重新入座！");
    EXPECT_EQ(sim.dialogs.shown[0].title, "qelt");
}

TEST_F(LeaveTest, TableClosedShowsMessageThenClosesTable) {
    Connect();
    c.round.g_GameInProgress = true;
    Packet p = MakePacket(22);
    const std::string gbk = "\xC4\xE3\xBA\xC3";  // 你好
    // Writes the GBK message text into the packet at offset 16; the window is expected to show it
    // decoded.
    PutText(p, 16, gbk);
    // What the player sees during the 5-second wait, taken from inside it.
    bool game = true, shown = false, connected = false;
    std::string text;
    // HandleTableClosed waits inside itself while the loop keeps running. This callback fires 1 s
    // into that wait and takes a snapshot: game stopped, window shown, socket still open.
    loop.at(loop.nowMs() + 1000, [&] {
        game = c.round.g_GameInProgress;
        shown = OtherExitVisible(c);
        text = OtherExitText(c);
        connected = sim.socket.state() == platform::Socket::kConnected;
    });
    HandleTableClosed(c, p);
    EXPECT_FALSE(game);
    EXPECT_TRUE(shown);
    EXPECT_EQ(text, "你好");
    EXPECT_TRUE(connected);
    EXPECT_TRUE(c.table.g_TableClosed);
    // The socket is closed and the seats are emptied only after the wait ends.
    EXPECT_EQ(sim.socket.state(), platform::Socket::kClosed);
    EXPECT_TRUE(c.seats.player[3].name.empty() && c.seats.player[1].name.empty());
    EXPECT_EQ(c.seats.g_SeatedCount, 0);
}

TEST_F(LeaveTest, ExitDialogWarnsDuringGameAndConfirmLeaves) {
    Connect();
    c.round.g_GameInProgress = true;
    ShowExitConfirm(c);
    ASSERT_TRUE(ExitConfirmVisible(c));
    auto& f = *c.leave.frmExit;
    EXPECT_EQ(f.Label1.Caption, "您真的要退出吗？");
    EXPECT_TRUE(f.Label2.Visible);
    // ShowExitConfirm toggles the dialog, so a second call hides it.
    ShowExitConfirm(c);  // the exit button again hides it
    EXPECT_FALSE(ExitConfirmVisible(c));
    c.login.g_Spectator = true;
    ShowExitConfirm(c);
    EXPECT_FALSE(f.Label2.Visible);  // a spectator loses nothing by leaving
    // Confirming writes the leave packet straight to the socket, one packet with command 16, like
    // kMsgLeaveNow.
    f.pbCloseMe.events.Click(f.pbCloseMe);
    auto w = Written();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0][3], 16);
    EXPECT_FALSE(ExitConfirmVisible(c));
    EXPECT_TRUE(c.seats.player[0].name.empty());
    EXPECT_EQ(c.main.windowState, ui::WindowState::Minimised);
}

TEST_F(LeaveTest, OtherExitStayKeepsClosedTableLeaveGoesIdle) {
    ShowOtherExit(c, "x");
    auto& f = *c.leave.frmOtherExit;
    c.round.g_GameInProgress = true;
    // Staying hides the window and stops the game but keeps the table marked closed and the seats
    // filled.
    f.imgCancel.events.Click(f.imgCancel);
    EXPECT_FALSE(OtherExitVisible(c));
    EXPECT_TRUE(c.table.g_TableClosed);
    EXPECT_FALSE(c.round.g_GameInProgress);
    EXPECT_EQ(c.seats.player[0].name, "me");
    ShowOtherExit(c, "x");
    // Leaving through the same window empties the seats.
    f.imgOK.events.Click(f.imgOK);
    EXPECT_FALSE(OtherExitVisible(c));
    EXPECT_TRUE(c.seats.player[0].name.empty());
    // Without the lobby the program ends instead of waiting for it.
    HandlePlayerInfo(c, PlayerInfo(2, 2, "me"));
    desk.windows.erase(kLobby);
    ShowOtherExit(c, "x");
    EXPECT_THROW(f.imgOK.events.Click(f.imgOK), platform::ProgramEnded);
}

TEST_F(LeaveTest, TheNextTableAfterHidingDuringPlayIsAFreshOne) {
    SetMainWindowState(c, ui::WindowState::Normal);
    c.round.g_GameInProgress = true;
    // Key code 112 with no modifiers is F1.
    OnTableKeyDown(c, 112, 0);  // F1 during play: away, hidden
    ASSERT_TRUE(c.table.g_Away);
    ASSERT_TRUE(c.login.g_HiddenMode);
    MainWindowProc(c, kMsgLeaveNow, 0, 0);
    EXPECT_FALSE(c.table.g_Away);
    EXPECT_FALSE(c.table.g_TimeoutMark);
    EXPECT_FALSE(c.login.g_HiddenMode);
    // Leaving puts back the defaults a fresh table needs: short turn time 1, and AwaySeconds
    // returns its input of 12 unchanged.
    EXPECT_EQ(c.login.g_ShortTurnTime, 1);
    EXPECT_EQ(AwaySeconds(c, 12), 12);
}

TEST_F(LeaveTest, TheClientsOwnRestoresRunTheResizeSteps) {
    // The deal restores only a player who is not away; the filled table restores anyway.
    struct Case { const char* name; bool away; std::function<void()> restore; };
    const Case cases[] = {
        {"the fourth player seated", true, [&] {
             // Seat bits 1 and 8 join the fixture's 2 and 4, filling all four seats.
             for (int seat : {1, 8}) HandlePlayerInfo(c, PlayerInfo(2, seat, "p" + std::to_string(seat)));
         }},
        {"the deal", false, [&] { HandleDeal(c, Deal(PlainHand(), 7)); }},
    };
    for (const auto& k : cases) {
        // Each case starts minimised with a nonzero timeout count, so the restore has something to
        // reset.
        MinimizeMainWindow(c);
        c.table.g_Away = k.away;
        c.login.g_HiddenMode = k.away;
        c.pump.g_TimeoutCount = 2;
        k.restore();
        EXPECT_EQ(c.main.windowState, ui::WindowState::Normal) << k.name;
        EXPECT_EQ(c.pump.g_TimeoutCount, 0) << k.name;
        EXPECT_FALSE(c.table.g_Away) << k.name;
        EXPECT_FALSE(c.login.g_HiddenMode) << k.name;
    }
}

TEST_F(LeaveTest, ATableJoinedDuringTheClosingPauseIsLeftAlone) {
    Connect();
    StartPump(c);
    Packet play = MakePacket(7);
    // At 500 ms, inside the closing pause, the player leaves, joins a new table and queues a play
    // packet, all before StopGameAndCloseTable returns.
    loop.at(loop.nowMs() + 500, [&] {
        MainWindowProc(c, kMsgLeaveNow, 0, 0);
        MainWindowProc(c, kMsgLobbyConnect, 0, 0);
        SendPacket(c, play);
    });
    // A false result means the closing step noticed the new table and did not tear it down.
    EXPECT_FALSE(StopGameAndCloseTable(c));
    EXPECT_FALSE(OtherExitVisible(c)) << "the closed table's window stays away from the new one";
    EXPECT_TRUE(c.main.TimerBong->enabled());
    loop.runFor(1000);
    int plays = QueuedSendPackets(c);
    // The play packet counts once whether it is still queued or already written, so it is checked
    // neither lost nor duplicated.
    for (auto& p : Written()) plays += p[3] == 7;
    EXPECT_EQ(plays, 1) << "the new table's packet is not lost";
}

}  // namespace
}  // namespace zorvan::testing
