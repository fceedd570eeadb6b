#include "sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace zorvan::sdl {

namespace {
constexpr int kEffectChannel = 0;
constexpr int kChannels = 5;  // the effect buffer and four voice players
int VoiceChannel(int position) { return 1 + position; }
}  // namespace

int MixerVolume(int centibels) {
    int cb = std::clamp(centibels, -10000, 0);
    if (cb <= -10000) return 0;
    double v = MIX_MAX_VOLUME * std::pow(10.0, cb / 2000.0);
    return std::clamp(static_cast<int>(std::lround(v)), 0, MIX_MAX_VOLUME);
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    dropEffect();
    for (int p = 0; p < 4; ++p) stopVoice(p);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::report(const std::string& what) const {
    if (trace) trace(what);
}

bool SdlAudio::tryOpen() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        report(std::string("sound device: ") + SDL_GetError());
        return false;
    }
    // The sounds are 22050 Hz: the device runs at their rate, so loading one resamples nothing.
    // Played into nothing (the dummy driver), no sound waits on the buffer: a long one wakes the
    // mixing thread four times less often while the table sits idle.
    const char* driver = SDL_GetCurrentAudioDriver();
    const int frames = driver && std::string(driver) == "dummy" ? 4096 : 1024;
    if (Mix_OpenAudio(22050, MIX_DEFAULT_FORMAT, 2, frames) != 0) {
        report(std::string("sound device: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

bool SdlAudio::open() {
    if (open_) return true;
    // The program's own signal handling stays as it is.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    open_ = tryOpen();
    if (!open_) {
        // No usable sound card: the dummy driver takes every sound and plays it nowhere, so the
        // rest of the program behaves the same.
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        open_ = tryOpen();
    }
    if (!open_) return false;
    Mix_Init(MIX_INIT_MP3);
    Mix_AllocateChannels(kChannels);
    // Nothing else may take the effect and voice channels.
    Mix_ReserveChannels(kChannels);
    report("sound device: " + driver());
    return true;
}

std::string SdlAudio::driver() const {
    if (!open_) return "";
    const char* d = SDL_GetCurrentAudioDriver();
    return d ? d : "";
}

bool SdlAudio::dropEffect() {
    if (!effect_) return true;
    if (open_) Mix_HaltChannel(kEffectChannel);
    Mix_FreeChunk(effect_);
    effect_ = nullptr;
    return true;
}

bool SdlAudio::loadEffect(const std::string& path) {
    dropEffect();
    if (!open_) return false;
    effect_ = Mix_LoadWAV(path.c_str());
    if (!effect_) {
        report("sound not loaded: " + path + ": " + Mix_GetError());
        return false;
    }
    Mix_Volume(kEffectChannel, MIX_MAX_VOLUME);
    return true;
}

bool SdlAudio::playEffect(bool loop) {
    if (!open_ || !effect_) return false;
    if (Mix_PlayChannel(kEffectChannel, effect_, loop ? -1 : 0) < 0) {
        report(std::string("sound not played: ") + Mix_GetError());
        return false;
    }
    return true;
}

bool SdlAudio::stopEffect() {
    // A chunk always starts from its beginning: halting it is stopping and rewinding.
    if (open_ && effect_) Mix_HaltChannel(kEffectChannel);
    return true;
}

bool SdlAudio::setEffectVolume(int centibels) {
    if (!open_) return true;
    Mix_Volume(kEffectChannel, MixerVolume(centibels));
    return true;
}

bool SdlAudio::playVoice(int position, const std::string& path, int centibels) {
    if (position < 0 || position > 3) return false;
    stopVoice(position);
    if (!open_) return false;
    Mix_Chunk* clip = Mix_LoadWAV(path.c_str());
    if (!clip) {
        report("voice not loaded: " + path + ": " + Mix_GetError());
        return false;
    }
    voices_[static_cast<std::size_t>(position)] = clip;
    int channel = VoiceChannel(position);
    Mix_Volume(channel, MixerVolume(centibels));
    if (Mix_PlayChannel(channel, clip, 0) < 0) {
        report(std::string("voice not played: ") + Mix_GetError());
        return false;
    }
    return true;
}

void SdlAudio::stopVoice(int position) {
    if (position < 0 || position > 3) return;
    Mix_Chunk*& clip = voices_[static_cast<std::size_t>(position)];
    if (!clip) return;
    if (open_) Mix_HaltChannel(VoiceChannel(position));
    Mix_FreeChunk(clip);
    clip = nullptr;
}

bool SdlAudio::channelPlaying(int channel) const {
    return open_ && channel >= 0 && channel < kChannels && Mix_Playing(channel) != 0;
}

bool SdlAudio::decodes(const std::string& path, std::string* why) const {
    if (!open_) {
        if (why) *why = "no sound device";
        return false;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        if (why) *why = Mix_GetError();
        return false;
    }
    bool ok = chunk->alen > 0;
    if (!ok && why) *why = "no samples";
    Mix_FreeChunk(chunk);
    return ok;
}

}  // namespace zorvan::sdl
