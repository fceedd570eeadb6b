// The GIF loader against damaged and arbitrary bytes: mutated corpus files and random data must
// load, play, mirror and encode without touching memory outside its buffers (run under the
// sanitizer build too). A few thousand inputs by default; ZORVAN_SOAK=1 runs many more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "media/gif_builder.h"
#include "ui/anigif.h"
#include "zorvan/assets.h"

namespace zorvan::testing {
namespace {

std::vector<std::vector<std::uint8_t>> Seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    if (const char* dir = std::getenv("ZORVAN_TEST_DATA")) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(std::string(dir) + "/media/gif/corpus", ec)) {
            std::ifstream in(e.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (int id : {601, 605, 606})
        if (const auto* b = assets::gif(id)) seeds.emplace_back(b->data, b->data + b->size);
    TestFrame a, b, c;
    b.left = 1;
    b.disposal = 2;
    b.transparent = 1;
    c.disposal = 3;
    c.width = 3;
    seeds.push_back(BuildGif({a, b, c}, 2));
    return seeds;
}

void Exercise(const std::vector<std::uint8_t>& bytes) {
    ui::AniGif v;
    v.DelayAnimation(0);
    if (v.LoadAnimatedGIF_Array(bytes)) {
        const int n = std::min(v.FrameCount(), 40);
        for (int i = 0; i < n; ++i) v.Action(3);
        v.Mirrored(3);
        v.Action(3);
        if (v.CanvasWidth() * v.CanvasHeight() <= (1 << 18)) {
            auto still = v.AnimatedGIF();
            ui::AniGif again;
            EXPECT_TRUE(again.LoadAnimatedGIF_Array(still));
        }
        v.Action(0);
    }
    // The decoder on its own, frame by frame.
    auto scan = gif::Scan(bytes);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < scan.frames.size() && i < 8; ++i) {
        const auto& f = scan.frames[i];
        out.assign(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height), 0);
        gif::DecodeFrame(bytes, f, out.data(), static_cast<std::size_t>(f.width));
    }
}

TEST(GifFuzz, DamagedAndArbitraryInputNeverBreaksTheLoader) {
    const auto seeds = Seeds();
    ASSERT_FALSE(seeds.empty());
    const char* soak = std::getenv("ZORVAN_SOAK");
    const int rounds = (soak && *soak && std::string(soak) != "0") ? 200000 : 3000;
    std::mt19937 rng(20261213);
    auto pick = [&](std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : 0; };
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::uint8_t> b;
        if (r % 10 == 9) {
            // Arbitrary bytes behind a valid signature.
            b = {'G', 'I', 'F', '8', '9', 'a'};
            std::size_t n = pick(300);
            for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(rng()));
        } else {
            b = seeds[pick(seeds.size())];
            const int edits = 1 + static_cast<int>(pick(8));
            for (int e = 0; e < edits && !b.empty(); ++e) {
                switch (pick(5)) {
                case 0: b[pick(b.size())] = static_cast<std::uint8_t>(rng()); break;
                case 1: b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8)); break;
                case 2: b.resize(pick(b.size())); break;
                case 3: b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size())), static_cast<std::uint8_t>(rng())); break;
                default: {
                    // Dimensions and offsets are where damage costs most: hit 16-bit fields hard.
                    std::size_t at = pick(b.size() - 1);
                    b[at] = 0xFF;
                    b[at + 1] = static_cast<std::uint8_t>(rng());
                    break;
                }
                }
            }
        }
        Exercise(b);
    }
}

}  // namespace
}  // namespace zorvan::testing
