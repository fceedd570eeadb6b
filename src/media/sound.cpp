#include "media/sound.h"

#include "core/client.h"
#include "core/trace.h"

namespace zorvan {
void InitSound(Client& c) {}      // opens the sound device and starts the background loop
void StopSound(Client& c) {}      // stops music and effects
void PlayMusicOnce(Client& c) {}  // plays the selected music once
bool SoundSettingsVisible(const Client& c) { return false; }  // whether VosSet is shown: filled in with sound
void ShowSoundSettings(Client& c) {}  // shows VosSet at SoundSettingsPlace
void HideSoundSettings(Client& c) {}  // hides VosSet

// Voice clips. This build has no MP3 player: the clip is recorded in the trace and nothing plays.
void PlayVoice(Client& c, const std::string& path, int position, int level) {
    if (position < 0 || position > 3) return;
    Trace(c, "voice " + std::to_string(position) + " level " + std::to_string(level) + " " + path);
}
// The switches start on and only the sound settings change them.
bool PromptOn(const Client& c) { return true; }

}  // namespace zorvan
