/*
 * Encodes a pixel buffer as a PNG file without a compression library. WritePng lays the pixels out
 * as unfiltered RGBA rows and wraps them in a zlib stream of stored deflate blocks with an
 * Adler-32 trailer. Chunk then frames each of IHDR, IDAT and IEND with its length and a CRC-32
 * computed by Crc.
 */
#include "png.h"

#include <array>
#include <cstdio>
#include <vector>

namespace zorvan::tools {
namespace {

// Table-driven CRC-32 with the reflected polynomial PNG uses, and the table is built once on the
// first call. Inverting before and after lets a caller chain calls by passing the previous result
// as crc.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void Be32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}

// The CRC covers the four type bytes and the body but not the length field, so start is taken
// after the length has been written.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
    Be32(out, static_cast<std::uint32_t>(body.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    Be32(out, Crc(out.data() + start, out.size() - start));
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, std::span<const std::uint32_t> argb) {
    if (width <= 0 || height <= 0) return false;
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> raw;
    raw.reserve(h * (1 + 4 * w));
    for (std::size_t y = 0; y < h; ++y) {
        raw.push_back(0);  // no filter
        for (std::size_t x = 0; x < w; ++x) {
            std::size_t i = y * w + x;
            // Pixels past the end of argb come out as transparent black. A pixel with alpha 0 has
            // its colour cleared too, so every fully transparent pixel encodes the same way.
            std::uint32_t p = i < argb.size() ? argb[i] : 0;
            std::uint8_t a = static_cast<std::uint8_t>(p >> 24);
            raw.push_back(a ? static_cast<std::uint8_t>(p >> 16) : 0);
            raw.push_back(a ? static_cast<std::uint8_t>(p >> 8) : 0);
            raw.push_back(a ? static_cast<std::uint8_t>(p) : 0);
            raw.push_back(a);
        }
    }
    // A zlib stream of stored blocks.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t at = 0;
    do {
        // A stored block holds at most 65535 bytes. A 100 x 200 image has 200 x 401 = 80200 raw
        // bytes, which gives blocks of 65535 and 14665 bytes, and only the second is marked last.
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n & 0xFF));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed rows, appended big-endian as the zlib trailer.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, (b << 16) | a);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Be32(ihdr, static_cast<std::uint32_t>(width));
    Be32(ihdr, static_cast<std::uint32_t>(height));
    // Bit depth 8 and colour type 6 (RGBA), then the default compression, filter and interlace
    // methods.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace zorvan::tools
