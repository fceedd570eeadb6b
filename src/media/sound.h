// Sound effects and music: the one effect buffer, the four sound switches, the voice players of the
// quick phrases, and the sound settings window VosSet ("音效设置").
#pragma once
#include <array>
#include <memory>
#include <string>

#include "ui/controls.h"

namespace zorvan {
struct Client;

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

// Opens the sound device and starts the looping background sound at full volume.
void InitSound(Client& c);
// Stops the current sound and every voice clip (the main window unloads).
void StopSound(Client& c);
// The background sound once, at full volume, when the music switch is on (TimerMusic).
void PlayMusicOnce(Client& c);

// A sound file named the client's way ("\..\common\pk\sys020.wav", relative to the program folder)
// as a path of this system.
std::string SoundFilePath(const Client& c, const std::string& path);

// A quick phrase's voice clip on the voice player of screen position 0..3: stops that position's
// previous clip and plays the MP3 file at attenuation 40 x level hundredths of a decibel (0: full).
// A file that cannot be played is skipped silently.
void PlayVoice(Client& c, const std::string& path, int position, int level);
// The clip of phrase `place` (from 1) of list 1 or 2 for voice code 1..4 and sex byte 0/1:
// "\..\common\pk\v" voice "0" sex "01"/"02" place(two digits) ".mp3".
std::string VoiceClipName(int voice, int sex, int list, int place);

// The sound settings window VosSet.
bool SoundSettingsVisible(const Client& c);
void ShowSoundSettings(Client& c);  // loads VosSet when needed, places it at SoundSettingsPlace
void HideSoundSettings(Client& c);
void ClickSoundOption(Client& c, int option);  // Command2(option)
void ConfirmSoundSettings(Client& c);           // Command1(0)
void CancelSoundSettings(Client& c);            // Command1(1): options changed an odd number of times flip back
}  // namespace zorvan
