// The state of pictures and sound: the resource tables, the sound switches and the effect buffer.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "ui/controls.h"

namespace zorvan {

// Built once at start-up by InitImageTables from the layout scale; every entry is a resource id
// (0: no picture).
struct ImageTables {
    std::array<int, 64> cards{};                  // index 16 x suit + value (value 14 ace, 15 two,
                                                  // 16/17 the jokers, 18 the back)
    std::array<std::array<int, 4>, 3> backs{};    // the three fan-of-backs sets, one per hand-size band
    std::array<int, 20> buttons{};                // AnNiu: normal and hover picture per button
    std::array<int, 8> dialogButtons{};           // 0 confirm, 2 cancel, 4 switch on, 5 off, 6/7 backgrounds
    std::array<int, 10> operations{};             // Operation: normal, hover per button
    std::array<int, 20> avatars{};
    std::array<int, 4> readyMarks{};              // OK by screen position
};

// The sound settings window: four option captions Image1(0..3), their switches Command2(0..3)
// (1..3 created from 0 when the window loads), confirm Command1(0) and cancel Command1(1).
struct VosSetForm : ui::Form {
    VosSetForm() : ui::Form("VosSet") {}
    ui::ControlArray<ui::Image> Image1, Command2, Command1;
};

// The options of VosSet, in the order of its rows.
enum SoundOption { kOptionMusic = 0, kOptionEffects = 1, kOptionPrompt = 2, kOptionBackground = 3 };

struct SoundState {
    // The switches, all on at start-up; they last for the running program only.
    bool g_MusicOn = true;      // the looping background sound
    bool g_SoundOn = true;      // card and play effects
    bool g_PromptOn = true;     // the countdown warning and the voice clips; cleared by device errors
    bool g_SecondTable = false; // the table shows its second background picture
    bool deviceOpen = false;
    // The effect buffer: the file it holds ("" when there is none), whether it was started and
    // not stopped since, and whether it loops.
    std::string buffer;
    bool bufferPlaying = false;
    bool bufferLoops = false;
    std::array<std::string, 4> voices;  // the clip last started per screen position
    // Per option: flipped an odd number of times since the window was last confirmed or cancelled.
    std::array<bool, 4> changed{};
    std::unique_ptr<VosSetForm> VosSet;  // loaded on first use
};

}  // namespace zorvan
