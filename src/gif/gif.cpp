#include "gif/gif.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace zorvan::gif {
namespace {

// Reads the raw data; any read past the end raises EndOfData, which ends the scan.
struct EndOfData {};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> d) : d_(d) {}
    std::size_t pos = 0;
    std::uint8_t byte() {
        if (pos >= d_.size()) throw EndOfData{};
        return d_[pos++];
    }
    int u16() {
        int lo = byte();
        return lo | (byte() << 8);
    }
    void skip(std::size_t n) {
        if (n > d_.size() - std::min(pos, d_.size())) throw EndOfData{};
        pos += n;
    }
    // Skips data sub-blocks up to and including the zero-length terminator.
    void skipSubBlocks() {
        for (;;) {
            std::uint8_t n = byte();
            if (n == 0) return;
            skip(n);
        }
    }
    void table(ColourTable& t, int entries) {
        t.count = entries;
        for (int i = 0; i < entries; ++i) {
            std::uint32_t r = byte(), g = byte(), b = byte();
            t.entries[static_cast<std::size_t>(i)] = (r << 16) | (g << 8) | b;
        }
    }

private:
    std::span<const std::uint8_t> d_;
};

bool IsNetscape(std::span<const std::uint8_t> d, std::size_t at, std::size_t n) {
    static const char kName[] = "NETSCAPE2.0";
    if (n != 11 || at + n > d.size()) return false;
    for (std::size_t i = 0; i < 11; ++i) {
        char ch = static_cast<char>(d[at + i]);
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch != kName[i]) return false;
    }
    return true;
}

}  // namespace

