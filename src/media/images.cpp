/*
 * Turns the layout scale into tables of picture resource ids, and reads embedded GIF resources for
 * controls, animated views, size queries and pixel decoding. Each reader takes its bytes from
 * c.os.resources, by id or by name, and checks the six-byte GIF signature first, so data that is
 * not a GIF ends each path with an empty or failing result. DecodeGif leaves the parsing to the
 * gif library's Scan and DecodeFrame and paints only the first frame; KeyColourRegion then works
 * on those decoded pixels.
 */
#include "media/images.h"

#include <cstring>

#include "core/client.h"
#include "gif/gif.h"

namespace zorvan {

// Card slots are 16 × suit + value, for values 3..15, where 14 and 15 are the ace and the two.
// Example: suit 1, value 5 is slot 21. The full layout gives it id 21 and the reduced one gives 5
// + 13 + 300 = 318. Suit 0's ace (14) gives 14 + 287 = 301.
ImageTables MakeImageTables(double scaleX) {
    // Only an exact 1.0 counts as full; 0.999 already picks the reduced ids.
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
    // The first two buttons keep ids 150 and 151 in both layouts. From the third on, the reduced
    // layout shifts them: button 2 is 152 full and 283 reduced.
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
    // Only an image or a picture box takes the picture; any other control makes the call return 0
    // and stays unchanged.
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
    // The view gets an empty span for a non-positive id. resourceId records the id only when the
    // load succeeded and is reset to 0 on failure.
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

// The first frame through the animated view's own decoder, so that one GIF reader serves the
// whole program.
Pixels DecodeGif(std::span<const std::uint8_t> b) {
    // Thirteen bytes cover the signature and the logical screen descriptor, whose byte 11 is the
    // background colour index read below.
    if (!LooksLikeGif(b) || b.size() < 13) return {};
    Pixels px;
    px.width = b[6] | (b[7] << 8);
    px.height = b[8] | (b[9] << 8);
    if (px.width <= 0 || px.height <= 0 || px.width > 4096 || px.height > 4096) return {};
    const gif::ScanResult scan = gif::Scan(b);
    if (scan.frames.empty() || scan.tables.empty()) return {};
    const gif::GifFrame& f = scan.frames.front();
    const gif::ColourTable& table = scan.tables[static_cast<std::size_t>(f.table)];
    const gif::ColourTable& global = scan.tables.front();
    auto rgb = [](std::uint32_t v) {
        return ui::Rgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    };
    // The background comes from the first colour table; an index past its count leaves a default
    // Rgb.
    const ui::Rgb background = b[11] < global.count ? rgb(global.entries[b[11]]) : ui::Rgb{};
    px.rgb.assign(static_cast<std::size_t>(px.width * px.height), background);
    std::vector<std::uint8_t> idx(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
    if (!gif::DecodeFrame(b, f, idx.data(), static_cast<std::size_t>(f.width))) return {};
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const int X = f.left + x, Y = f.top + y;
            const std::uint8_t i = idx[static_cast<std::size_t>(y * f.width + x)];
            // Frame pixels that fall off the logical screen, or whose index lies beyond the
            // frame's table, are skipped and keep the background.
            if (X < px.width && Y < px.height && i < table.count)
                px.rgb[static_cast<std::size_t>(Y * px.width + X)] = rgb(table.entries[i]);
        }
    return px;
}

Pixels PicturePixels(Client& c, const ui::Picture& picture) {
    if (picture.gifId > 0) return DecodeGif(c.os.resources.gif(picture.gifId));
    if (!picture.named.empty()) return DecodeGif(c.os.resources.named(picture.named));
    return {};
}

// The scan stops one pixel short of each row's end, so the last pixel never starts a run. With key
// K and the row K A A K B, the row gives only {1, y, 3, y + 1} and B is dropped.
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
