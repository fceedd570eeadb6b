/*
 * Maps client-style backslash paths to system paths and drives the effect channel and the four
 * voice players. c.sound.voices holds, for each screen position, the file last started there;
 * StopSound uses it to know which positions to stop.
 */
#include "media/sound.h"

#include <algorithm>
#include <cstdio>

#include "core/client.h"
#include "core/trace.h"
#include "media/effects.h"
#include "media/images.h"

namespace zorvan {

std::string SoundFilePath(const Client& c, const std::string& path) {
    // Only a leading backslash makes the path relative to the program folder. With the folder
    // /opt/z, \..\common\pk\sys020.wav becomes /opt/z/../common/pk/sys020.wav.
    std::string out = (!path.empty() && path[0] == '\\') ? c.os.system.programDir() + path : path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

void InitSound(Client& c) {
    auto& s = c.sound;
    s.deviceOpen = c.os.audio.open();
    // A missing device only turns prompts off; the background loop is still requested below.
    if (!s.deviceOpen) {
        s.g_PromptOn = false;
        Trace(c, "sound device not available: prompt sounds off");
    }
    StopEffect(c);
    PlayEffect(c, kMusicLoop, true);
    SetEffectVolume(c, 3000);
}

void StopSound(Client& c) {
    StopEffect(c);
    for (int p = 0; p < 4; ++p) {
        auto& clip = c.sound.voices[static_cast<std::size_t>(p)];
        if (clip.empty()) continue;
        c.os.audio.stopVoice(p);
        Trace(c, [&] { return "voice " + std::to_string(p) + " stop " + clip; });
        clip.clear();
    }
}

void PlayMusicOnce(Client& c) {
    if (!MusicOn(c)) return;
    PlayEffect(c, kMusicLoop, false);
    SetEffectVolume(c, 3000);
}

std::string VoiceClipName(int voice, int sex, int list, int place) {
    char name[64];
    // Example: voice 2, sex 1, list 1, place 3 gives \..\common\pk\v2010103.mp3.
    std::snprintf(name, sizeof name, "\\..\\common\\pk\\v%d0%d%02d%02d.mp3", voice, sex, list, place);
    return name;
}

void PlayVoice(Client& c, const std::string& path, int position, int level) {
    if (position < 0 || position > 3) return;
    auto& clip = c.sound.voices[static_cast<std::size_t>(position)];
    std::string where = "voice " + std::to_string(position);
    if (!clip.empty()) Trace(c, [&] { return where + " stop " + clip; });
    // The slot is cleared before playing, so a failed play leaves the position recorded as silent.
    clip.clear();
    std::string file = SoundFilePath(c, path);
    // Level -25 gives -1000 cB; any positive level clamps to 0, which is full volume.
    int centibels = std::clamp(40 * level, -10000, 0);
    if (!c.os.audio.playVoice(position, file, centibels)) {
        Trace(c, [&] { return where + " missing " + file; });
        return;
    }
    clip = file;
    Trace(c, [&] { return where + " play " + file + " volume " + std::to_string(centibels) + " cB"; });
}

}  // namespace zorvan
