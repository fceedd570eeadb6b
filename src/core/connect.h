// Opening the table's connection, directly or through the proxy: start-up, the silent reconnect
// and the lobby's connect message all come here.
#pragma once

namespace zorvan {
struct Client;

// Why a connection is opened: a new table (start-up, the lobby's connect message) starts with
// empty rings in direct mode; the silent reconnect keeps what is queued, so that a play made while
// the link was down goes out after the reconnect packet.
enum class ConnectFor { NewTable, Reconnect };
// Opens the table's connection in the mode of the command line, replacing any connection still
// open: 0 directly (StartDirectConnection), 5 through the proxy (ConnectThroughProxy); any other
// mode opens nothing. Either way g_LoginPacket is written once the connection is up.
void OpenConnection(Client& c, ConnectFor why);
// Starts a direct connection to g_ServerHost:g_ServerPort; the pump completes it.
void StartDirectConnection(Client& c);
enum class ConnectWait { Connected, Failed, Superseded };
// Waits, other events continuing, until the socket is connected, reports an error or timeoutMs
// passed. Superseded: the table or the connection attempt changed meanwhile.
ConnectWait WaitForConnection(Client& c, int timeoutMs);

}  // namespace zorvan
