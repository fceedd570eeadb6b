// Small GIFs built in memory for the animated view's tests: a 4-colour global table, frames with
// their own graphic control extension, an optional loop block.
#pragma once
#include <cstdint>
#include <vector>

#include "gif/gif.h"

namespace zorvan::testing {

// Palette of every built GIF: 0 black, 1 red, 2 green, 3 blue.
inline constexpr std::uint32_t kGifColours[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

struct TestFrame {
    int left = 0, top = 0, width = 2, height = 2;
    int delayCs = 10;
    int disposal = 0;
    int transparent = -1;  // index, or -1 for none
    std::vector<std::uint8_t> pixels;  // width x height indexes; empty: all 1
    bool gce = true;
};

inline void Put16(std::vector<std::uint8_t>& v, int x) {
    v.push_back(static_cast<std::uint8_t>(x & 0xFF));
    v.push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
}

// loops < 0: no loop block.
inline std::vector<std::uint8_t> BuildGif(const std::vector<TestFrame>& frames, int loops = -1, int screenW = 0,
                                          int screenH = 0) {
    std::vector<std::uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(g, screenW);
    Put16(g, screenH);
    g.insert(g.end(), {0x81, 0, 0});  // global table of 4 entries
    for (std::uint32_t c : kGifColours) g.insert(g.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    if (loops >= 0) {
        g.insert(g.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1});
        Put16(g, loops);
        g.push_back(0);
    }
    for (const auto& f : frames) {
        if (f.gce) {
            g.insert(g.end(), {0x21, 0xF9, 4,
                               static_cast<std::uint8_t>((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0))});
            Put16(g, f.delayCs);
            g.push_back(static_cast<std::uint8_t>(f.transparent >= 0 ? f.transparent : 0));
            g.push_back(0);
        }
        g.push_back(0x2C);
        Put16(g, f.left);
        Put16(g, f.top);
        Put16(g, f.width);
        Put16(g, f.height);
        g.push_back(0);
        std::vector<std::uint8_t> px = f.pixels;
        if (px.empty()) px.assign(static_cast<std::size_t>(f.width * f.height), 1);
        auto data = gif::EncodeImageData(px, 2);
        g.insert(g.end(), data.begin(), data.end());
    }
    g.push_back(0x3B);
    return g;
}

// n full frames of w x h, frame i filled with colour 1 + i % 3.
inline std::vector<std::uint8_t> Strip(int n, int delayCs = 10, int loops = -1, int w = 2, int h = 2) {
    std::vector<TestFrame> fs;
    for (int i = 0; i < n; ++i) {
        TestFrame f;
        f.width = w;
        f.height = h;
        f.delayCs = delayCs;
        f.pixels.assign(static_cast<std::size_t>(w * h), static_cast<std::uint8_t>(1 + i % 3));
        fs.push_back(f);
    }
    return BuildGif(fs, loops);
}

}  // namespace zorvan::testing
