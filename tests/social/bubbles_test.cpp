// Speech bubbles: shape from the picture's key colour, places, the fade and the main window's
// minimise and restore.
#include "social_fixture.h"

#include "media/images.h"
#include "shell/shell.h"
#include "social/bubbles.h"

namespace zorvan::testing {
namespace {

struct BubblesTest : SocialFixture {};

// Rectangles are half-open, so a point on a right or bottom edge is outside.
bool Covers(const std::vector<ui::Rect>& region, int x, int y) {
    for (const auto& r : region)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

TEST_F(BubblesTest, WindowIsShapedFromTheKeyColourAndPlacedBySeat) {
    for (int p = 0; p < 4; ++p) {
        MakeSpeakBox(c, p);
        SpeakBoxForm& box = *SpeakBox(c, p);
        auto px = PicturePixels(c, ui::Picture::Named("imgSpeakBox" + std::to_string(p)));
        ASSERT_GT(px.width, 0);
        // The pictures' own colours: the key, and the bubble's fill in its middle.
        EXPECT_EQ(px.at(0, 0), (ui::Rgb{255, 0, 255}));
        EXPECT_EQ(px.at(px.width / 2, px.height / 2), (ui::Rgb{255, 253, 225}));
        // The window width is the picture width in pixels times 15 twips.
        EXPECT_EQ(box.Width, px.width * 15);
        EXPECT_EQ(box.Caption, "speakbox");
        EXPECT_TRUE(box.Topmost && box.Visible);
        ASSERT_FALSE(box.shape.empty());
        EXPECT_FALSE(Covers(box.shape, 0, 0)) << "the key-coloured corner is cut away";
        EXPECT_TRUE(Covers(box.shape, px.width / 2, px.height / 2)) << "the body stays";
        // Pixel by pixel, the shape covers exactly the non-key pixels, with the last column left
        // unchecked.
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x + 1 < px.width; ++x)
                ASSERT_EQ(Covers(box.shape, x, y), !(px.at(x, y) == px.at(0, 0))) << p << " at " << x << "," << y;
    }
    // A new box starts one width or one height off screen.
    EXPECT_EQ(SpeakBox(c, 0)->Left, -SpeakBox(c, 0)->Width) << "made off screen";
    EXPECT_EQ(SpeakBox(c, 2)->Top, -SpeakBox(c, 2)->Height);

    // Seat 2's bubble lands at a fixed offset from the main window: 3000 + 6150 across and 1500 +
    // 1050 down.
    c.main.Move(3000, 1500);
    showMe(c, 2, "hi", 210, 8, 4, 2000);
    EXPECT_EQ((std::pair{SpeakBox(c, 2)->Left, SpeakBox(c, 2)->Top}), (std::pair{3000 + 6150, 1500 + 1050}));
    EXPECT_EQ(SpeakBox(c, 2)->labPhrase.Left, 450);
    EXPECT_EQ(SpeakBox(c, 2)->labPhrase.Top, 620);
}

// Opacity is sampled once per 16 ms tick until the fade timer stops; the 400 bound ends the loop
// if it never does.
TEST_F(BubblesTest, FadesInOver26TicksHolds250AndFadesOutOver53) {
    MakeSpeakBox(c, 1);
    SpeakBoxForm& box = *SpeakBox(c, 1);
    showMe(c, 1, "承让", 210, 8, 4, 2000);
    EXPECT_EQ(box.tmrFadeIn->interval(), 16);
    std::vector<int> opacity;
    for (int t = 0; t < 400 && box.tmrFadeIn->enabled(); ++t) {
        loop.runFor(16);
        opacity.push_back(box.Opacity);
    }
    // 329 ticks in all: the fade-in peaks at 208 on tick 26, the hold keeps 208 for 250 ticks, and
    // the first fade-out tick drops to 206.
    ASSERT_EQ(opacity.size(), 26u + 250u + 53u);
    EXPECT_EQ(opacity[25], 208);
    EXPECT_EQ(opacity[26 + 249], 208) << "held";
    EXPECT_EQ(opacity[26 + 250], 206) << "fading out";
    EXPECT_EQ(opacity.back(), 0);
    EXPECT_TRUE(box.labPhrase.Caption.empty());
    // When the fade ends, the phrase is cleared and the box is parked two widths off screen.
    EXPECT_EQ(box.Left, -2 * box.Width);

    // A second phrase restarts the fade from 0 in the same window.
    showMe(c, 1, "one", 210, 8, 4, 2000);
    // Ten ticks into "one", the phrase "two" sets opacity back to 0, and one tick later it is 8,
    // in the same window.
    loop.runFor(16 * 10);
    showMe(c, 1, "two", 210, 8, 4, 2000);
    EXPECT_EQ(box.Opacity, 0);
    loop.runFor(16);
    EXPECT_EQ(box.Opacity, 8);
    EXPECT_EQ(box.labPhrase.Caption, "two");
    EXPECT_EQ(SpeakBox(c, 1), &box);
}

// With a round in progress, a restore keeps the box hidden and stops the fade at 0; only the next
// phrase shows it again.
TEST_F(BubblesTest, HiddenWhileMinimisedResetOnRestoreAndShownByTheNextPhrase) {
    MakeSpeakBox(c, 3);
    showMe(c, 3, "x", 210, 8, 4, 2000);
    SpeakBoxForm& box = *SpeakBox(c, 3);
    SetMainWindowState(c, ui::WindowState::Minimised);
    EXPECT_FALSE(box.Visible);
    c.round.g_GameInProgress = true;
    SetMainWindowState(c, ui::WindowState::Normal);
    EXPECT_FALSE(box.Visible);
    EXPECT_FALSE(box.tmrFadeIn->enabled());
    EXPECT_EQ(box.Opacity, 0);
    showMe(c, 3, "y", 210, 8, 4, 2000);
    EXPECT_TRUE(box.Visible);

    // After unloading, the seat has no box and c.forms keeps no null entry.
    UnloadSpeechBubbles(c);
    EXPECT_EQ(SpeakBox(c, 3), nullptr);
    EXPECT_EQ(std::count(c.forms.begin(), c.forms.end(), nullptr), 0);
}

}  // namespace
}  // namespace zorvan::testing
