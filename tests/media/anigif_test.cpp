// The animated view on the simulated clock: properties and their bounds, playing and loop counting,
// the actions, sizing, mirroring, remote loads and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "media/gif_builder.h"
#include "sim/sim_platform.h"
#include "ui/anigif.h"

namespace zorvan::testing {
namespace {

// Fixture: a form holding a picture box with the view placed inside it, the view attached to the
// simulated loop and downloads, and its callbacks counting loop ends, collecting each frame number
// reported in reportOver, and counting remote failures. Width and Height start at 100, so sizing
// cases begin from a known box.
struct AniGifTest : ::testing::Test {
    sim::SimLoop loop;
    sim::SimDownloads downloads{loop};
    ui::Form form{"F"};
    ui::PictureBox box;  // a pixel container
    ui::AniGif v;
    int ended = 0, failures = 0;
    std::vector<int> over;
    AniGifTest() {
        form.add(box, "box");
        form.add(v, "v", &box);
        v.attach(&loop, &downloads);
        v.LoopsEnded = [this] { ++ended; };
        v.reportOver = [this](int n) { over.push_back(n); };
        v.RemoteLoadFailure = [this] { ++failures; };
        v.Width = v.Height = 100;
    }
    // Reads the shown buffer row by row: index y * CanvasWidth + x, so (1, 1) on a 4-wide canvas
    // is index 5. Callers must keep x and y inside the canvas.
    std::uint32_t Pixel(int x, int y) const {
        return v.Shown()[static_cast<std::size_t>(y * v.CanvasWidth() + x)];
    }
};

TEST_F(AniGifTest, PropertiesKeepTheirBounds) {
    // Each case runs its setter, then compares its getter to the expected value. All cases share
    // one view and run in order, so a setting stays for later cases; "Stretch 5 ignored" sets 3
    // first so that the rejected 5 is visible.
    struct Case { const char* what; std::function<void()> set; std::function<long()> get; long expected; };
    // MinFrameDelay is held between 10 and 32700: 5 rises to 10 and 40000 falls to 32700. A
    // negative loop count reads back as its magnitude, -3 as 3.
    const Case cases[] = {
        {"default MinFrameDelay", [] {}, [&] { return v.MinFrameDelay(); }, 50},
        {"MinFrameDelay 5", [&] { v.MinFrameDelay(5); }, [&] { return v.MinFrameDelay(); }, 10},
        {"MinFrameDelay 40000", [&] { v.MinFrameDelay(40000); }, [&] { return v.MinFrameDelay(); }, 32700},
        {"Stretch 5 ignored", [&] { v.Stretch(3); v.Stretch(5); }, [&] { return v.Stretch(); }, 3},
        {"Mirrored 4 ignored", [&] { v.Mirrored(2); v.Mirrored(4); }, [&] { return v.Mirrored(); }, 2},
        {"DelayAnimation 4 ignored", [&] { v.DelayAnimation(4); }, [&] { return v.DelayAnimation(); }, 1},
        {"loops -3", [&] { v.loops(-3); }, [&] { return v.loops(); }, 3},
        {"nothing shown: LoopsRemaining", [] {}, [&] { return v.LoopsRemaining(); }, -1},
        {"nothing shown: FrameCount", [] {}, [&] { return v.FrameCount(); }, 0},
        {"no picture to read", [] {}, [&] { return static_cast<long>(v.AnimatedGIF().size()); }, 0},
    };
    for (const auto& k : cases) {
        k.set();
        EXPECT_EQ(k.get(), k.expected) << k.what;
    }
    // Clearing the mouse icon with an empty picture puts MousePointer back to 0, even after it was
    // set to 99.
    v.MouseIcon(ui::Picture::Gif(3));
    v.MousePointer = 99;
    v.MouseIcon({});
    EXPECT_EQ(v.MousePointer, 0);
}

// Strip(3, 10) gives three 2x2 frames of 10 cs (100 ms) each and no loop block. The loop count is
// set only after the load.
TEST_F(AniGifTest, LoopsCountDownThenTheViewGoesBlankAndReportsOnce) {
    ASSERT_TRUE(v.LoadAnimatedGIF_Array(Strip(3, 10)));
    v.loops(3);
    // Frame 1 shows at once; the other frames are decoded after 20 ms, then each frame lasts 100 ms.
    EXPECT_EQ(v.CurrentFrame(), 1);
    EXPECT_EQ(v.FrameCount(), 3);
    // Trace: frames change at 20, 120 and 220 ms; wrapping to frame 1 at 320 drops the count to 2,
    // and at 620 it drops to 1. The third pass shows frame 3 at 820, and at 920 the view ends with
    // frame 0 and -1 remaining.
    const struct { int at; int frame; int remaining; } timeline[] = {
        {50, 1, 3},  {130, 2, 3},  {230, 3, 3}, {330, 1, 2}, {630, 1, 1}, {830, 3, 1}, {930, 0, -1},
    };
    for (const auto& t : timeline) {
        // Advances by the gap between the simulated clock and each checkpoint, so the checkpoints
        // must rise.
        loop.runFor(t.at - loop.nowMs());
        EXPECT_EQ(v.CurrentFrame(), t.frame) << "at " << t.at;
        EXPECT_EQ(v.LoopsRemaining(), t.remaining) << "at " << t.at;
    }
    EXPECT_TRUE(v.Shown().empty());
    EXPECT_EQ(v.Action(), 0);
    EXPECT_EQ(ended, 1);
    // The last frame was painted once a pass.
    EXPECT_EQ(over, (std::vector<int>{3, 3, 3}));
    // Five more seconds show that the end is reported only once and that the view stays blank.
    loop.runFor(5000);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(v.CurrentFrame(), 0);
}

TEST_F(AniGifTest, WithoutALoopBlockItPlaysUntilStoppedAndZeroDelaysUseTheMinimum) {
    // Zero delays and no loop block. loops() reads 0 here, and the view keeps playing.
    ASSERT_TRUE(v.LoadAnimatedGIF_Array(Strip(2, 0)));
    EXPECT_EQ(v.loops(), 0);
    v.MinFrameDelay(40);
    // The MinFrameDelay set after the load still governs the zero-delay frames. The 20 ms decode
    // comes first, then 25 changes of 40 ms each, and the extra 5 ms lands inside the 25th frame.
    // With two frames, an odd count of changes ends on frame 2.
    loop.runFor(20 + 40 * 25 + 5);  // 25 frame changes: frame 2 shows after an odd count
    EXPECT_EQ(v.CurrentFrame(), 2);
    EXPECT_EQ(v.LoopsRemaining(), 0);
    // A minute later the view is still playing and no end has been reported.
    loop.runFor(60000);
    EXPECT_EQ(v.Action(), 1);
    EXPECT_EQ(ended, 0);
}

TEST_F(AniGifTest, OneFrameIsShownReportedOnEveryPaintAndNeverAnimates) {
    // A single frame is reported as painted once on load and once more on Refresh. Action(1) does
    // not start it playing, so Action stays 0.
    ASSERT_TRUE(v.LoadAnimatedGIF_Array(Strip(1)));
    EXPECT_EQ(over, std::vector<int>{1});
    v.Refresh();
    v.Action(1);
    loop.runFor(1000);
    EXPECT_EQ(v.Action(), 0);
    EXPECT_EQ(v.CurrentFrame(), 1);
    EXPECT_EQ(over, (std::vector<int>{1, 1}));
    // Palette index 1 is red, read back with full alpha.
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
}

TEST_F(AniGifTest, Actions) {
    ASSERT_TRUE(v.LoadAnimatedGIF_Array(Strip(3, 10)));
    // After the 20 ms deferred decode, the loaded strip is playing (Action 1).
    loop.runFor(20);  // decoded, playing
    EXPECT_EQ(v.Action(), 1);
    v.Action(2);
    EXPECT_EQ(v.Action(), 2);
    loop.runFor(1000);
    EXPECT_EQ(v.CurrentFrame(), 1);  // paused
    // While paused, each Action(3) moves one frame. From frame 3 it wraps to frame 1, keeps the
    // pause, and leaves LoopsRemaining at 0.
    v.Action(3);
    v.Action(3);
    EXPECT_EQ(v.CurrentFrame(), 3);
    v.Action(3);  // on the last frame: frame 1, still paused
    EXPECT_EQ(v.CurrentFrame(), 1);
    EXPECT_EQ(v.Action(), 2);
    EXPECT_EQ(v.LoopsRemaining(), 0);
    // An unknown action value leaves the state as it was.
    v.Action(7);  // ignored
    EXPECT_EQ(v.Action(), 2);
    // Resuming: frame 2 shows 150 ms later, since each frame lasts 100 ms.
    v.Action(1);
    loop.runFor(150);
    EXPECT_EQ(v.CurrentFrame(), 2);
    // A restart while playing goes back to frame 1 and keeps playing.
    v.Action(4);
    EXPECT_EQ(v.CurrentFrame(), 1);
    // Frame 2 shows 110 ms after the restart, so the frame timer counts from the restart.
    loop.runFor(110);
    EXPECT_EQ(v.CurrentFrame(), 2);
    EXPECT_EQ(v.Action(), 1);
    // Action(0) empties the view. After that, play, step and restart do nothing until another
    // load.
    v.Action(0);
    EXPECT_EQ(v.CurrentFrame(), 0);
    EXPECT_TRUE(v.Shown().empty());
    for (int a : {1, 3, 4}) v.Action(a);  // nothing until the next load
    loop.runFor(500);
    EXPECT_EQ(v.CurrentFrame(), 0);
    EXPECT_EQ(v.Action(), 0);
}

TEST_F(AniGifTest, PausingBeforeTheDeferredDecodeStillDecodesEveryFrame) {
    ASSERT_TRUE(v.LoadAnimatedGIF_Array(Strip(3, 10)));
    v.SetVisible(false);  // hiding pauses, 20 ms early
    // Hidden, the view stays on frame 1 for the whole 500 ms.
    loop.runFor(500);
    EXPECT_EQ(v.CurrentFrame(), 1);
    v.SetVisible(true);  // showing plays
    // Once shown, frames change every 100 ms: frame 2 at 100 and frame 3 at 200, inside the 250
    // ms.
    loop.runFor(250);
    EXPECT_EQ(v.CurrentFrame(), 3);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000FFu);  // frame 3 is blue: it was decoded
}

TEST_F(AniGifTest, DelayAnimationTwoWaitsToBeStarted) {
    // Set before the load, DelayAnimation 2 keeps the view on frame 1 with Action 0 until
    // Action(1) starts it. Frame 2 then shows after one 100 ms frame.
    v.DelayAnimation(2);
    ASSERT_TRUE(v.LoadAnimatedGIF_Array(Strip(2, 10)));
    loop.runFor(1000);
    EXPECT_EQ(v.CurrentFrame(), 1);
    EXPECT_EQ(v.Action(), 0);
    v.Action(1);
    loop.runFor(105);
    EXPECT_EQ(v.CurrentFrame(), 2);
}

TEST_F(AniGifTest, DisposalThreeOnTheFirstFrameCountsAsNone) {
    // Frame 1 is 4x4 all red with disposal 3; frame 2 is a single blue pixel at (1, 1).
    TestFrame a;
    a.width = a.height = 4;
    a.disposal = 3;
    TestFrame b;
    b.left = b.top = 1;
    b.width = b.height = 1;
    b.pixels = {3};
    v.DelayAnimation(0);
    ASSERT_TRUE(v.LoadAnimatedGIF_Array(BuildGif({a, b})));
    // The stored disposal of frame 1 is 0, so stepping to frame 2 draws it over frame 1's red.
    EXPECT_EQ(v.Frames()[0].disposal, 0);
    v.Action(3);
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);  // frame 1 stays under frame 2
    EXPECT_EQ(Pixel(1, 1), 0xFF0000FFu);
}

