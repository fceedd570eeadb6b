// The lobby's window messages about the table: may the player leave, leave now, join a new table.
#include "core/client.h"
#include "core/lobby.h"
#include "core/connect.h"
#include "core/lobby.h"
#include "table/buttons.h"
#include "table/leave.h"

namespace zorvan {
namespace {

// Leaving by the player's or the lobby's choice: the leave packet when connected, then idle.
void LeaveNow(Client& c) {
    c.round.g_GameInProgress = false;
    if (c.os.socket.state() == platform::Socket::kConnected) SendLeavePacket(c);
    LeaveTable(c);
}

}  // namespace

void HandleLobbyQuery(Client& c) {
    if (!LobbyExists(c)) return;
    PostToLobby(c, c.round.g_GameInProgress ? kMsgQuery : kMsgLeaveNow);
}

void HandleLobbyLeaveRequest(Client& c) {
    if (!LobbyExists(c)) return;
    if (c.login.g_LoginPending) { PostToLobby(c, kMsgLoginPending); return; }
    if (c.round.g_GameInProgress) { PostToLobby(c, kMsgQuery); return; }
    LeaveNow(c);
    PostToLobby(c, kMsgLeaveNow);
}

void HandleLobbyLeaveNow(Client& c) { LeaveNow(c); }

void HandleLobbyConnect(Client& c) {
    // A new table is joined with a login: a reconnect packet left over from the last table would
    // ask the server for a seat that is gone, and the refusal would end the program.
    // The echo and resume bytes of that reconnect are zero again in a login packet.
    auto& login = c.login.g_LoginPacket;
    Put8(login, kCommandByte, cmd::Login);
    Put16BE(login, ReconnectFields::kEcho, 0);
    Put32LE(login, ReconnectFields::kResumeKey, 0);
    OpenConnection(c, ConnectFor::NewTable);
    c.table.g_ButtonPressed[2] = false;
    ShowButtonPicture(c, 2, 4);
    c.main.Time_Img.Visible = false;
    c.main.Number.Visible = false;
}

}  // namespace zorvan
