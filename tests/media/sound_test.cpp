// What the player hears at the table, on the simulated platform: the background loop, the card,
// play and result effects with their switches, the countdown warning, the sound settings window
// VosSet and the voice players of the quick phrases.
#include <algorithm>

#include "core/fixture.h"
#include "app/pump.h"
#include "app/startup.h"
#include "media/effects.h"
#include "media/sound.h"
#include "table/sound_settings.h"
#include "records/records_fixture.h"
#include "round/trick.h"
#include "table/buttons.h"

namespace zorvan::testing {
namespace {

using Kind = sim::SimAudio::Kind;

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
// The file name a sound table entry ends in ("sys020.wav").
std::string Leaf(const char* path) {
    std::string s(path);
    return s.substr(s.rfind('\\') + 1);
}

// A seated table with a dealt hand of 25 cards, the sound device open and the background looping.
struct SoundTest : RecordsFixture {
    SoundTest() {
        InitSound(c);
        HandleDeal(c, Deal(PlainHand(), 7));
        loop.runFor(350 + 400 * 25 + 10);
    }
    sim::SimAudio& audio() { return sim.audio; }
    void ClickCard(int img) { c.main.cardImage0[img].events.MouseDown(c.main.cardImage0[img], ui::MouseEvent{1}); }
    // The files played on the effect channel from event `from` on, as bare names.
    std::vector<std::string> Played(std::size_t from) {
        std::vector<std::string> out;
        for (const auto& f : audio().played(from)) out.push_back(f.substr(f.rfind('/') + 1));
        return out;
    }
    bool Playing(const char* entry) { return EndsWith(audio().playing, Leaf(entry)); }
    VosSetForm& Window() {
        if (!SoundSettingsVisible(c)) ShowSoundSettings(c);
        return *c.sound.VosSet;
    }
    void Option(int i) { Window().Command2[i].events.Click(Window().Command2[i]); }
    void Cancel() { Window().Command1[1].events.Click(Window().Command1[1]); }
    void Confirm() { Window().Command1[0].events.Click(Window().Command1[0]); }
};

TEST_F(SoundTest, BackgroundLoopsFromStartUpUntilTheFirstCardClick) {
    EXPECT_TRUE(Playing(kMusicLoop));
    EXPECT_TRUE(audio().looping);
    EXPECT_EQ(audio().volume, 0);  // full volume
    EXPECT_TRUE(EndsWith(audio().playing, "/../common/music/majiang.wav")) << audio().playing;
    const std::size_t from = audio().events.size();
    ClickCard(0);
    ASSERT_GT(audio().events.size(), from + 2);
    EXPECT_EQ(audio().events[from].kind, Kind::Stop);
    EXPECT_TRUE(EndsWith(audio().events[from].file, "majiang.wav"));
    EXPECT_EQ(Played(from), std::vector<std::string>{"sys020.wav"});
    EXPECT_FALSE(audio().looping);
    EXPECT_EQ(audio().volume, 0);
    ClickCard(0);  // lowered again
    EXPECT_EQ(Played(from), (std::vector<std::string>{"sys020.wav", "sys030.wav"}));
    // The music comes back only when its switch is turned on again.
    EXPECT_TRUE(c.sound.g_MusicOn);
    EXPECT_FALSE(Playing(kMusicLoop));
    // Every start and stop is in the trace.
    const auto& lines = sim.system.traceLines;
    auto has = [&](const std::string& what) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(has("/../common/music/majiang.wav looping"));
    std::string dir = sim.system.dir;  // sound paths are written with forward slashes everywhere
    std::replace(dir.begin(), dir.end(), '\\', '/');
    EXPECT_TRUE(has("sound stop " + dir + "/../common/music/majiang.wav"));
    EXPECT_TRUE(has("sound play " + dir + "/../common/pk/sys020.wav once"));
    EXPECT_TRUE(has("sound volume 0 cB " + dir + "/../common/pk/sys030.wav"));
}

TEST_F(SoundTest, EffectsSwitchSilencesCardsButNotTheRoundResult) {
    for (bool won : {true, false}) {
        SCOPED_TRACE(won ? "won" : "lost");
        c.sound.g_SoundOn = true;
        Option(kOptionEffects);
        EXPECT_FALSE(c.sound.g_SoundOn);
        EXPECT_EQ(Window().Command2[kOptionEffects].picture, ui::Picture::Gif(175));
        const std::size_t from = audio().events.size();
        ClickCard(1);
        ClickCard(1);
        c.main.Operation[1].events.Click(c.main.Operation[1]);  // the hint button
        EXPECT_TRUE(Played(from).empty());
        RoundEnd r = Usual();
        if (!won)
            for (auto& b : r.blocks) b.result = 1 - b.result;
        Settle(r);
        EXPECT_EQ(Played(from), std::vector<std::string>{won ? "sys121.wav" : "sys150.wav"});
        Confirm();
    }
}

TEST_F(SoundTest, CancelFlipsBackOnlyOptionsChangedAnOddNumberOfTimes) {
    // Music off and on again: two flips, the mark is clear and cancel changes nothing.
    Option(kOptionMusic);
    EXPECT_FALSE(c.sound.g_MusicOn);
    EXPECT_TRUE(audio().playing.empty());
    EXPECT_EQ(Window().Command2[kOptionMusic].picture, ui::Picture::Gif(175));
    Option(kOptionMusic);
    EXPECT_TRUE(Playing(kMusicLoop));
    EXPECT_TRUE(audio().looping);
    EXPECT_FALSE(c.sound.changed[kOptionMusic]);
    // Effects and prompt sounds off once each: both marks set.
    Option(kOptionEffects);
    Option(kOptionPrompt);
    EXPECT_TRUE(c.sound.changed[kOptionEffects] && c.sound.changed[kOptionPrompt]);
    const std::size_t from = audio().events.size();
    Cancel();
    EXPECT_FALSE(SoundSettingsVisible(c));
    EXPECT_EQ(audio().events.size(), from);  // the music goes on untouched
    EXPECT_TRUE(Playing(kMusicLoop));
    EXPECT_TRUE(c.sound.g_MusicOn && c.sound.g_SoundOn && c.sound.g_PromptOn);
    EXPECT_EQ(c.sound.changed, (std::array<bool, 4>{}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Window().Command2[i].picture, ui::Picture::Gif(174)) << i;

    // Confirm keeps what was switched.
    Option(kOptionEffects);
    Confirm();
    EXPECT_FALSE(SoundSettingsVisible(c));
    EXPECT_FALSE(c.sound.g_SoundOn);
    EXPECT_EQ(c.sound.changed, (std::array<bool, 4>{}));
}

TEST_F(SoundTest, MissingFileStopsThePreviousSoundAndShowsNothing) {
    audio().missing.insert(SoundFilePath(c, kCardUp));
    const std::size_t from = audio().events.size();
    ClickCard(2);
    EXPECT_TRUE(audio().playing.empty());
    EXPECT_TRUE(Played(from).empty());
    EXPECT_EQ(audio().events[from].kind, Kind::Stop);
    EXPECT_TRUE(sim.dialogs.shown.empty());
    // The next sound plays normally, and a missing voice clip is as silent.
    ClickCard(2);
    EXPECT_EQ(Played(from), std::vector<std::string>{"sys030.wav"});
    audio().missing.insert(SoundFilePath(c, VoiceClipName(1, 0, 1, 1)));
    PlayVoice(c, VoiceClipName(1, 0, 1, 1), 1, 0);
    EXPECT_EQ(audio().voices[1], "");
    EXPECT_TRUE(sim.dialogs.shown.empty());
}

// Command 6 opening a trick with `next` to play, 20 seconds on the clock.
Packet TurnOf(int next) {
    Packet p = MakePacket(6);
    p[8] = static_cast<std::uint8_t>(next);
    p[15] = 1;
    p[215] = 20;
    return p;
}

TEST_F(SoundTest, WarningTicksAtFiveToOneOfThePlayCountdownOnly) {
    StartPump(c);
    c.round.g_GameInProgress = true;
    // The countdown of the trump call runs out without a warning.
    c.pump.g_Countdown = 8;
    c.pump.g_CallTimer = true;
    std::size_t from = audio().events.size();
    loop.runFor(10'000);
    EXPECT_FALSE(c.pump.g_CallTimer);
    auto played = Played(from);
    EXPECT_EQ(std::count(played.begin(), played.end(), "tishi.wav"), 0);

    for (bool prompt : {true, false}) {
        SCOPED_TRACE(prompt ? "prompt sounds on" : "prompt sounds off");
        c.sound.g_PromptOn = prompt;
        c.sound.g_SoundOn = false;  // the warning does not follow the effects switch
        HandlePlay(c, TurnOf(2));
        from = audio().events.size();
        std::vector<int> shown;
        for (int second = 0; second < 25 && c.pump.g_PlayTimer; ++second) {
            const std::size_t before = audio().events.size();
            loop.runFor(1000);
            for (const auto& f : Played(before))
                if (f == "tishi.wav") shown.push_back(c.pump.g_Countdown);
        }
        EXPECT_EQ(shown, prompt ? (std::vector<int>{5, 4, 3, 2, 1}) : std::vector<int>{});
        c.sound.g_SoundOn = true;
    }
}

TEST_F(SoundTest, TableBackgroundSwapsOnlyAtTheFullLayout) {
    const ui::Picture pic1 = c.main.Pic1.picture;
    const auto painted = c.main.Pic1.painted.size();
    c.layout.g_ScaleX = c.layout.g_ScaleY = 0.78125;
    Option(kOptionBackground);
    EXPECT_EQ(c.main.Pic1.picture, pic1);
    EXPECT_EQ(c.main.Pic1.painted.size(), painted);
    EXPECT_EQ(Window().Command2[kOptionBackground].picture, ui::Picture::Gif(176));
    Cancel();
    EXPECT_EQ(c.main.Pic1.picture, pic1);

    c.layout.g_ScaleX = c.layout.g_ScaleY = 1.0;
    Option(kOptionBackground);
    ASSERT_EQ(c.main.Pic1.painted.size(), 1u);
    EXPECT_EQ(c.main.Pic1.painted[0].picture, ui::Picture::Named("pic4"));
    EXPECT_EQ(c.main.Pic1.painted[0].w, 1024);
    EXPECT_EQ(c.main.Pic1.picture, ui::Picture{});
    EXPECT_EQ(Window().Command2[kOptionBackground].picture, ui::Picture::Gif(177));
    EXPECT_EQ(c.main.children().front(), &c.main.Pic1);  // behind everything
    Cancel();
    EXPECT_EQ(c.main.Pic1.painted[0].picture, ui::Picture::Named("pic3"));
    EXPECT_EQ(Window().Command2[kOptionBackground].picture, ui::Picture::Gif(176));
}

TEST_F(SoundTest, SettingsWindowOpensFromTheMainButtonWithItsSwitches) {
    c.main.Width = 15600;
    c.main.Height = 11520;
    auto click = [&] { c.main.AnNiu[3].events.Click(c.main.AnNiu[3]); };
    click();
    ASSERT_TRUE(SoundSettingsVisible(c));
    auto& f = *c.sound.VosSet;
    EXPECT_EQ(f.Caption, "音效设置");
    FormPlace at = SoundSettingsPlace(c, f.Width, f.Height);
    EXPECT_EQ(f.Left, at.left);
    EXPECT_EQ(f.Top, at.top);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(f.Command2[i].Visible);
        EXPECT_EQ(f.Command2[i].Top, f.Image1[i].Top + 45) << i;
        EXPECT_EQ(f.Command2[i].Left, f.Image1[i].Left + f.Image1[i].Width + 300) << i;
        EXPECT_EQ(f.Command2[i].Width, 65 * 15);
        EXPECT_EQ(f.Command2[i].picture, ui::Picture::Gif(i < 3 ? 174 : 176)) << i;
    }
    EXPECT_EQ(f.Command1[0].picture, ui::Picture::Gif(170));
    EXPECT_EQ(f.Command1[1].picture, ui::Picture::Gif(172));
    EXPECT_EQ(f.Command1[0].Top, 264 * 15);
    EXPECT_EQ(f.Command1[1].Left, 28 * 15 + 1.4 * f.Command1[0].Width);
    click();
    EXPECT_FALSE(SoundSettingsVisible(c));
}

TEST_F(SoundTest, VoicePlayersCutOnlyTheirOwnClip) {
    EXPECT_EQ(VoiceClipName(3, 1, 2, 12), "\\..\\common\\pk\\v3010212.mp3");
    const std::size_t from = audio().events.size();
    PlayVoice(c, VoiceClipName(1, 0, 1, 1), 1, 0);
    PlayVoice(c, VoiceClipName(2, 1, 1, 2), 2, 0);
    PlayVoice(c, VoiceClipName(1, 0, 2, 3), 1, 0);
    EXPECT_TRUE(EndsWith(audio().voices[1], "/../common/pk/v1000203.mp3"));
    EXPECT_TRUE(EndsWith(audio().voices[2], "/../common/pk/v2010102.mp3"));
    std::vector<std::pair<Kind, int>> seen;
    for (std::size_t i = from; i < audio().events.size(); ++i) seen.emplace_back(audio().events[i].kind, audio().events[i].position);
    EXPECT_EQ(seen, (std::vector<std::pair<Kind, int>>{{Kind::Voice, 1}, {Kind::Voice, 2}, {Kind::VoiceStop, 1}, {Kind::Voice, 1}}));
    EXPECT_EQ(audio().events.back().centibels, 0);
    EXPECT_TRUE(Playing(kMusicLoop));  // voices leave the effect channel alone
    // Unloading the main window stops the sound and the clips.
    try {
        OnUnload(c);
    } catch (const platform::ProgramEnded&) {
    }
    EXPECT_TRUE(audio().playing.empty());
    EXPECT_EQ(audio().voices, (std::array<std::string, 4>{}));
}

TEST(SoundStartUp, DeviceFailureClearsThePromptSwitchAndNothingIsShown) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "no device" : "device");
        test::SimClient t;
        t.sim.audio.deviceFails = fails;
        t.startUp();
        EXPECT_EQ(t.c->sound.g_PromptOn, !fails);
        EXPECT_TRUE(t.c->sound.g_MusicOn && t.c->sound.g_SoundOn);
        EXPECT_TRUE(t.sim.dialogs.shown.empty());
        // The loop is still attempted; a backend without a device then plays nothing.
        EXPECT_TRUE(EndsWith(t.sim.audio.playing, "majiang.wav"));
        EXPECT_TRUE(t.sim.audio.looping);
    }
}

}  // namespace
}  // namespace zorvan::testing
