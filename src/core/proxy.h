// The connection through a SOCKS version 5 proxy (connection mode 5): the TCP connection to the
// proxy, the greeting, the user name/password step when the proxy asks for it, the connect request
// for the game server, and then the ordinary packet stream on the same socket.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zorvan {
struct Client;

inline constexpr const char* kProxyRequestFailed = "请求代理失败！";
inline constexpr const char* kProxyAuthFailed = "代理服务器用户验证失败！";
inline constexpr const char* kProxyConnectFailed = "通过代理连接主站失败！";
inline constexpr const char* kProxyConnected = "连接代理服务器成功！";
// How long the proxy may take to accept the connection and to answer each request.
inline constexpr int kProxyTimeoutMs = 15000;

// Starts the connection to g_ProxyHost:g_ProxyPort with empty rings and the receive path switched
// to g_ProxyBuf. Returns at once: the socket's events and the proxy's time-out drive the rest. On
// success the client posts 771 to the lobby, shows "连接代理服务器成功！", writes g_LoginPacket
// and starts the pump; on failure it shows one of the three messages and closes the socket.
void ConnectThroughProxy(Client& c);
// The socket is connected: the handshake starts with the greeting.
void ProxySocketConnected(Client& c);
// The receive event while the handshake runs. Takes the bytes the handshake needs, judges each
// reply once it is whole, and returns how many bytes it took: after a successful connect reply the
// rest of the segment is game data for the receive ring; after a failure the rest is dropped.
std::size_t ProxyDataArrived(Client& c, std::span<const std::uint8_t> bytes);
// The socket closed or failed before the handshake finished.
void ProxySocketLost(Client& c);
// The handshake (or the connection to the proxy before it) is running.
bool ProxyHandshakeRunning(const Client& c);
// Abandons a running handshake without a message (the table was left).
void StopProxyHandshake(Client& c);

// The messages the client sends.
std::vector<std::uint8_t> ProxyGreeting();
// 1, ULEN, user, PLEN, password, with the GBK bytes of both; none when either is over 255 bytes.
std::optional<std::vector<std::uint8_t>> ProxyAuthRequest(const std::string& user, const std::string& password);
// 5, 1, 0, 1, the four address bytes, the port high and low byte.
std::vector<std::uint8_t> ProxyConnectRequest(const std::array<std::uint8_t, 4>& address, int port);
// A dotted IPv4 address of four numbers 0 to 255; none for anything else.
std::optional<std::array<std::uint8_t, 4>> ParseIPv4(const std::string& text);

}  // namespace zorvan
