// The Windows sound backend: DirectSound on the main window. The effect channel is one secondary
// buffer holding a whole WAV file (a new one replaces it); each of the four voice players is a
// buffer of its own, filled with an MP3 clip decoded to PCM by the system's MP3 codec through the
// audio compression manager. Volumes are DirectSound's own attenuation in hundredths of a decibel.
// Without a sound device, or without the codec, every sound stays silent and nothing is shown.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

struct IDirectSound;
struct IDirectSoundBuffer;

namespace zorvan::win {

// Sound samples ready for a buffer: integer PCM and its format.
struct Pcm {
    WAVEFORMATEX format{};
    std::vector<std::uint8_t> data;
    // Seconds of sound.
    double seconds() const;
};

// The sound of a RIFF WAV file: PCM as stored, any other format converted to PCM by the system's
// codecs. False (with the reason) for a file that is not a WAV or whose format nothing decodes.
bool ReadWav(std::span<const std::uint8_t> bytes, Pcm& out, std::string* why = nullptr);
// An MP3 stream (ID3 tags allowed before and after the frames) decoded to 16-bit PCM at its own
// rate and channels by the system's MP3 codec. False when there is no frame or no codec.
bool DecodeMp3(std::span<const std::uint8_t> bytes, Pcm& out, std::string* why = nullptr);
// A whole file's bytes; false when it cannot be read.
bool ReadFileBytes(const std::string& utf8Path, std::vector<std::uint8_t>& out);

class WinAudio : public platform::Audio {
public:
    WinAudio() = default;
    ~WinAudio() override;
    WinAudio(const WinAudio&) = delete;
    WinAudio& operator=(const WinAudio&) = delete;

    bool open() override;
    bool dropEffect() override;
    bool loadEffect(const std::string& path) override;
    bool playEffect(bool loop) override;
    bool stopEffect() override;
    bool setEffectVolume(int centibels) override;
    bool playVoice(int position, const std::string& path, int centibels) override;
    void stopVoice(int position) override;

    // What the device holds, for tests and the trace: whether a device is open, whether the effect
    // buffer or a position's voice is sounding, the effect buffer's volume and play position
    // (false when there is no buffer), the seconds of sound a buffer holds.
    bool deviceOpen() const { return device_ != nullptr; }
    bool effectPlaying() const;
    bool voicePlaying(int position) const;
    bool effectVolume(long* centibels) const;
    bool effectPosition(unsigned long* byte) const;
    double effectSeconds() const;
    double voiceSeconds(int position) const;
    // Why the device, a file or a buffer failed (for the trace only).
    std::function<void(const std::string&)> trace;
    // The main window, for the device's cooperative level (the desktop when it gives none).
    std::function<HWND()> window;

private:
    // A buffer and the sound it was filled with (kept to fill it again when the device lost it).
    struct Slot {
        IDirectSoundBuffer* buffer = nullptr;
        Pcm pcm;
        void release();
    };
    void report(const std::string& what) const;
    bool fill(Slot& slot, const std::string& path);
    bool play(Slot& slot, bool loop, const std::string& what);
    IDirectSound* device_ = nullptr;
    bool tried_ = false;
    Slot effect_;
    std::array<Slot, 4> voices_{};
};

}  // namespace zorvan::win
