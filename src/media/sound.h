// Sound effects and music.
#pragma once
#include <string>

namespace zorvan {
struct Client;
void InitSound(Client& c);       // the sound device and the looping background sound
void StopSound(Client& c);       // stops music and effects
void PlayMusicOnce(Client& c);   // the selected music, once, at full volume
// The sound settings window VosSet.
bool SoundSettingsVisible(const Client& c);
void ShowSoundSettings(Client& c);  // shows VosSet at SoundSettingsPlace (table/buttons.h)
void HideSoundSettings(Client& c);

// Voice clips of quick phrases: one player per screen position (0..3), each playing one clip at a
// time; a new clip stops the position's previous one. path is relative to the program folder
// ("\\..\\common\\pk\\....mp3"), level 0 is full volume. A clip that cannot play is skipped silently.
void PlayVoice(Client& c, const std::string& path, int position, int level);
// The prompt switch of the sound settings (the countdown warning and the voice clips).
bool PromptOn(const Client& c);
}  // namespace zorvan