bool SignatureOk(std::span<const std::uint8_t> data) {
    if (data.size() < 6) return false;
    char s[6];
    for (int i = 0; i < 6; ++i) {
        char ch = static_cast<char>(data[static_cast<std::size_t>(i)]);
        s[i] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    return std::memcmp(s, "gif89a", 6) == 0 || std::memcmp(s, "gif87a", 6) == 0;
}

ScanResult Scan(std::span<const std::uint8_t> data) {
    ScanResult r;
    r.tables.emplace_back();  // table 0: the global table, empty until read
    if (!SignatureOk(data)) return r;
    Reader in(data);
    bool hasGlobal = false;
    GifFrame pending;
    bool havePending = false;
    std::size_t stripWidth = 0, stripHeight = 0;
    try {
        in.pos = 10;
        std::uint8_t packed = in.byte();
        in.pos = 13;
        if (packed & 0x80) {
            in.table(r.tables[0], 1 << ((packed & 7) + 1));
            hasGlobal = true;
        }
        for (;;) {
            const std::size_t at = in.pos;
            std::uint8_t b = in.byte();
            if (b == 0x00) continue;
            if (b == 0x21) {
                std::uint8_t label = in.byte();
                if (label == 0xFF) {
                    std::size_t n = in.byte();
                    std::size_t nameAt = in.pos;
                    in.skip(n);
                    if (IsNetscape(data, nameAt, n)) {
                        if (in.byte() == 3) {
                            in.skip(1);
                            r.loops = in.u16();
                            r.loopsFound = true;
                        } else {
                            --in.pos;
                        }
                    }
                    in.skipSubBlocks();
                } else if (label == 0xF9) {
                    pending = GifFrame{};
                    havePending = true;
                    pending.position = static_cast<std::int32_t>(at);
                    std::size_t size = in.byte();
                    std::size_t body = in.pos;
                    if (size >= 1) {
                        std::uint8_t gp = in.byte();
                        pending.disposal = static_cast<std::uint8_t>((gp >> 2) & 3);
                        if (pending.disposal == 3 && r.frames.empty()) pending.disposal = 0;
                        pending.transparentFlag = gp & 1;
                        if (size >= 3) pending.delay = in.u16() * 10;
                        // The index byte is always there; it only counts when the flag is set.
                        if (size >= 4) {
                            std::uint8_t index = in.byte();
                            if (pending.transparentFlag) pending.transparentIndex = index;
                        }
                    }
                    in.pos = body;
                    in.skip(size);
                    in.skipSubBlocks();
                } else {
                    in.skipSubBlocks();
                }
                continue;
            }
            if (b == 0x2C) {
                GifFrame f = havePending ? pending : GifFrame{};
                if (!havePending) f.position = static_cast<std::int32_t>(at);
                havePending = false;
                f.left = in.u16();
                f.top = in.u16();
                f.width = in.u16();
                f.height = in.u16();
                std::uint8_t ip = in.byte();
                f.interlaced = (ip & 0x40) != 0;
                if (ip & 0x80) {
                    ColourTable t;
                    in.table(t, 1 << ((ip & 7) + 1));
                    r.tables.push_back(t);
                    f.table = static_cast<std::int32_t>(r.tables.size() - 1);
                } else if (!hasGlobal) {
                    r.frames.clear();
                    r.canvasWidth = r.canvasHeight = 0;
                    return r;
                }
                f.dataAt = static_cast<std::int32_t>(in.pos);
                in.skip(1);
                in.skipSubBlocks();
                f.length = static_cast<std::int32_t>(in.pos) - f.position;
                if (f.length <= 2 || f.width == 0 || f.height == 0) continue;
                std::size_t sw = stripWidth + static_cast<std::size_t>(f.width);
                std::size_t sh = std::max(stripHeight, static_cast<std::size_t>(f.height));
                std::size_t cw = std::max<std::size_t>(r.canvasWidth, static_cast<std::size_t>(f.left + f.width));
                std::size_t ch = std::max<std::size_t>(r.canvasHeight, static_cast<std::size_t>(f.top + f.height));
                if (sw * sh > kMaxStripBytes || cw * ch > kMaxCanvasPixels) break;
                stripWidth = sw;
                stripHeight = sh;
                r.canvasWidth = static_cast<std::int32_t>(cw);
                r.canvasHeight = static_cast<std::int32_t>(ch);
                r.frames.push_back(f);
                if (static_cast<int>(r.frames.size()) >= kMaxFrames) break;
                continue;
            }
            break;  // the trailer, or anything that is not a block
        }
    } catch (const EndOfData&) {
        r.truncated = true;
    }
    return r;
}

bool DecodeFrame(std::span<const std::uint8_t> data, const GifFrame& f, std::uint8_t* out, std::size_t stride) {
    if (f.width <= 0 || f.height <= 0 || f.dataAt < 0 || static_cast<std::size_t>(f.dataAt) >= data.size())
        return false;
    std::size_t at = static_cast<std::size_t>(f.dataAt);
    const int minSize = data[at++];
    if (minSize < 1 || minSize > 8) return false;
    const int clear = 1 << minSize, eoi = clear + 1;
    const std::size_t width = static_cast<std::size_t>(f.width), height = static_cast<std::size_t>(f.height);
    const std::size_t total = width * height;
    for (std::size_t y = 0; y < height; ++y) std::memset(out + y * stride, 0, width);

    // Row order of an interlaced image: every 8th row from 0, every 8th from 4, every 4th from 2,
    // every 2nd from 1.
    std::size_t written = 0, x = 0, row = 0, pass = 0;
    static const std::size_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    auto put = [&](std::uint8_t v) {
        if (written >= total) return;
        out[row * stride + x] = v;
        ++written;
        if (++x < width) return;
        x = 0;
        if (!f.interlaced) {
            ++row;
            return;
        }
        row += kStep[pass];
        while (row >= height && pass < 3) row = kStart[++pass];
    };

    // The code stream, taken from the sub-blocks.
    std::size_t blockLeft = 0;
    bool ended = false;
    auto nextByte = [&](int& v) -> bool {
        while (blockLeft == 0) {
            if (ended || at >= data.size()) return false;
            blockLeft = data[at++];
            if (blockLeft == 0) {
                ended = true;
                return false;
            }
        }
        if (at >= data.size()) return false;
        v = data[at++];
        --blockLeft;
        return true;
    };

    std::array<std::uint16_t, 4096> prefix{};
    std::array<std::uint8_t, 4096> suffix{};
    std::array<std::uint8_t, 4097> stack{};
    int codeSize = minSize + 1;
    int next = clear + 2;
    int prev = -1;
    std::uint8_t first = 0;
    std::uint32_t bits = 0;
    int nbits = 0;
    for (int i = 0; i < clear; ++i) {
        prefix[static_cast<std::size_t>(i)] = 0;
        suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    while (written < total) {
        while (nbits < codeSize) {
            int v;
            if (!nextByte(v)) return true;  // short data: the rest stays at index 0
            bits |= static_cast<std::uint32_t>(v) << nbits;
            nbits += 8;
        }
        int code = static_cast<int>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        nbits -= codeSize;
        if (code == clear) {
            codeSize = minSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == eoi) break;
        if (prev < 0) {
            if (code >= clear) return false;
            first = static_cast<std::uint8_t>(code);
            put(first);
            prev = code;
            continue;
        }
        if (code > next || (code == next && next >= 4096)) return false;
        std::size_t sp = 0;
        int c = code;
        if (code == next) {
            stack[sp++] = first;
            c = prev;
        }
        while (c >= clear) {
            if (sp >= 4096) return false;
            stack[sp++] = suffix[static_cast<std::size_t>(c)];
            c = prefix[static_cast<std::size_t>(c)];
        }
        first = static_cast<std::uint8_t>(c);
        stack[sp++] = first;
        while (sp > 0) put(stack[--sp]);
        if (next < 4096) {
            prefix[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(prev);
            suffix[static_cast<std::size_t>(next)] = first;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        prev = code;
    }
    return true;
}

std::vector<std::uint8_t> EncodeImageData(std::span<const std::uint8_t> indexes, int minCodeSize) {
    std::vector<std::uint8_t> out;
    out.push_back(static_cast<std::uint8_t>(minCodeSize));
    std::vector<std::uint8_t> block;
    std::uint32_t bits = 0;
    int nbits = 0;
    auto flushBlock = [&] {
        if (block.empty()) return;
        out.push_back(static_cast<std::uint8_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
        block.clear();
    };
    const int clear = 1 << minCodeSize, eoi = clear + 1;
    int codeSize = minCodeSize + 1;
    auto emit = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << nbits;
        nbits += codeSize;
        while (nbits >= 8) {
            block.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            nbits -= 8;
            if (block.size() == 255) flushBlock();
        }
    };
    std::unordered_map<std::uint32_t, int> dict;
    int next = clear + 2;
    emit(clear);
    int prefix = -1;
    for (std::uint8_t v : indexes) {
        if (prefix < 0) {
            prefix = v;
            continue;
        }
        std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | v;
        auto it = dict.find(key);
        if (it != dict.end()) {
            prefix = it->second;
            continue;
        }
        emit(prefix);
        if (next < 4096) {
            dict.emplace(key, next++);
            // The decoder widens its codes once the table reaches the next power of two.
            if (next - 1 == (1 << codeSize) && codeSize < 12) ++codeSize;
        } else {
            emit(clear);
            dict.clear();
            next = clear + 2;
            codeSize = minCodeSize + 1;
        }
        prefix = v;
    }
    if (prefix >= 0) emit(prefix);
    emit(eoi);
    if (nbits > 0) block.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    flushBlock();
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> EncodeStill(int width, int height, std::span<const std::uint32_t> argb) {
    width = std::clamp(width, 1, 65535);
    height = std::clamp(height, 1, 65535);
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint32_t> palette;
    std::unordered_map<std::uint32_t, int> index;
    bool transparent = false, exact = true;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t p = i < argb.size() ? argb[i] : 0;
        if ((p >> 24) < 128) {
            transparent = true;
            continue;
        }
        std::uint32_t rgb = p & 0xFFFFFF;
        if (exact && !index.count(rgb)) {
            if (palette.size() == 255) exact = false;
            else {
                index.emplace(rgb, static_cast<int>(palette.size()));
                palette.push_back(rgb);
            }
        }
    }
    if (!exact) {
        palette.clear();
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    palette.push_back(static_cast<std::uint32_t>((r * 51) << 16 | (g * 51) << 8 | (b * 51)));
    }
    const int clearIndex = static_cast<int>(palette.size());
    palette.push_back(0);  // the transparent entry, and room for at least two colours
    int bitsNeeded = 1;
    while ((1 << bitsNeeded) < static_cast<int>(palette.size())) ++bitsNeeded;
    std::vector<std::uint8_t> pixels(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t p = i < argb.size() ? argb[i] : 0;
        if ((p >> 24) < 128) {
            pixels[i] = static_cast<std::uint8_t>(clearIndex);
        } else if (exact) {
            pixels[i] = static_cast<std::uint8_t>(index[p & 0xFFFFFF]);
        } else {
            auto q = [](std::uint32_t v) { return static_cast<int>((v * 5 + 127) / 255); };
            pixels[i] = static_cast<std::uint8_t>(q((p >> 16) & 255) * 36 + q((p >> 8) & 255) * 6 + q(p & 255));
        }
    }
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    u16(width);
    u16(height);
    out.push_back(static_cast<std::uint8_t>(0x80 | ((bitsNeeded - 1) << 4) | (bitsNeeded - 1)));
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < (1 << bitsNeeded); ++i) {
        std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
        out.push_back(static_cast<std::uint8_t>(c >> 16));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    if (transparent) {
        out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(clearIndex), 0});
    }
    out.push_back(0x2C);
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    out.push_back(0);
    auto data = EncodeImageData(pixels, std::max(2, bitsNeeded));
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0x3B);
    return out;
}

}  // namespace zorvan::gif
