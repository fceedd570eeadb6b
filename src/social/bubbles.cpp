/*
 * Keeps one borderless, topmost bubble window per seat position 0..3 in c.chat.speak, each also
 * registered in c.forms. MakeSpeakBox builds a box once and parks it off screen at opacity 0.
 * showMe moves the box beside its seat, sets the text and fade numbers and starts tmrFadeIn. Each
 * timer tick runs FadeTick until the bubble fades out and parks again.
 */
#include "social/bubbles.h"

#include <algorithm>

#include "core/client.h"
#include "media/images.h"

namespace zorvan {
namespace {

constexpr int kTw = ui::kTwipsPerPixel;

// Scales a design offset in twips by the layout factor, truncating toward zero.
int ScaledX(const Client& c, double twips) { return static_cast<int>(twips * c.layout.g_ScaleX); }
int ScaledY(const Client& c, double twips) { return static_cast<int>(twips * c.layout.g_ScaleY); }

bool ValidPosition(int p) { return p >= 0 && p <= 3; }

void SetOpacity(SpeakBoxForm& box, int value) {
    box.Opacity = std::clamp(value, 0, 255);
    ++box.revision;
}

void BuildSpeakBox(Client& c, SpeakBoxForm& box, int p) {
    box.Caption = "speakbox";
    box.Tag = "speak" + std::to_string(p);
    box.Borderless = true;
    for (int i = 0; i < 4; ++i) {
        auto& img = box.addArrayElement(box.imgSpeakBox, "imgSpeakBox", i);
        img.picture = ui::Picture::Named("imgSpeakBox" + std::to_string(i));
        img.Visible = false;
    }
    box.add(box.picSplash, "picSplash");
    box.picSplash.ScalePixels = false;
    box.picSplash.Visible = false;
    box.add(box.labPhrase, "labPhrase");
    box.labPhrase.WordWrap = true;
    box.labPhrase.BackTransparent = true;
    box.labPhrase.FontName = "宋体";
    box.labPhrase.FontSize = 10.5;
    box.labPhrase.Width = 2100;
    box.labPhrase.Height = 750;

    // The picture of the position becomes the window's background and gives it its size and shape.
    const ui::Picture picture = box.imgSpeakBox[p].picture;
    box.picSplash.picture = picture;
    auto size = PictureSize(c, picture);
    box.picSplash.Move(0, 0, size.width * kTw, size.height * kTw);
    box.picture = picture;
    box.Width = size.width * kTw;
    box.Height = size.height * kTw;
    // The key colour of the picture gives the window its shape. picSplash only carried the picture
    // and is emptied afterwards.
    box.shape = KeyColourRegion(PicturePixels(c, picture));
    box.picSplash.picture = {};

    box.labPhrase.Caption.clear();
    // This is an exact comparison: any other scale uses the shifted label places of positions 1 to
    // 3.
    const bool full = c.layout.g_ScaleX == 1.0;
    const MainForm& m = c.main;
    struct Place { double left, top; };
    Place label[4] = {{260, 180}, {570, 350}, {450, 620}, {270, 470}};
    if (!full) label[1] = {620, 355}, label[2] = {450, 645}, label[3] = {270, 485};
    switch (p) {
    // Positions 0 and 1 are parked left of the screen and 2 and 3 above it, each by the box's own
    // size.
    case 0: box.Move(-box.Width, m.Top + ScaledY(c, 8550)); break;
    case 1: box.Move(-box.Width, m.Top + ScaledY(c, 3000)); break;
    case 2: box.Move(m.Left + ScaledX(c, 6150), -box.Height); break;
    default: box.Move(m.Left + ScaledX(c, 11400), -box.Height); break;
    }
    box.labPhrase.Move(ScaledX(c, label[p].left), ScaledY(c, label[p].top));

    box.tmrFadeIn = c.os.loop.makeTimer(Guarded(c, [&c, &box] { FadeTick(c, box); }));
    box.tmrFadeIn->setInterval(kFadeIntervalMs);
    box.Opacity = 0;
    box.NoActivate = true;  // a phrase never takes the keyboard from the chat box
    box.Topmost = true;
    box.Show();
}

}  // namespace

SpeakBoxForm* SpeakBox(Client& c, int p) {
    if (!ValidPosition(p)) return nullptr;
    return c.chat.speak[static_cast<std::size_t>(p)].get();
}

void MakeSpeakBox(Client& c, int p) {
    // Nothing happens for an invalid position or one already built.
    if (!ValidPosition(p) || SpeakBox(c, p)) return;
    auto& slot = c.chat.speak[static_cast<std::size_t>(p)];
    slot = std::make_unique<SpeakBoxForm>();
    BuildSpeakBox(c, *slot, p);
    c.forms.push_back(slot.get());
}

void showMe(Client& c, int p, const std::string& text, int peak, int fadeIn, int fadeOut, int displayTime) {
    SpeakBoxForm* box = SpeakBox(c, p);
    if (!box) return;
    static constexpr double kPlace[4][2] = {{1500, 8550}, {1050, 3000}, {6150, 1050}, {11400, 3000}};
    box->Move(c.main.Left + ScaledX(c, kPlace[p][0]), c.main.Top + ScaledY(c, kPlace[p][1]));
    box->peak = peak;
    box->fadeIn = fadeIn;
    box->fadeOut = fadeOut;
    box->displayTime = displayTime;
    box->labPhrase.Caption = text;
    // FadeTick consumes counter and also lowers peak, so every phrase resets both here.
    box->counter = 0;
    SetOpacity(*box, 0);
    // A bubble hidden while the main window was minimised shows again with the next phrase.
    box->Show();
    box->tmrFadeIn->setEnabled(true);
}

void FadeTick(Client&, SpeakBoxForm& box) {
    // With HandleChat's numbers (210, 8, 4, 2000), opacity follows the counter up to 208 on tick
    // 26. From tick 277, when the counter passes 2210, peak drops by 4 a tick and becomes the
    // opacity. After 53 such ticks it reaches -2, is clamped to 0, and the timer stops.
    box.counter += box.fadeIn;
    if (box.counter < box.peak) SetOpacity(box, box.counter);
    if (box.counter <= box.peak + box.displayTime) return;
    box.peak -= box.fadeOut;
    SetOpacity(box, box.peak);
    if (box.peak <= 1) {
        box.tmrFadeIn->setEnabled(false);
        box.labPhrase.Caption.clear();
        // The box is parked two widths left of x 0; showMe moves it back for the next phrase.
        box.Move(-2 * box.Width, box.Top);
    }
}

void HideSpeechBubbles(Client& c) {
    for (auto& box : c.chat.speak)
        if (box) box->Hide();
}

void ResetSpeechBubbles(Client& c) {
    for (auto& box : c.chat.speak) {
        if (!box) continue;
        box->tmrFadeIn->setEnabled(false);
        SetOpacity(*box, 0);
        box->Hide();
        box->Topmost = true;
    }
}

void UnloadSpeechBubbles(Client& c) {
    for (auto& box : c.chat.speak) {
        if (!box) continue;
        // The pointer leaves c.forms before the box is destroyed, so the list keeps no pointer to
        // a freed window.
        std::erase(c.forms, box.get());
        box.reset();
    }
}

}  // namespace zorvan