TEST_F(AniGifTest, CanvasAndMaskOnlyWhereTheFramesNeedThem) {
    // Builds a square frame at (left, 0) with the given disposal, using index 0 as transparent or
    // no transparency (-1).
    auto frame = [](int left, int size, int disposal, bool transparent) {
        TestFrame f;
        f.left = left;
        f.width = f.height = size;
        f.disposal = disposal;
        f.transparent = transparent ? 0 : -1;
        return f;
    };
    struct Case { const char* what; std::vector<TestFrame> frames; int mode; };
    // Observed modes: 0 for one frame or when every frame uses disposal 2. 2 whenever a disposal 3
    // appears, frame 1 is transparent, or a later frame reaches outside frame 1. 1 when frame 1 is
    // opaque and covers a later frame.
    const Case cases[] = {
        {"one frame", {frame(0, 4, 0, true)}, 0},
        {"every frame disposal 2", {frame(0, 4, 2, true), frame(1, 2, 2, false)}, 0},
        {"a disposal 3", {frame(0, 4, 0, false), frame(1, 2, 3, false)}, 2},
        {"frame 1 transparent", {frame(0, 4, 1, true), frame(1, 2, 1, false)}, 2},
        {"a later frame transparent over a covering frame 1", {frame(0, 4, 1, false), frame(1, 2, 1, true)}, 1},
        {"a later frame transparent, frame 1 smaller", {frame(0, 2, 1, false), frame(2, 2, 1, true)}, 2},
        {"opaque, frame 1 covers", {frame(0, 4, 0, false), frame(1, 2, 0, false)}, 1},
        {"opaque, frame 1 smaller", {frame(0, 2, 0, false), frame(2, 2, 0, false)}, 2},
    };
    // Each load replaces the previous picture on the same view.
    for (const auto& k : cases) {
        ASSERT_TRUE(v.LoadAnimatedGIF_Array(BuildGif(k.frames))) << k.what;
        EXPECT_EQ(v.CanvasMode(), k.mode) << k.what;
    }
}

