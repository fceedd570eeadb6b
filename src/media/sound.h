// Sound effects and music: the one effect buffer, the four sound switches, the voice players of the
// quick phrases.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "state/media.h"
#include "ui/controls.h"

namespace zorvan {
struct Client;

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

}  // namespace zorvan
