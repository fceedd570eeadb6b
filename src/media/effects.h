// The one effect buffer and the sound files of the table: every sound is played through it, and
// starting one cuts the one playing (the looping background included).
#pragma once
#include <array>
#include <string>

namespace zorvan {
struct Client;

// The sound files, named relative to the program folder the client's way.
inline constexpr const char* kMusicLoop = "\\..\\common\\music\\majiang.wav";  // background, looping
inline constexpr const char* kWarning = "\\..\\common\\music\\tishi.wav";      // play countdown below 6
inline constexpr const char* kCardUp = "\\..\\common\\pk\\sys020.wav";         // a hand card raised
inline constexpr const char* kCardDown = "\\..\\common\\pk\\sys030.wav";       // a hand card lowered
inline constexpr const char* kHint = "\\..\\common\\pk\\sys110.wav";           // the hint button
inline constexpr const char* kPlay = "\\..\\common\\pk\\sys070.wav";           // a play, a failed throw, the trump
inline constexpr const char* kBottom = "\\..\\common\\pk\\sys200.wav";         // the bottom handed over
inline constexpr const char* kWin = "\\..\\common\\pk\\sys121.wav";            // settlement, own side won
inline constexpr const char* kLose = "\\..\\common\\pk\\sys150.wav";           // settlement, own side lost
inline constexpr std::array<const char*, 9> kSoundTable = {kMusicLoop, kWarning, kCardUp, kCardDown, kHint,
                                                           kPlay, kBottom, kWin, kLose};

bool EffectsOn(const Client& c);  // the effects switch of the sound settings
bool PromptOn(const Client& c);   // the prompt switch: countdown warning and voice clips
bool MusicOn(const Client& c);    // the music switch
// Stops and drops the current sound, then plays the WAV file once or looping. Tests no switch;
// a file that cannot be loaded plays nothing and says nothing.
void PlayEffect(Client& c, const std::string& path, bool loop);
// Stops the current sound and rewinds it.
void StopEffect(Client& c);
// Level 0..3000 (3000 = full volume, 0 = -30 dB); ignored without a buffer or outside the range.
void SetEffectVolume(Client& c, int volume);
}  // namespace zorvan
