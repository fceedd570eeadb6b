/*
 * Moves text fields between a packet and strings, as GBK text or raw bytes, checking the field's
 * range before any byte is written or read.
 */
#include "protocol/packet.h"
#include "text/gbk.h"

namespace zorvan {

void PutText(Packet& p, std::size_t off, std::size_t max, std::string_view utf8) {
    const auto g = text::Utf8ToGbk(utf8);
    CheckRange(off, max);
    std::size_t i = 0;
    while (i < g.size()) {
        // A byte of 0x80 or above opens a two-byte GBK character, which is copied whole or not at
        // all: with max 4 and the bytes "a", two-byte, two-byte, three bytes are written.
        const std::size_t w = static_cast<std::uint8_t>(g[i]) >= 0x80 ? 2 : 1;
        if (i + w > max || i + w > g.size()) break;
        for (std::size_t k = 0; k < w; ++k) p[off + i + k] = static_cast<std::uint8_t>(g[i + k]);
        i += w;
    }
}

std::string GetText(const Packet& p, std::size_t off, std::size_t max) {
    return text::GbkToUtf8(GetRaw(p, off, max));
}

void PutRaw(Packet& p, std::size_t off, std::size_t max, std::string_view raw) {
    CheckRange(off, max);
    for (std::size_t i = 0; i < raw.size() && i < max; ++i) p[off + i] = static_cast<std::uint8_t>(raw[i]);
}

std::string GetRaw(const Packet& p, std::size_t off, std::size_t max) {
    CheckRange(off, max);
    std::string s;
    for (std::size_t i = off; i < off + max && p[i] != 0; ++i) s.push_back(static_cast<char>(p[i]));
    return s;
}

}  // namespace zorvan
