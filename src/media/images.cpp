#include "media/images.h"

#include <cstring>

#include "core/client.h"

namespace zorvan {

ImageTables MakeImageTables(double scaleX) {
    const bool full = scaleX == 1.0;
    ImageTables t;
    for (int suit = 0; suit < 4; ++suit) {
        for (int v = 3; v <= 15; ++v) {
            int index = 16 * suit + v;
            if (full) t.cards[index] = index;
            // Reduced set: 13 ids a suit from 301 + 13 x suit, in the order ace, two, three ... king.
            else if (v <= 13) t.cards[index] = v + 13 * suit + 300;
            else t.cards[index] = v + 13 * suit + 287;
        }
    }
    // Jokers and the back live at indexes 16..18 (suit 0, values 16, 17, 18).
    t.cards[16] = full ? 16 : 353;
    t.cards[17] = full ? 17 : 354;
    t.cards[18] = 18;
    for (int i = 0; i < 4; ++i) {
        t.backs[0][i] = 400 + i;
        t.backs[1][i] = 410 + i;
        t.backs[2][i] = 420 + i;
    }
    for (int i = 0; i < 20; ++i) t.buttons[i] = (full || i < 2) ? 150 + i : 281 + i;
    for (int i = 0; i < 8; ++i) t.dialogButtons[i] = 170 + i;
    t.operations = {178, 179, 181, 182, 187, 188, 189, 190, 191, 192};
    for (int i = 0; i < 20; ++i) t.avatars[i] = 240 + i;
    t.readyMarks = {280, 281, 282, 280};
    return t;
}

void InitImageTables(Client& c) { c.images = MakeImageTables(c.layout.g_ScaleX); }

namespace {
bool LooksLikeGif(std::span<const std::uint8_t> b) {
    return b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0);
}
}  // namespace

int LoadGifResource(Client& c, int id, const std::string& type, ui::Control& control) {
    if (type != "GIF" || id <= 0) return 0;
    auto bytes = c.os.resources.gif(id);
    if (!LooksLikeGif(bytes)) return 0;
    if (auto* img = dynamic_cast<ui::Image*>(&control)) {
        img->picture = ui::Picture::Gif(id);
        return 1;
    }
    if (auto* box = dynamic_cast<ui::PictureBox*>(&control)) {
        box->picture = ui::Picture::Gif(id);
        return 1;
    }
    return 0;
}

bool LoadAnimatedGifResource(Client& c, int id, ui::AniGif& view) {
    auto bytes = id > 0 ? c.os.resources.gif(id) : std::span<const std::uint8_t>();
    bool ok = view.LoadAnimatedGIF_Array(bytes);
    view.resourceId = ok ? id : 0;
    return ok;
}

PixelSize PictureSize(Client& c, const ui::Picture& picture) {
    std::span<const std::uint8_t> b;
    if (picture.gifId > 0) b = c.os.resources.gif(picture.gifId);
    else if (!picture.named.empty()) b = c.os.resources.named(picture.named);
    if (!LooksLikeGif(b) || b.size() < 10) return {};
    // The logical screen size follows the signature, 16-bit little-endian.
    return {b[6] | (b[7] << 8), b[8] | (b[9] << 8)};
}

}  // namespace zorvan

