// Leaving the table (the player's, the lobby's or the program's choice) and the server closing it.
#include "table/leave.h"

#include "view/adviews.h"
#include "core/client.h"
#include "core/packets.h"
#include "core/proxy.h"
#include "core/timers.h"
#include "props/plugin.h"
#include "props/roster.h"
#include "records/boards.h"
#include "records/settle.h"
#include "shell/shell.h"
#include "social/bubbles.h"
#include "social/memory.h"
#include "table/buttons.h"
#include "table/seats.h"
#include "table/table.h"
#include "text/gbk.h"
#include "view/view.h"

namespace zorvan {
namespace {

// The link flags and timers every way of leaving clears.
void ClearLinkFlags(Client& c) {
    c.net.g_SendPending = false;
    c.net.g_DataArrived = false;
    c.login.g_Connecting = false;
    c.pump.g_Blink = false;
    c.pump.g_WatchLink = false;
    c.pump.g_WatchTicks = 0;
    c.pump.g_PlayTimer = false;
    c.pump.g_ReadyTimer = false;
}

// Every timer of the link stops and the socket closes.
void StopLink(Client& c) {
    ClearLinkFlags(c);
    StopPump(c);
    StopKeepAlive(c);
    StopReconnectDriver(c);
    ClearMessageLists(c);
    StopProxyHandshake(c);
    c.os.socket.close();
    c.login.g_LoginPending = false;
    if (c.main.TimerKeepAlive) c.main.TimerKeepAlive->setInterval(5000);
    ClearSettleHold(c);
}

// A graceful close may take a moment; at most 2 s, then the connection is dropped. False when a
// leave or close that ran meanwhile took over.
bool WaitForSocketClosed(Client& c) {
    for (int waited = 0; c.os.socket.state() == platform::Socket::kConnected; waited += 20) {
        if (waited >= 2000) {
            c.os.socket.abort();
            break;
        }
        if (!WaitMs(c, 20)) return false;
    }
    return true;
}

// Names, avatars, coins, levels and ready marks of every seat go.
void ClearSeatsShown(Client& c) {
    auto& f = c.main;
    for (int i = 0; i < 4; ++i) {
        if (f.Tou.exists(i)) f.Tou[i].picture = {};
        for (auto* arr : {&f.Nid, &f.Cash, &f.Level})
            if (arr->exists(i)) (*arr)[i].Caption.clear();
        c.seats.player[i].name.clear();
        c.seats.player[i].seat = 0;
        c.seats.info[i] = UserInfo{};
    }
    // The boards, the per-position totals and the record file "info.qn".
    ClearTableRecords(c);
    for (int i = 0; i < 4; ++i)
        if (f.OK.exists(i)) f.OK[i].Visible = false;
    for (int i = 0; i < 4; ++i)
        if (f.Speak.exists(i)) f.Speak[i].Visible = false;
    f.Img_fan.Visible = false;
    ClearChatHistory(c);
    c.seats.g_SeatedCount = 0;
}

// The activity of this table ends with it. A player who hid the table during play is not away at
// the next one: the hidden mode the hide started goes too, as a restore would end it.
void EndAwayMode(Client& c) {
    if (c.table.g_Away) {
        c.login.g_HiddenMode = false;
        c.login.g_ShortTurnTime = 1;
    }
    c.table.g_Away = false;
    c.table.g_TimeoutMark = false;
}

// The table's windows, bubbles and the wealth multiple go; the start button is back.
void ClearTableWindows(Client& c) {
    auto& f = c.main;
    ClearChatHistory(c);
    UnloadOtherExit(c);
    UnloadExitConfirm(c);
    if (f.AnNiu.exists(2)) ShowButtonPicture(c, 2, 4);
    c.table.g_FreshTable = true;
    UnloadSpeechBubbles(c);
    f.lbwealth.Caption = "0";
    f.lbwealth.Visible = false;
    f.Imgwealth.Visible = false;
    c.seats.g_PositionMultipliers = {};
}

}  // namespace

void ClearMessageLists(Client& c) {
    c.main.Sysmsg[0].Clear();
    c.main.Sysmsg[1].Clear();
}

Packet BuildLeavePacket(const Client& c) {
    Packet p = MakePacket(cmd::Table);
    Put8(p, kSeatByte, c.seats.player[0].seat);
    Put8(p, TableFields::kLeave, 1);
    return p;
}

void SendLeavePacket(Client& c) {
    Packet p = BuildLeavePacket(c);
    ClearLinkFlags(c);
    StopKeepAlive(c);
    if (c.os.socket.state() == platform::Socket::kConnected && c.net.g_DirectMode) WriteDirect(c, p);
    // The wait lets the packet leave; a table that ends meanwhile is not touched afterwards.
    if (!WaitMs(c, c.leave.g_Reconnected ? 800 : 400)) return;
    StopRandomSeatDisplay(c);
    HideSeatAdPage(c);
}

bool LeaveTable(Client& c) {
    ++c.table.g_TableGeneration;
    c.round.g_GameInProgress = false;
    c.table.g_ButtonPressed[2] = true;
    StopLink(c);
    if (!WaitForSocketClosed(c)) return false;
    ClearSeatsShown(c);
    if (PluginLoaded(c)) PluginShutdown(c, 0);
    PluginTableLeft(c);
    MinimizeMainWindow(c);
    c.pump.g_TimeoutCount = 0;
    EndAwayMode(c);
    ClearTableWindows(c);
    return true;
}

bool LeaveAndResetTable(Client& c) {
    c.table.g_TableReset = false;
    if (!LeaveTable(c)) return false;
    ResetPlayers(c);
    ResetTable(c);
    return true;
}

bool CloseTable(Client& c) {
    StopPump(c);
    c.table.g_ButtonPressed[2] = false;
    c.table.g_TableClosed = true;
    auto& f = c.main;
    for (int i = 1; i < 4; ++i) {
        if (f.OK.exists(i)) f.OK[i].Visible = false;
        if (f.Tou.exists(i)) f.Tou[i].picture = {};
        ClearChatMemory(c, i);
        c.seats.player[i].name.clear();
        c.seats.info[i] = UserInfo{};
    }
    c.main.Sysmsg[0].Clear();
    ++c.table.g_TableGeneration;
    c.os.socket.close();
    // A table joined during the pause keeps its rings and its seats.
    if (!WaitMs(c, 2000)) return false;
    ResetRings(c);
    c.seats.g_SeatedCount = 0;
    ShowOtherExitAgain(c);
    return true;
}

void HandleTableClosed(Client& c, const Packet& p) {
    c.round.g_GameInProgress = false;
    c.round.g_RoundCount = 0;
    if (!c.table.g_Away) ShowHeroBoardCentred(c);
    const std::string reason = GetText(p, TableClosedFields::kMessage, TableClosedFields::kMessageMax);
    if (PluginEndDisplayActive(c)) PluginMarkEndDisplayClose(c);
    else if (PluginLoaded(c)) PluginShutdown(c, 0);
    ClearHeroTotals(c);
    ShowOtherExit(c, reason);
    if (!WaitMs(c, 5000)) return;
    c.round.g_RoundCountB = 0;
    ClearHeroTotals(c);
    StopGameAndCloseTable(c);
}

bool StopGameAndCloseTable(Client& c) {
    c.pump.g_ReadyTimer = false;
    c.pump.g_WatchLink = false;
    c.pump.g_WatchTicks = 0;
    c.round.g_GameInProgress = false;
    c.table.g_TableReset = false;
    return CloseTable(c);
}

}  // namespace zorvan
