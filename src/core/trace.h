// The trace log (zorvan.log when ZORVAN_TRACE is on) and message boxes that are traced too.
#pragma once
#include <span>
#include <string>
#include <type_traits>

#include "protocol/commands.h"

namespace zorvan {
struct Client;

// The 272 bytes as lowercase hex, two digits a byte, no separators.
std::string PacketHex(std::span<const std::uint8_t> bytes);
// One line per packet: "<direction> cmd=<byte 3> <hex>"; direction is "send" or "recv".
void TracePacket(Client& c, const char* direction, const Packet& p);
void Trace(Client& c, const std::string& line);
// Whether the trace log is on: a line is only worth building when it is.
bool Tracing(const Client& c);
// The line made only when tracing is on, so that a trace on a busy path costs nothing when off.
template <class MakeLine>
    requires std::is_invocable_r_v<std::string, MakeLine>
void Trace(Client& c, MakeLine&& make) {
    if (Tracing(c)) Trace(c, std::string(make()));
}
// A modal message box with one OK button; its title and text go to the trace first.
void ShowMessageBox(Client& c, const std::string& text, const std::string& title);
}  // namespace zorvan