namespace zorvan {
namespace {

// Reads the data sub-blocks that follow a block header into one byte string; false when cut short.
bool ReadSubBlocks(std::span<const std::uint8_t> b, std::size_t& at, std::vector<std::uint8_t>* out) {
    while (at < b.size()) {
        std::size_t n = b[at++];
        if (n == 0) return true;
        if (at + n > b.size()) return false;
        if (out) out->insert(out->end(), b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
        at += n;
    }
    return false;
}

// LZW decoding of one image's data into colour indices (at most `count`).
std::vector<std::uint8_t> Unpack(const std::vector<std::uint8_t>& data, int minCodeSize, std::size_t count) {
    std::vector<std::uint8_t> out;
    if (minCodeSize < 2 || minCodeSize > 8) return out;
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<int> prefix(4096, -1);
    std::vector<std::uint8_t> suffix(4096), first(4096);
    for (int i = 0; i < clear; ++i) { suffix[static_cast<std::size_t>(i)] = first[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i); }
    int size = minCodeSize + 1, next = end + 1, prev = -1;
    std::uint32_t bits = 0;
    int held = 0;
    std::vector<std::uint8_t> stack;
    for (std::uint8_t byte : data) {
        bits |= static_cast<std::uint32_t>(byte) << held;
        held += 8;
        while (held >= size) {
            int code = static_cast<int>(bits & ((1u << size) - 1));
            bits >>= size;
            held -= size;
            if (code == clear) {
                size = minCodeSize + 1;
                next = end + 1;
                prev = -1;
                continue;
            }
            if (code == end) return out;
            int cur = code;
            stack.clear();
            if (code >= next) {  // the code being defined: the previous string plus its first byte
                if (prev < 0 || code > next) return out;
                stack.push_back(first[static_cast<std::size_t>(prev)]);
                cur = prev;
            }
            while (cur >= clear) {
                stack.push_back(suffix[static_cast<std::size_t>(cur)]);
                cur = prefix[static_cast<std::size_t>(cur)];
                if (cur < 0) return out;
            }
            stack.push_back(static_cast<std::uint8_t>(cur));
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                out.push_back(*it);
                if (out.size() >= count) return out;
            }
            if (prev >= 0 && next < 4096) {
                prefix[static_cast<std::size_t>(next)] = prev;
                suffix[static_cast<std::size_t>(next)] = static_cast<std::uint8_t>(cur);
                first[static_cast<std::size_t>(next)] = first[static_cast<std::size_t>(prev)];
                ++next;
                if (next == (1 << size) && size < 12) ++size;
            }
            prev = code;
        }
    }
    return out;
}

}  // namespace

Pixels DecodeGif(std::span<const std::uint8_t> b) {
    if (!LooksLikeGif(b) || b.size() < 13) return {};
    Pixels px;
    px.width = b[6] | (b[7] << 8);
    px.height = b[8] | (b[9] << 8);
    if (px.width <= 0 || px.height <= 0 || px.width > 4096 || px.height > 4096) return {};
    std::size_t at = 13;
    std::vector<ui::Rgb> global;
    if (b[10] & 0x80) {
        std::size_t n = std::size_t{2} << (b[10] & 7);
        if (at + 3 * n > b.size()) return {};
        for (std::size_t i = 0; i < n; ++i) global.push_back({b[at + 3 * i], b[at + 3 * i + 1], b[at + 3 * i + 2]});
        at += 3 * n;
    }
    ui::Rgb background = b[11] < global.size() ? global[b[11]] : ui::Rgb{};
    px.rgb.assign(static_cast<std::size_t>(px.width * px.height), background);
    while (at < b.size()) {
        std::uint8_t kind = b[at++];
        if (kind == 0x21) {  // an extension: its label, then sub-blocks
            if (at >= b.size()) return {};
            ++at;
            if (!ReadSubBlocks(b, at, nullptr)) return {};
            continue;
        }
        if (kind != 0x2C || at + 9 > b.size()) return {};
        int left = b[at] | (b[at + 1] << 8), top = b[at + 2] | (b[at + 3] << 8);
        int w = b[at + 4] | (b[at + 5] << 8), h = b[at + 6] | (b[at + 7] << 8);
        std::uint8_t flags = b[at + 8];
        at += 9;
        std::vector<ui::Rgb> local;
        if (flags & 0x80) {
            std::size_t n = std::size_t{2} << (flags & 7);
            if (at + 3 * n > b.size()) return {};
            for (std::size_t i = 0; i < n; ++i) local.push_back({b[at + 3 * i], b[at + 3 * i + 1], b[at + 3 * i + 2]});
            at += 3 * n;
        }
        const auto& table = local.empty() ? global : local;
        if (at >= b.size() || w <= 0 || h <= 0) return {};
        int minCode = b[at++];
        std::vector<std::uint8_t> data;
        if (!ReadSubBlocks(b, at, &data)) return {};
        auto idx = Unpack(data, minCode, static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        // Rows of an interlaced frame come in four passes.
        std::vector<int> rows;
        if (flags & 0x40) {
            for (int y = 0; y < h; y += 8) rows.push_back(y);
            for (int y = 4; y < h; y += 8) rows.push_back(y);
            for (int y = 2; y < h; y += 4) rows.push_back(y);
            for (int y = 1; y < h; y += 2) rows.push_back(y);
        } else {
            for (int y = 0; y < h; ++y) rows.push_back(y);
        }
        for (std::size_t i = 0; i < idx.size(); ++i) {
            int x = left + static_cast<int>(i % static_cast<std::size_t>(w));
            int y = top + rows[i / static_cast<std::size_t>(w)];
            if (x < px.width && y < px.height && idx[i] < table.size())
                px.rgb[static_cast<std::size_t>(y * px.width + x)] = table[idx[i]];
        }
        return px;
    }
    return {};
}

Pixels PicturePixels(Client& c, const ui::Picture& picture) {
    if (picture.gifId > 0) return DecodeGif(c.os.resources.gif(picture.gifId));
    if (!picture.named.empty()) return DecodeGif(c.os.resources.named(picture.named));
    return {};
}

std::vector<ui::Rect> KeyColourRegion(const Pixels& px) {
    std::vector<ui::Rect> region;
    if (px.width <= 0 || px.height <= 0) return region;
    const ui::Rgb key = px.at(0, 0);
    for (int y = 0; y < px.height; ++y) {
        int x = 0;
        while (x < px.width - 1) {
            if (px.at(x, y) == key) { ++x; continue; }
            int start = x;
            while (x < px.width - 1 && !(px.at(x, y) == key)) ++x;
            region.push_back({start, y, x, y + 1});
        }
    }
    return region;
}

}  // namespace zorvan
