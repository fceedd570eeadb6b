/*
 * Builds the sound settings window VosSet once, on first show, and keeps it on the client for
 * later shows. It holds four switches (music, effects, prompt sounds and table background) that
 * take effect as soon as they are clicked. Each click also toggles a per-option mark in
 * `c.sound.changed`, so each mark records whether its option has been flipped an odd number of
 * times. Cancel flips back every marked option and then clears the marks. Confirm only hides the
 * window and clears the marks, because the changes are already in force.
 */
#include "table/sound_settings.h"

#include "core/client.h"
#include "core/trace.h"
#include "media/effects.h"
#include "media/images.h"
#include "media/sound.h"
#include "props/plugin.h"
#include "shell/shell.h"
#include "table/buttons.h"
#include "view/view.h"

namespace zorvan {

namespace {
// Form sizes and positions are in twips, so every pixel figure is multiplied by this; for example,
// the 240-pixel width becomes 3600.
constexpr int kTw = 15;  // twips a pixel

// The table background choices as pictures of the window's option 3.
ui::Picture DialogPicture(const Client& c, int entry) { return ui::Picture::Gif(c.images.dialogButtons[entry]); }

// Dialog entries 4 and 5 show a switch that is on and off. For the background, entry 7 means the
// second table and 6 the first; any option not matched by the first three cases gets the
// background picture.
ui::Picture OptionPicture(const Client& c, int option) {
    const auto& s = c.sound;
    switch (option) {
    case kOptionMusic: return DialogPicture(c, s.g_MusicOn ? 4 : 5);
    case kOptionEffects: return DialogPicture(c, s.g_SoundOn ? 4 : 5);
    case kOptionPrompt: return DialogPicture(c, s.g_PromptOn ? 4 : 5);
    default: return DialogPicture(c, s.g_SecondTable ? 7 : 6);
    }
}

// Before the window exists this does nothing; `SoundSettings` sets the same pictures when it
// builds the controls.
void ShowOptionPicture(Client& c, int option) {
    if (c.sound.VosSet) c.sound.VosSet->Command2[option].picture = OptionPicture(c, option);
}

// Repaints the table with the whole of one background picture (pic3 the first, pic4 the second)
// and sends it behind the other controls.
void PaintTableBackground(Client& c, bool second) {
    auto& pic1 = c.main.Pic1;
    ui::Picture pic = ui::Picture::Named(second ? "pic4" : "pic3");
    PixelSize size = PictureSize(c, pic);
    // The old picture and painted list are dropped, so the table shows exactly one painted item:
    // the chosen picture at 0,0 in its own full size.
    pic1.picture = {};
    pic1.painted.clear();
    pic1.painted.push_back({pic, 0, 0, static_cast<double>(size.width), static_cast<double>(size.height)});
    pic1.ZOrder(1);
}

// Flips one option and carries the change out at once (a click, or cancel undoing one).
void FlipOption(Client& c, int option) {
    auto& s = c.sound;
    switch (option) {
    case kOptionMusic:
        if (s.g_MusicOn) {
            StopEffect(c);
            s.g_MusicOn = false;
        } else {
            // The music plays as a loop, with its volume set to 3000 right after it starts.
            PlayEffect(c, kMusicLoop, true);
            SetEffectVolume(c, 3000);
            s.g_MusicOn = true;
        }
        break;
    case kOptionEffects: s.g_SoundOn = !s.g_SoundOn; break;
    case kOptionPrompt:
        s.g_PromptOn = !s.g_PromptOn;
        // The new prompt state is also passed to the plugin, but only while it is loaded.
        if (PluginLoaded(c)) PluginRecState(c, 1, s.g_PromptOn);
        break;
    case kOptionBackground:
        // The reduced layout has one background of its own size: the choice does nothing there.
        if (!FullLayout(c)) return;
        s.g_SecondTable = !s.g_SecondTable;
        PaintTableBackground(c, s.g_SecondTable);
        break;
    // Unknown options return here, before the trace and the repaint, so `kNames` is indexed only
    // for the four handled options.
    default: return;
    }
    // Indexed by the option value itself, so this order must match the option constants.
    static constexpr const char* kNames[] = {"music", "effects", "prompt sounds", "table background"};
    bool on = option == kOptionMusic ? s.g_MusicOn
              : option == kOptionEffects ? s.g_SoundOn
              : option == kOptionPrompt ? s.g_PromptOn
                                        : s.g_SecondTable;
    Trace(c, std::string("sound settings: ") + kNames[option] +
                 (option == kOptionBackground ? (on ? " second" : " first") : (on ? " on" : " off")));
    ShowOptionPicture(c, option);
}

VosSetForm& SoundSettings(Client& c) {
    auto& s = c.sound;
    // Later calls return the existing form, so the controls and their handlers are built only
    // once.
    if (s.VosSet) return *s.VosSet;
    s.VosSet = std::make_unique<VosSetForm>();
    auto& f = *s.VosSet;
    f.Caption = "音效设置";
    f.picture = ui::Picture::Named("VosSet");
    f.Width = 240 * kTw;
    f.Height = 310 * kTw;
    // The four caption images are stacked 50 pixels apart, starting 52 pixels from the top.
    for (int i = 0; i < 4; ++i) {
        auto& caption = f.addArrayElement(f.Image1, "Image1", i);
        caption.picture = ui::Picture::Named("VosSet_option" + std::to_string(i));
        caption.Move(28 * kTw, (52 + 50 * i) * kTw, 96 * kTw, 26 * kTw);
    }
    auto& first = f.addArrayElement(f.Command2, "Command2", 0);
    // The handler reads the clicked control's index, so one handler serves whichever switch is
    // clicked.
    first.events.Click = [&c](ui::Control& ctl) { RunGuarded(c, [&] { ClickSoundOption(c, ctl.Index()); }); };
    for (int i = 1; i < 4; ++i) f.Command2.Load(i);
    for (int i = 0; i < 4; ++i) {
        auto& sw = f.Command2[i];
        const auto& caption = f.Image1[i];
        // Each switch sits 20 pixels right of its caption and 3 pixels lower, so the switches line
        // up with the captions.
        sw.Move(caption.Left + caption.Width + 20 * kTw, caption.Top + 3 * kTw, 65 * kTw, 30 * kTw);
        sw.Visible = true;
        sw.picture = OptionPicture(c, i);
    }
    for (int i = 0; i < 2; ++i) {
        auto& b = f.addArrayElement(f.Command1, "Command1", i);
        b.picture = DialogPicture(c, i == 0 ? 0 : 2);
        b.events.Click = [&c](ui::Control& ctl) {
            RunGuarded(c, [&] { ctl.Index() == 0 ? ConfirmSoundSettings(c) : CancelSoundSettings(c); });
        };
    }
    f.Command1[0].Move(28 * kTw, 264 * kTw, 70 * kTw, 30 * kTw);
    // The second button starts 1.4 widths of the first to the right: 70 px × 15 × 1.4 = 1470
    // twips, or 98 pixels, which puts it at pixel 126.
    f.Command1[1].Move(28 * kTw + 1.4 * f.Command1[0].Width, 264 * kTw, 70 * kTw, 30 * kTw);
    // A new window starts with no pending changes for cancel to undo.
    s.changed = {};
    MakeTranslucent(c, f);
    c.forms.push_back(&f);
    return f;
}
}  // namespace

bool SoundSettingsVisible(const Client& c) { return c.sound.VosSet && c.sound.VosSet->Visible; }

void ShowSoundSettings(Client& c) {
    auto& f = SoundSettings(c);
    // The switch pictures are refreshed from the current flags on every show.
    for (int i = 0; i < 4; ++i) ShowOptionPicture(c, i);
    FormPlace at = SoundSettingsPlace(c, f.Width, f.Height);
    f.Move(at.left, at.top);
    f.Show();
    f.raiseRequested = true;
    ++f.revision;
}

void HideSoundSettings(Client& c) {
    if (c.sound.VosSet) c.sound.VosSet->Hide();
}

void ClickSoundOption(Client& c, int option) {
    // Indexes outside 0..3 are ignored, which keeps the `changed` index in bounds.
    if (option < 0 || option > 3) return;
    auto& mark = c.sound.changed[static_cast<std::size_t>(option)];
    // Two clicks on the same option leave the mark false, so cancel does not undo a change the
    // player has already undone.
    mark = !mark;
    FlipOption(c, option);
}

void ConfirmSoundSettings(Client& c) {
    HideSoundSettings(c);
    c.sound.changed = {};
}

void CancelSoundSettings(Client& c) {
    HideSoundSettings(c);
    for (int i = 0; i < 4; ++i)
        if (c.sound.changed[static_cast<std::size_t>(i)]) FlipOption(c, i);
    c.sound.changed = {};
}

}  // namespace zorvan