TEST_F(AniGifTest, MirroringFlipsWhatShows) {
    // Frame 1 is red then green; frame 2 is all blue.
    TestFrame a;
    a.width = 2;
    a.height = 1;
    a.pixels = {1, 2};
    TestFrame b = a;
    b.pixels = {3, 3};
    ASSERT_TRUE(v.LoadAnimatedGIF_Array(BuildGif({a, b})));
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
    // Mirroring applies at once to the frame already shown: green moves to x = 0 and red to x = 1,
    // with no step needed.
    v.Mirrored(1);
    EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(1, 0), 0xFFFF0000u);
    v.Mirrored(0);
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
}

TEST_F(AniGifTest, StretchSizesTheView) {
    // Each case gives a Stretch, the box size set before the load, the expected scales, and the
    // view size for a 40x20 picture. Stretch 1 from 100x100 scales both axes by 100 / 40 = 2.5 and
    // gives 100x50. Stretch 2 scales each axis on its own: 2.5 and 100 / 20 = 5. Stretch 3 keeps
    // scale 1 in a 100x100 box, but in a 20x20 box shrinks by 20 / 40 = 0.5 to 20x10. Stretch 4
    // takes the picture's 40x20 at scale 1.
    struct Case { int stretch; double w, h; float sx, sy; double vw, vh; };
    const Case cases[] = {
        {0, 100, 100, 1, 1, 40, 20},   {0, 30, 10, 1, 1, 30, 10},  {1, 100, 100, 2.5f, 2.5f, 100, 50},
        {2, 100, 100, 2.5f, 5, 100, 100}, {3, 100, 100, 1, 1, 40, 20}, {3, 20, 20, 0.5f, 0.5f, 20, 10},
        {4, 7, 7, 1, 1, 40, 20},
    };
    for (const auto& k : cases) {
        v.Stretch(k.stretch);
        v.Width = k.w;
        v.Height = k.h;
        ASSERT_TRUE(v.LoadAnimatedGIF_Array(Strip(1, 10, -1, 40, 20)));
        if (k.stretch == 0) v.Resized();  // a load re-sizes by Stretch 1, 3 and 4 only
        EXPECT_FLOAT_EQ(v.ScaleX(), k.sx) << "Stretch " << k.stretch;
        EXPECT_FLOAT_EQ(v.ScaleY(), k.sy) << "Stretch " << k.stretch;
        EXPECT_EQ(v.Width, k.vw) << "Stretch " << k.stretch;
        EXPECT_EQ(v.Height, k.vh) << "Stretch " << k.stretch;
    }
    // The actual size stays the picture's own 40x20, whatever the last Stretch did.
    EXPECT_EQ(v.ActualWidth(), 40);
    EXPECT_EQ(v.ActualHeight(), 20);
}

