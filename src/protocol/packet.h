// The 272-byte packet of the table protocol and checked access to its fields. Every offset or
// index taken from a packet goes through these helpers; a violation throws ProtocolError, which
// the client's dispatcher turns into the fatal path (restore the lobby, end) and the server into
// dropping the packet, instead of undefined behaviour.
#pragma once
#include <array>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zorvan {

constexpr std::size_t kPacketSize = 272;
using Packet = std::array<std::uint8_t, kPacketSize>;

struct ProtocolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fields shared by many commands.
inline constexpr std::size_t kCommandByte = 3;   // the command number
inline constexpr std::size_t kSeatByte = 6;      // the sender's seat bit (1, 2, 4, 8) after login
inline constexpr std::size_t kResultByte = 15;   // result or sub-case of many commands
inline constexpr std::size_t kEchoBytes = 260;   // two bytes the server numbers its packets with

inline void CheckRange(std::size_t offset, std::size_t width) {
    if (offset + width > kPacketSize || offset + width < offset)
        throw ProtocolError("packet field " + std::to_string(offset) + " out of range");
}

inline std::uint8_t U8(const Packet& p, std::size_t off) { CheckRange(off, 1); return p[off]; }
inline std::uint16_t U16LE(const Packet& p, std::size_t off) {
    CheckRange(off, 2);
    return static_cast<std::uint16_t>(p[off] | (p[off + 1] << 8));
}
inline std::uint16_t U16BE(const Packet& p, std::size_t off) {
    CheckRange(off, 2);
    return static_cast<std::uint16_t>((p[off] << 8) | p[off + 1]);
}
inline std::uint32_t U32LE(const Packet& p, std::size_t off) {
    CheckRange(off, 4);
    return p[off] | (p[off + 1] << 8) | (p[off + 2] << 16) | (std::uint32_t(p[off + 3]) << 24);
}
inline std::int32_t I32LE(const Packet& p, std::size_t off) { return static_cast<std::int32_t>(U32LE(p, off)); }
inline std::uint32_t U32BE(const Packet& p, std::size_t off) {
    CheckRange(off, 4);
    return (std::uint32_t(p[off]) << 24) | (p[off + 1] << 16) | (p[off + 2] << 8) | p[off + 3];
}

inline void Put8(Packet& p, std::size_t off, std::uint8_t v) { CheckRange(off, 1); p[off] = v; }
inline void Put16LE(Packet& p, std::size_t off, std::uint16_t v) {
    CheckRange(off, 2);
    p[off] = static_cast<std::uint8_t>(v);
    p[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put16BE(Packet& p, std::size_t off, std::uint16_t v) {
    CheckRange(off, 2);
    p[off] = static_cast<std::uint8_t>(v >> 8);
    p[off + 1] = static_cast<std::uint8_t>(v);
}
inline void Put32LE(Packet& p, std::size_t off, std::uint32_t v) {
    CheckRange(off, 4);
    for (std::size_t i = 0; i < 4; ++i) p[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Put32BE(Packet& p, std::size_t off, std::uint32_t v) {
    CheckRange(off, 4);
    for (std::size_t i = 0; i < 4; ++i) p[off + i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}
inline void Put64LE(Packet& p, std::size_t off, std::uint64_t v) {
    CheckRange(off, 8);
    for (std::size_t i = 0; i < 8; ++i) p[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A card on the wire: its suit byte, then its face byte.
struct CardBytes {
    std::uint8_t suit = 0;
    std::uint8_t face = 0;
};
inline CardBytes ReadCardBytes(const Packet& p, std::size_t off) { return {U8(p, off), U8(p, off + 1)}; }
inline void PutCardBytes(Packet& p, std::size_t off, CardBytes card) {
    Put8(p, off, card.suit);
    Put8(p, off + 1, card.face);
}

// Text fields. On the wire text is GBK; the program works in UTF-8.
// UTF-8 text as GBK into [off, off + max), never splitting a two-byte character; the rest stays 0.
void PutText(Packet& p, std::size_t off, std::size_t max, std::string_view utf8);
// The GBK text of [off, off + max) up to its first zero byte, as UTF-8.
std::string GetText(const Packet& p, std::size_t off, std::size_t max);
// Raw bytes (an account name exactly as the login carried it) into [off, off + max).
void PutRaw(Packet& p, std::size_t off, std::size_t max, std::string_view raw);
// Raw bytes of [off, off + max) up to the first zero byte.
std::string GetRaw(const Packet& p, std::size_t off, std::size_t max);

// Bounds-checked index for arrays indexed by packet values.
template <class Array>
auto& At(Array& a, long index) {
    if (index < 0 || static_cast<std::size_t>(index) >= std::size(a))
        throw ProtocolError("index " + std::to_string(index) + " out of range");
    return a[static_cast<std::size_t>(index)];
}

}  // namespace zorvan
