// The staged sound folders hold every file the sound table and the shipped quick phrases name, and
// the real backend decodes and plays each of them on SDL's dummy driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/effects.h"
#include "media/sound.h"
#include "records/ini.h"
#include "sdl_audio.h"

namespace zorvan {
namespace {

namespace fs = std::filesystem;

// A name of the client's kind ("\..\common\pk\x.wav") as a file beside the staged program folder.
std::string Staged(const std::string& name) {
    std::string p = std::string(ZORVAN_STAGE_BIN) + name;
    for (char& ch : p)
        if (ch == '\\') ch = '/';
    return p;
}

// Every voice clip the shipped phrase file asks for: both lists, voices 1-4, both sexes.
std::vector<std::string> VoiceClips() {
    classIniFile ini;
    ini.INIFileName = std::string(ZORVAN_STAGE_BIN) + "/chat.ini";
    long long n1 = 0, n2 = 0;
    EXPECT_TRUE(ParseIniNumber(ini.GetIniKey("chat", "num"), 0, 99, n1));
    EXPECT_TRUE(ParseIniNumber(ini.GetIniKey("chat1", "num"), 0, 99, n2));
    std::vector<std::string> out;
    auto add = [&](int list, int places) {
        for (int place = 1; place <= places; ++place)
            for (int voice = 1; voice <= 4; ++voice)
                for (int sex = 0; sex <= 1; ++sex) out.push_back(VoiceClipName(voice, sex, list, place));
    };
    add(1, static_cast<int>(n1));
    add(2, static_cast<int>(n2 - 10));
    EXPECT_EQ(n1, 10);
    EXPECT_EQ(n2, 20);
    return out;
}

struct StagedSounds : ::testing::Test {
    static void SetUpTestSuite() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
    sdl::SdlAudio audio;
    std::vector<std::string> trace;
    StagedSounds() {
        audio.trace = [this](const std::string& s) { trace.push_back(s); };
    }
};

TEST_F(StagedSounds, EveryEffectExistsDecodesAndPlays) {
    ASSERT_TRUE(audio.open());
    EXPECT_EQ(audio.driver(), "dummy");
    for (const char* name : kSoundTable) {
        std::string file = Staged(name);
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::exists(file));
        std::string why;
        EXPECT_TRUE(audio.decodes(file, &why)) << why;
        ASSERT_TRUE(audio.loadEffect(file));
        EXPECT_TRUE(audio.playEffect(name == kMusicLoop));
        EXPECT_TRUE(audio.setEffectVolume(0));
        EXPECT_TRUE(audio.channelPlaying(0));
        EXPECT_TRUE(audio.stopEffect());
        EXPECT_FALSE(audio.channelPlaying(0));
    }
    audio.dropEffect();
    // A file that is not there plays nothing, and the channel stays free.
    EXPECT_FALSE(audio.loadEffect(Staged("\\..\\common\\pk\\nothing.wav")));
    EXPECT_FALSE(audio.playEffect(false));
    for (const auto& line : trace) EXPECT_EQ(line.find("not played"), std::string::npos) << line;
}

TEST_F(StagedSounds, EveryPhraseHasItsVoiceClipsAndTheyDecode) {
    ASSERT_TRUE(audio.open());
    auto clips = VoiceClips();
    ASSERT_EQ(clips.size(), 160u);
    for (const auto& name : clips) {
        std::string file = Staged(name);
        ASSERT_TRUE(fs::exists(file)) << file;
        std::string why;
        EXPECT_TRUE(audio.decodes(file, &why)) << file << ": " << why;
    }
    // Two positions at once; a new clip cuts only its own position's clip.
    ASSERT_TRUE(audio.playVoice(1, Staged(clips[0]), 0));
    ASSERT_TRUE(audio.playVoice(2, Staged(clips[1]), 0));
    ASSERT_TRUE(audio.playVoice(1, Staged(clips[2]), 0));
    EXPECT_TRUE(audio.channelPlaying(2) && audio.channelPlaying(3));
    audio.stopVoice(1);
    EXPECT_FALSE(audio.channelPlaying(2));
    EXPECT_TRUE(audio.channelPlaying(3));
}

TEST(MixerVolume, AttenuationInHundredthsOfADecibel) {
    EXPECT_EQ(sdl::MixerVolume(0), 128);
    EXPECT_EQ(sdl::MixerVolume(-600), 64);   // -6 dB: half the amplitude
    EXPECT_EQ(sdl::MixerVolume(-3000), 4);   // the quietest effect level
    EXPECT_EQ(sdl::MixerVolume(-10000), 0);
    EXPECT_EQ(sdl::MixerVolume(500), 128);
}

}  // namespace
}  // namespace zorvan