TEST_F(AniGifTest, DamagedFilesLoadWhatDecodedCleanlyOrNothing) {
    auto good = Strip(3);
    // Builds two default frames and replaces one frame's LZW data. The offset skips the 13-byte
    // header and screen descriptor, the 4-entry table of 12 bytes, and frame 1's 8-byte graphic
    // control extension.
    auto lzwBeyond = [](bool inFirst) {
        TestFrame a, b;
        auto g = BuildGif({a, b});
        // Replace one frame's data: literal 1, then code 7 while the table's next code is 6.
        const std::vector<std::uint8_t> bad = {2, 1, 0x39, 0};
        std::size_t at = 13 + 12 + 8;  // after the header, the table and frame 1's control block
        if (!inFirst) {
            // For frame 2: skip frame 1's 10-byte image descriptor to its code-size byte, walk its
            // sub-blocks until a zero length, then step past that terminator and frame 2's control
            // extension.
            at += 10;
            while (g[at + 1] != 0) at += g[at + 1] + 1u;  // frame 1's data sub-blocks
            at += 2 + 8;
        }
        // Checks that the offset landed on an image separator.
        EXPECT_EQ(g[at], 0x2C);
        // Past the descriptor: at is the code-size byte, and end walks the sub-blocks to the
        // terminator. The erase takes both ends, inclusive, and the insert puts the bad data in
        // their place.
        at += 10;
        std::size_t end = at + 1;
        while (g[end] != 0) end += g[end] + 1u;
        g.erase(g.begin() + static_cast<std::ptrdiff_t>(at), g.begin() + static_cast<std::ptrdiff_t>(end + 1));
        g.insert(g.begin() + static_cast<std::ptrdiff_t>(at), bad.begin(), bad.end());
        return g;
    };
    TestFrame zero;
    zero.width = 0;
    TestFrame huge;  // 4096 x 4096 fills the strip; the next frame would pass 16 MiB
    huge.width = huge.height = 4096;
    // Only one index is encoded for the 4096x4096 frame, and the case still expects that frame to
    // load.
    huge.pixels.assign(1, 1);
    auto hugeGif = [&] {
        auto g = BuildGif({huge, TestFrame{}});
        return g;
    }();
    TestFrame far;
    // A 1x1 frame at (65000, 65000): a canvas reaching it would pass 16 MiB, so only frame 1 is
    // expected.
    far.left = far.top = 65000;
    far.width = far.height = 1;
    struct Case { const char* what; std::vector<std::uint8_t> bytes; bool ok; int frames; };
    std::vector<std::uint8_t> badSig = good;
    // Changes the version digit so that the signature reads 88a, which must be refused. A
    // lower-case "gif" is accepted.
    badSig[4] = '8';
    std::vector<std::uint8_t> noTable = good;
    noTable[10] = 0;  // no global table: the table bytes read as blocks, no image finds a table
    // A file cut inside frame 3 still loads its first two frames, while a cut in the header fails.
    // Bad LZW data in frame 1 fails the whole load, but in frame 2 it keeps frame 1.
    const Case cases[] = {
        {"good", good, true, 3},
        {"bad signature", badSig, false, 0},
        {"lower-case signature", [&] { auto g = good; g[0] = 'g'; g[1] = 'i'; g[2] = 'f'; return g; }(), true, 3},
        {"no colour table", noTable, false, 0},
        {"cut inside frame 3", std::vector<std::uint8_t>(good.begin(), good.end() - 6), true, 2},
        {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 9), false, 0},
        {"LZW code beyond the table in frame 1", lzwBeyond(true), false, 0},
        {"LZW code beyond the table in frame 2", lzwBeyond(false), true, 1},
        {"zero-width frame dropped", BuildGif({TestFrame{}, zero, TestFrame{}}), true, 2},
        {"strip beyond 16 MiB", hugeGif, true, 1},
        {"canvas beyond 16 MiB", BuildGif({TestFrame{}, far}), true, 1},
        {"empty", {}, false, 0},
    };
    for (const auto& k : cases) {
        v.DelayAnimation(0);
        EXPECT_EQ(v.LoadAnimatedGIF_Array(k.bytes), k.ok) << k.what;
        EXPECT_EQ(v.FrameCount(), k.frames) << k.what;
        // Steps through every loaded frame, so each kept frame is also drawn.
        for (int i = 1; i < v.FrameCount(); ++i) v.Action(3);
    }
    // After the failed loads the view shows no frame.
    EXPECT_FALSE(v.LoadAnimatedGIF_File("/nonexistent/zorvan.gif"));
    EXPECT_EQ(v.CurrentFrame(), 0);
}

