// The Windows sound backend on the staged sounds. WinAudioDevice runs with a sound device (under
// wine: ALSA's null device, which takes the sound and plays it nowhere), WinAudioNoDevice without
// any audio driver and without the MP3 codec; ctest gives each its environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/effects.h"
#include "win_audio.h"

namespace zorvan::win {
namespace {

namespace fs = std::filesystem;

// The staged folder as this process reaches it (a build machine's absolute path goes through
// wine's drive for the root).
std::string StageBin() {
    std::string p = ZORVAN_STAGE_BIN;
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    return p;
}

// A name of the client's kind ("\..\common\pk\x.wav") as a staged file.
std::string Staged(const std::string& name) { return StageBin() + name; }

std::vector<std::string> StagedClips() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(StageBin()) / ".." / "common" / "pk"))
        if (e.path().extension() == ".mp3") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::vector<std::uint8_t> b;
    EXPECT_TRUE(ReadFileBytes(path, b)) << path;
    return b;
}

// The largest sample of 16-bit PCM, as a share of full scale.
double Peak(const Pcm& pcm) {
    int peak = 0;
    for (std::size_t i = 0; i + 1 < pcm.data.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(pcm.data[i] | (pcm.data[i + 1] << 8)))));
    return peak / 32768.0;
}

struct WinAudioDevice : ::testing::Test {
    WinAudio audio;
    std::vector<std::string> trace;
    WinAudioDevice() {
        audio.trace = [this](const std::string& s) { trace.push_back(s); };
    }
};

TEST_F(WinAudioDevice, EveryEffectLoadsPlaysStopsRewindsAndTakesItsVolume) {
    ASSERT_TRUE(audio.open());
    ASSERT_TRUE(audio.deviceOpen());
    for (const char* name : kSoundTable) {
        const std::string file = Staged(name);
        SCOPED_TRACE(file);
        ASSERT_TRUE(audio.loadEffect(file));
        // Every effect is a short sound, the background a longer one.
        EXPECT_GT(audio.effectSeconds(), 0.05);
        EXPECT_LT(audio.effectSeconds(), 60.0);
        // Looping, so that even the shortest is still sounding when asked.
        ASSERT_TRUE(audio.playEffect(true));
        EXPECT_TRUE(audio.effectPlaying());
        long cb = 1;
        // The buffer holds the attenuation asked for, clamped to DirectSound's range.
        for (auto [asked, held] : {std::pair{-1234, -1234L}, {0, 0L}, {250, 0L}, {-20000, -10000L}}) {
            EXPECT_TRUE(audio.setEffectVolume(asked));
            ASSERT_TRUE(audio.effectVolume(&cb));
            EXPECT_EQ(cb, held) << asked;
        }
        ASSERT_TRUE(audio.stopEffect());
        EXPECT_FALSE(audio.effectPlaying());
        unsigned long at = 1;
        ASSERT_TRUE(audio.effectPosition(&at));
        EXPECT_EQ(at, 0u);
    }
    // Played once a sound ends by itself; looping it keeps sounding past its own length.
    for (bool loop : {false, true}) {
        ASSERT_TRUE(audio.loadEffect(Staged("\\..\\common\\pk\\sys030.wav")));
        ASSERT_TRUE(audio.playEffect(loop));
        Sleep(static_cast<DWORD>(audio.effectSeconds() * 2000) + 300);
        EXPECT_EQ(audio.effectPlaying(), loop);
    }
    // A missing file: the sound playing before is gone, and nothing plays.
    EXPECT_FALSE(audio.loadEffect(Staged("\\..\\common\\pk\\nothing.wav")));
    EXPECT_FALSE(audio.effectPlaying());
    EXPECT_FALSE(audio.playEffect(false));
    EXPECT_TRUE(audio.stopEffect());
    EXPECT_TRUE(audio.setEffectVolume(0));
    // A voice clip is no WAV effect.
    EXPECT_FALSE(audio.loadEffect(StagedClips().front()));
    ASSERT_GE(trace.size(), 2u);
    EXPECT_NE(trace.back().find("not a WAV file"), std::string::npos) << trace.back();
}

TEST_F(WinAudioDevice, VoicesPlayPerPositionAndEachCutsOnlyItsOwn) {
    ASSERT_TRUE(audio.open());
    const auto clips = StagedClips();
    ASSERT_GE(clips.size(), 3u);
    ASSERT_TRUE(audio.playVoice(0, clips[0], 0));
    ASSERT_TRUE(audio.playVoice(2, clips[1], -400));
    EXPECT_TRUE(audio.voicePlaying(0));
    EXPECT_TRUE(audio.voicePlaying(2));
    EXPECT_FALSE(audio.voicePlaying(1));
    EXPECT_GT(audio.voiceSeconds(0), 0.3);
    // An effect beside them is its own buffer.
    ASSERT_TRUE(audio.loadEffect(Staged(kMusicLoop)));
    ASSERT_TRUE(audio.playEffect(true));
    ASSERT_TRUE(audio.playVoice(0, clips[2], 0));
    EXPECT_TRUE(audio.voicePlaying(0));
    EXPECT_TRUE(audio.voicePlaying(2));
    EXPECT_TRUE(audio.effectPlaying());
    audio.stopVoice(2);
    EXPECT_FALSE(audio.voicePlaying(2));
    EXPECT_TRUE(audio.voicePlaying(0));
    // A missing clip or a file that is no MP3 leaves its position silent.
    EXPECT_FALSE(audio.playVoice(0, Staged("\\..\\common\\pk\\v9999999.mp3"), 0));
    EXPECT_FALSE(audio.voicePlaying(0));
    EXPECT_FALSE(audio.playVoice(1, Staged("\\..\\common\\pk\\sys020.wav"), 0));
    EXPECT_FALSE(audio.voicePlaying(1));
    // Positions outside 0..3 are refused.
    EXPECT_FALSE(audio.playVoice(4, clips[0], 0));
    EXPECT_FALSE(audio.playVoice(-1, clips[0], 0));
    audio.stopVoice(7);
}

