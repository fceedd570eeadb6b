/*
 * Plays one sound effect at a time through the OS audio service, tracking its file and playing
 * state in c.sound. PlayEffect drops the loaded effect before loading the next one, StopEffect
 * halts it but keeps it loaded, and SetEffectVolume adjusts it. A failed device call turns the
 * prompt sounds off instead of retrying.
 */
#include "media/effects.h"

#include "core/client.h"
#include "media/sound.h"
#include "core/trace.h"

namespace zorvan {

namespace {
// A device error silences the countdown warning and the voice clips until the player switches the
// prompt sounds on again.
void DeviceError(Client& c, const char* what) {
    // Only the flag is cleared; the effect state is left as the caller set it.
    c.sound.g_PromptOn = false;
    Trace(c, std::string("sound error: ") + what + "; prompt sounds off");
}
}  // namespace

bool EffectsOn(const Client& c) { return c.sound.g_SoundOn; }
bool PromptOn(const Client& c) { return c.sound.g_PromptOn; }
bool MusicOn(const Client& c) { return c.sound.g_MusicOn; }

void PlayEffect(Client& c, const std::string& path, bool loop) {
    auto& s = c.sound;
    auto& audio = c.os.audio;
    if (!s.buffer.empty()) {
        // Copied before clearing, so the stop trace can still name the file.
        std::string was = s.buffer;
        bool wasPlaying = s.bufferPlaying;
        s.buffer.clear();
        s.bufferPlaying = false;
        // If dropping fails, the new sound is not loaded, and the cleared state already says
        // nothing is loaded.
        if (!audio.dropEffect()) {
            DeviceError(c, "stop");
            return;
        }
        if (wasPlaying) Trace(c, [&] { return "sound stop " + was; });
    }
    // The state records the resolved file, not the path passed in.
    std::string file = SoundFilePath(c, path);
    if (!audio.loadEffect(file)) {
        Trace(c, [&] { return "sound missing " + file; });
        return;
    }
    s.buffer = file;
    s.bufferLoops = loop;
    // A failed play leaves the effect loaded but marked as not playing.
    s.bufferPlaying = audio.playEffect(loop);
    if (s.bufferPlaying) Trace(c, [&] { return "sound play " + file + (loop ? " looping" : " once"); });
}

void StopEffect(Client& c) {
    auto& s = c.sound;
    if (s.buffer.empty()) return;
    if (!c.os.audio.stopEffect()) {
        DeviceError(c, "stop");
        return;
    }
    if (s.bufferPlaying) Trace(c, [&] { return "sound stop " + s.buffer; });
    // buffer stays set: the effect remains loaded until the next PlayEffect drops it.
    s.bufferPlaying = false;
}

void SetEffectVolume(Client& c, int volume) {
    if (c.sound.buffer.empty() || volume < 0 || volume > 3000) return;
    // Volume 0..3000 maps to -3000..0 centibels: 2500 gives -500 cB, 5 dB below full.
    int centibels = volume - 3000;
    if (!c.os.audio.setEffectVolume(centibels)) {
        DeviceError(c, "volume");
        return;
    }
    Trace(c, [&] { return "sound volume " + std::to_string(centibels) + " cB " + c.sound.buffer; });
}

}  // namespace zorvan