TEST_F(AniGifTest, TheStillPictureReadBackShowsTheSameFrame) {
    // A 3x2 frame whose index 0 is transparent, followed by a second default frame.
    TestFrame a;
    a.width = 3;
    a.height = 2;
    a.transparent = 0;
    a.pixels = {0, 1, 2, 3, 0, 1};
    v.DelayAnimation(0);
    ASSERT_TRUE(v.LoadAnimatedGIF_Array(BuildGif({a, TestFrame{}})));
    auto shown = v.Shown();
    // The picture read back is a GIF89a still of the shown frame. Loaded into a fresh view, it
    // gives one frame with the same pixels.
    auto still = v.AnimatedGIF();
    ASSERT_GE(still.size(), 6u);
    EXPECT_EQ(std::string(still.begin(), still.begin() + 6), "GIF89a");
    ui::AniGif other;
    ASSERT_TRUE(other.LoadAnimatedGIF_Array(still));
    EXPECT_EQ(other.FrameCount(), 1);
    EXPECT_EQ(other.Shown(), shown);
    v.AnimatedGIF(std::span<const std::uint8_t>());  // assigning nothing clears
    EXPECT_EQ(v.CurrentFrame(), 0);
}

TEST_F(AniGifTest, RemoteLoadsFromLocalFilesAndLoopbackOnly) {
    // Served bytes: a good 30x20 strip, 40 bytes of text, the strip cut to 14 bytes, and a
    // download that fails (nullopt).
    const auto gifBytes = Strip(2, 10, -1, 30, 20);
    downloads.served["http://127.0.0.1:8080/a.gif"] = gifBytes;
    downloads.served["http://localhost/text"] = std::vector<std::uint8_t>(40, 'x');
    downloads.served["http://localhost/short"] = std::vector<std::uint8_t>(gifBytes.begin(), gifBytes.begin() + 14);
    downloads.served["http://[::1]/gone.gif"] = std::nullopt;
    const std::string file = ::testing::TempDir() + "zorvan-remote.gif";
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(gifBytes.data(), 1, gifBytes.size(), f);
        std::fclose(f);
    }
    struct Case { std::string path; bool atOnce; bool loads; };
    // atOnce means RemoteLoadFailure fires inside LoadAnimatedGIF_Remote itself. This happens for
    // non-loopback hosts, https and ftp, a host behind user info, and a name that only begins with
    // localhost. loads means the picture arrives within 100 ms of loop time. Other failures, such
    // as bad or cut bytes and a failed download, are reported later from the loop.
    const Case cases[] = {
        {"http://example.com/a.gif", true, false},  {"https://127.0.0.1/a.gif", true, false},
        {"ftp://127.0.0.1/a.gif", true, false},     {"http://127.0.0.1@example.com/a.gif", true, false},
        {"http://localhost.example.com/a.gif", true, false},
        {"http://127.0.0.1:8080/a.gif", false, true}, {"http://localhost/text", false, false},
        {"http://localhost/short", false, false},     {"http://[::1]/gone.gif", false, false},
        {file, false, true},                          {"file://" + file, false, true},
    };
    std::vector<std::pair<int, int>> completes;
    // Records the sizes passed to RemoteLoadComplete. Each successful load expects exactly one
    // call, with (0, 0).
    v.RemoteLoadComplete = [&](int w, int h, bool&) { completes.emplace_back(w, h); };
    for (const auto& k : cases) {
        // Empties the view so that FrameCount reflects only this case.
        v.AnimatedGIF(std::span<const std::uint8_t>());
        failures = 0;
        completes.clear();
        v.LoadAnimatedGIF_Remote(k.path);
        EXPECT_EQ(failures, k.atOnce ? 1 : 0) << k.path;
        loop.runFor(100);
        EXPECT_EQ(failures, k.loads ? 0 : 1) << k.path;
        EXPECT_EQ(v.FrameCount(), k.loads ? 2 : 0) << k.path;
        if (k.loads) {
            EXPECT_EQ(completes, (std::vector<std::pair<int, int>>{{0, 0}})) << k.path;
        }
    }
    // The handler may refuse the picture; an empty path does nothing.
    v.AnimatedGIF(std::span<const std::uint8_t>());
    // Setting cancel in the handler means the arrived picture is not kept.
    v.RemoteLoadComplete = [](int, int, bool& cancel) { cancel = true; };
    v.LoadAnimatedGIF_Remote("http://127.0.0.1:8080/a.gif");
    v.LoadAnimatedGIF_Remote("");
    loop.runFor(100);
    EXPECT_EQ(v.FrameCount(), 0);
    std::remove(file.c_str());
}

