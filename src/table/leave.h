// Leaving the table, the server closing it, reconnecting, and the lobby's requests.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/commands.h"
#include "protocol/table.h"
#include "platform/platform.h"
#include "state/leave.h"
#include "ui/controls.h"

namespace zorvan {
struct Client;

inline constexpr int kReconnectAttempts = 21;
inline constexpr int kReconnectIntervalMs = 3000;
inline constexpr const char* kLinkLostText = "网络已断开,请退出大厅重新登陆游戏";

// Leaving and closing (leave.cpp).
// Back to the idle state. False when a leave or close that ran during its wait took over (the
// caller then stops).
bool LeaveTable(Client& c);
// A leave that starts the next table afresh: no table reset pending, LeaveTable, then the players
// and the table reset. False when another leave or close took over (the caller then stops).
bool LeaveAndResetTable(Client& c);
// The leave packet: the table command with the own seat bit and the leave flag.
Packet BuildLeavePacket(const Client& c);
void SendLeavePacket(Client& c);         // the leave procedure's packet step (sent when connected)
void HandleTableClosed(Client& c, const Packet& p);      // the server closes the table
// The closing steps that end a table the server closed. False when the table changed during its
// pause (a leave, a new connection): the caller stops.
bool CloseTable(Client& c);
// The ready countdown and the watchdog off, no game in progress, then CloseTable.
bool StopGameAndCloseTable(Client& c);
void ClearMessageLists(Client& c);       // both message lines empty

// Reconnecting (reconnect.cpp).
// The reconnect packet: the login packet with the reconnect command, the echo bytes and the resume key.
void MakeReconnectPacket(Client& c);
void HandleReconnectResult(Client& c, const Packet& p);  // the server's answer to a reconnect
void StartSilentReconnect(Client& c);
void ReconnectCountTick(Client& c);                      // one TimerCount tick (every 3 s)
void Reconnect(Client& c);                               // one reconnect attempt
void ResetReconnectCounters(Client& c);  // the reconnect attempt counters back to 0
void StopReconnectDriver(Client& c);     // the reconnect timers off

// The exit windows (exit_dialogs.cpp).
bool ExitConfirmVisible(const Client& c);
bool OtherExitVisible(const Client& c);
std::string OtherExitText(const Client& c);
void ShowOtherExit(Client& c, const std::string& text);  // frmOtherExit with the reason
void SetOtherExitText(Client& c, const std::string& text);  // the reason only, nothing shown
void ShowOtherExitAgain(Client& c);      // frmOtherExit with the reason it already has
void UnloadOtherExit(Client& c);         // hides frmOtherExit
void ShowExitConfirm(Client& c);         // the exit dialog frmExit (the exit button)
void ConfirmExit(Client& c);             // frmExit pbCloseMe
void OtherExitLeave(Client& c);          // frmOtherExit imgOK
void OtherExitStay(Client& c);           // frmOtherExit imgCancel

// Lobby messages to the client (lobby_requests.cpp).
void HandleLobbyQuery(Client& c);         // kMsgQuery: in a game?
void HandleLobbyLeaveRequest(Client& c);  // kMsgLoginSent: leave when idle
void HandleLobbyLeaveNow(Client& c);      // kMsgLeaveNow
void HandleLobbyConnect(Client& c);       // kMsgLobbyConnect: join a (new) table
}  // namespace zorvan
