// The sound backend over SDL2_mixer: mixer channel 0 is the effect buffer, channels 1-4 the voice
// players of screen positions 0-3. Opening falls back to SDL's dummy driver, and without any
// device every call quietly does nothing.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "platform/platform.h"

struct Mix_Chunk;

namespace zorvan::sdl {

class SdlAudio : public platform::Audio {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool open() override;
    bool dropEffect() override;
    bool loadEffect(const std::string& path) override;
    bool playEffect(bool loop) override;
    bool stopEffect() override;
    bool setEffectVolume(int centibels) override;
    bool playVoice(int position, const std::string& path, int centibels) override;
    void stopVoice(int position) override;

    // Whether a mixer channel (0 effects, 1-4 voices) is sounding now.
    bool channelPlaying(int channel) const;
    // The name of the audio driver in use ("" when no device is open).
    std::string driver() const;
    // Decodes a file (WAV or MP3) completely; false when it cannot be read. Needs an open device.
    bool decodes(const std::string& path, std::string* why = nullptr) const;
    // Why the device, a file or a channel failed (for the trace only).
    std::function<void(const std::string&)> trace;

private:
    bool tryOpen();
    void report(const std::string& what) const;
    bool open_ = false;
    Mix_Chunk* effect_ = nullptr;
    std::array<Mix_Chunk*, 4> voices_{};
};

// Mixer volume 0..128 for an attenuation in hundredths of a decibel (0 = full, -10000 = silent).
int MixerVolume(int centibels);

}  // namespace zorvan::sdl