// What shows is composed when it is read: a view read after every frame and one read only now
// and then show the same picture, through disposals 2 and 3, transparency, a frame painted again
// and again, and a mirror turned midway.
TEST_F(AniGifTest, WhatShowsIsTheSameWhetherReadAfterEveryFrameOrSeldom) {
    // Frame 1 is 4x4 red with disposal 1. Frame 2 is 2x2 at (1, 1) with transparent corners and
    // disposal 2. Frame 3 is 3x2 along rows 2 and 3 with transparent cells and disposal 3. Frame 4
    // is 2x2 at (2, 0) with one transparent cell.
    TestFrame a;
    a.width = a.height = 4;
    a.disposal = 1;
    TestFrame b;
    b.left = b.top = 1;
    b.pixels = {2, 0, 0, 2};
    b.transparent = 0;
    b.disposal = 2;
    TestFrame c;
    c.top = 2;
    c.width = 3;
    c.pixels = {3, 3, 0, 0, 3, 3};
    c.transparent = 0;
    c.disposal = 3;
    TestFrame d;
    d.left = 2;
    d.pixels = {2, 0, 2, 2};
    d.transparent = 0;
    const auto bytes = BuildGif({a, b, c, d});
    ui::AniGif seldom;
    // A second view in the same box. With DelayAnimation 2 and no Action(1), neither view advances
    // by itself, so only the script moves them.
    form.add(seldom, "seldom", &box);
    for (ui::AniGif* view : {&v, &seldom}) {
        view->attach(&loop, &downloads);
        view->DelayAnimation(2);
        ASSERT_TRUE(view->LoadAnimatedGIF_Array(bytes));
    }
    // Disposal 3 in the strip puts both views in canvas mode 2.
    ASSERT_EQ(v.CanvasMode(), 2);
    // s: the next frame, r: the same frame painted again, m: the mirror turned.
    const std::string script = "srrrsrssrsssrrsmsssrssrrrsssmsrs";
    // Both views get each step, but v is read after every step and seldom only every fifth step
    // and at the end. Any composition that depends on being read each frame shows up as a
    // mismatch.
    for (std::size_t i = 0; i < script.size(); ++i) {
        for (ui::AniGif* view : {&v, &seldom}) {
            if (script[i] == 's') view->Action(3);
            else if (script[i] == 'r') view->Refresh();
            else view->Mirrored(view->Mirrored() ^ 1);
        }
        const auto everyFrame = v.Shown();
        if (i % 5 == 4 || i + 1 == script.size()) {
            EXPECT_EQ(seldom.Shown(), everyFrame) << "after step " << i << " (" << script[i] << "), frame " << v.CurrentFrame();
        }
    }
}