// Every staged clip decodes, through the system's codec, to speech of the length its bit rate gives.
TEST(WinMp3, EveryStagedClipDecodesToPcmOfItsLength) {
    const auto clips = StagedClips();
    ASSERT_GE(clips.size(), 80u);
    for (const auto& file : clips) {
        SCOPED_TRACE(file);
        const auto bytes = Bytes(file);
        Pcm pcm;
        std::string why;
        ASSERT_TRUE(DecodeMp3(bytes, pcm, &why)) << why;
        EXPECT_EQ(pcm.format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(pcm.format.wBitsPerSample, 16);
        EXPECT_EQ(pcm.format.nChannels, 1);
        EXPECT_EQ(pcm.format.nSamplesPerSec, 16000u);
        // The clips are 24 kbit/s: the file's bytes give its length, within a few frames.
        const double expected = bytes.size() * 8.0 / 24000.0;
        EXPECT_NEAR(pcm.seconds(), expected, 0.05 * expected + 0.15);
        // Speech, not silence.
        EXPECT_GT(Peak(pcm), 0.05);
    }
}

TEST(WinMp3, DamagedStreamsDecodeWhatIsThereOrFailCleanly) {
    const auto whole = Bytes(StagedClips().front());
    Pcm full;
    ASSERT_TRUE(DecodeMp3(whole, full));
    // The first half: about half the sound.
    Pcm half;
    ASSERT_TRUE(DecodeMp3(std::span(whole).first(whole.size() / 2), half));
    EXPECT_NEAR(half.seconds(), full.seconds() / 2, 0.2);
    // Behind an ID3 tag and with an ID3v1 tag at the end: the same sound.
    std::vector<std::uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    tagged.resize(30, 0xFF);  // the tag's body looks like frame syncs and is skipped whole
    tagged.insert(tagged.end(), whole.begin(), whole.end());
    std::vector<std::uint8_t> v1(128, 0);
    v1[0] = 'T', v1[1] = 'A', v1[2] = 'G';
    tagged.insert(tagged.end(), v1.begin(), v1.end());
    Pcm same;
    ASSERT_TRUE(DecodeMp3(tagged, same));
    EXPECT_EQ(same.data.size(), full.data.size());
    // No frame at all.
    for (const std::vector<std::uint8_t>& bad : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(4000, 0),
                                                 std::vector<std::uint8_t>{0xFF, 0xFB, 0x90},
                                                 std::vector<std::uint8_t>(whole.begin(), whole.begin() + 10)}) {
        Pcm none;
        std::string why;
        EXPECT_FALSE(DecodeMp3(bad, none, &why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(WinWav, BrokenFilesAreRefusedWithAReason) {
    const auto good = Bytes(Staged("\\..\\common\\pk\\sys020.wav"));
    Pcm pcm;
    ASSERT_TRUE(ReadWav(good, pcm));
    EXPECT_EQ(pcm.format.nSamplesPerSec, 22050u);
    // A data chunk claiming more than the file holds keeps what is there.
    auto longer = good;
    longer.resize(good.size() - 100);
    Pcm cut;
    ASSERT_TRUE(ReadWav(longer, cut));
    EXPECT_EQ(cut.data.size(), pcm.data.size() - 100);
    for (std::size_t keep : {0, 11, 20, 44}) {
        Pcm none;
        std::string why;
        EXPECT_FALSE(ReadWav(std::span(good).first(keep), none, &why)) << keep;
        EXPECT_FALSE(why.empty());
    }
}

// No audio driver and no MP3 codec: every call answers quietly, and nothing sounds.
TEST(WinAudioNoDevice, EverythingStaysSilentWithoutAnError) {
    WinAudio audio;
    std::vector<std::string> trace;
    audio.trace = [&](const std::string& s) { trace.push_back(s); };
    EXPECT_FALSE(audio.open());
    EXPECT_FALSE(audio.deviceOpen());
    EXPECT_FALSE(audio.loadEffect(Staged(kMusicLoop)));
    EXPECT_FALSE(audio.playEffect(true));
    EXPECT_FALSE(audio.effectPlaying());
    EXPECT_TRUE(audio.stopEffect());
    EXPECT_TRUE(audio.setEffectVolume(-500));
    EXPECT_TRUE(audio.dropEffect());
    EXPECT_FALSE(audio.playVoice(1, StagedClips().front(), 0));
    audio.stopVoice(1);
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.front().find("sound device: none"), std::string::npos) << trace.front();
    // Without the codec a clip does not decode, and says so.
    Pcm pcm;
    std::string why;
    EXPECT_FALSE(DecodeMp3(Bytes(StagedClips().front()), pcm, &why));
    EXPECT_NE(why.find("no codec"), std::string::npos) << why;
}

}  // namespace
}  // namespace zorvan::win