// Views that load the same file share its decoded frames, yet each mirrors only what it shows.
TEST_F(AniGifTest, AViewOfAFileAnotherViewMirroredShowsItUnturned) {
    // Frame 1 is red then green; frame 2 is blue then green.
    TestFrame a;
    a.width = 2;
    a.height = 1;
    a.pixels = {1, 2};
    TestFrame b = a;
    b.pixels = {3, 2};
    const auto bytes = BuildGif({a, b});
    ASSERT_TRUE(v.LoadAnimatedGIF_Array(bytes));
    // The 25 ms pass the 20 ms deferred decode.
    loop.runFor(25);  // every frame decoded
    v.Mirrored(1);
    ui::AniGif other;
    other.attach(&loop, &downloads);
    ASSERT_TRUE(other.LoadAnimatedGIF_Array(bytes));
    // Mirroring v leaves the kept frames unturned for other: red at x = 0, then blue after a step.
    EXPECT_EQ(other.Shown()[0], 0xFFFF0000u);
    other.Action(3);
    EXPECT_EQ(other.Shown()[0], 0xFF0000FFu);
    // The mirrored view loading the file again takes the kept frames turned its way.
    ASSERT_TRUE(v.LoadAnimatedGIF_Array(bytes));
    // Still mirrored, v shows frame 1 as green then red, and frame 2 as green then blue.
    EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
    v.Action(3);
    EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(1, 0), 0xFF0000FFu);
}

TEST_F(AniGifTest, ARemoteLoadThatArrivesAfterTheViewIsGoneIsDropped) {
    downloads.served["http://127.0.0.1/a.gif"] = Strip(2);
    {
        ui::AniGif gone;
        gone.attach(&loop, &downloads);
        // The view is destroyed while its download is still pending.
        gone.LoadAnimatedGIF_Remote("http://127.0.0.1/a.gif");
    }
    loop.runFor(100);  // must not touch the destroyed view
    // Passing here means only that the loop ran on without touching the destroyed view.
    SUCCEED();
}

}  // namespace
}  // namespace zorvan::testing
