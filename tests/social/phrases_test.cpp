// Quick phrases: the lists from the phrase file, opening and switching the window, sending with a
// double-click, and the receiver's bubble and voice clip.
#include "social_fixture.h"

#include "shell/shell.h"
#include "social/bubbles.h"
#include "table/buttons.h"

namespace zorvan::testing {
namespace {

// Each case needs a client with its own phrase file, so the fixture is made directly inside a
// plain TEST loop. The empty TestBody override is what lets a gtest fixture be constructed that
// way.
struct PhrasesTest : SocialFixture {
    explicit PhrasesTest(const std::string& phrases = kPhrases) : SocialFixture(phrases) {}
    void TestBody() override {}
    // The row is set before DblClick fires because the handler reads ListIndex to choose the
    // phrase. Setting it to -1 means nothing is selected, as the last step of the send test
    // checks.
    void DoubleClick(ui::ListBox& list, int row) {
        list.ListIndex = row;
        list.events.DblClick(list);
    }
};

// The second list is read from key 11 up to its num, so num 15 gives keys 11 to 15 (five rows) and
// key 16 is ignored. num 12.6 gives three rows, keys 11 to 13. num 500 is capped at 200 rows even
// though only key 1 exists. A non-number or a missing file gives no rows.
TEST(Phrases, ListsFollowTheSectionsCounts) {
    struct Case { const char* name; std::string file; std::size_t list1, list2; };
    const Case cases[] = {
        {"chat1 num 15: keys 11 to 15", kPhrases, 3, 5},
        {"no file", "", 0, 0},
        {"num not a number", "[chat]\r\nnum=abc\r\n1=x\r\n[chat1]\r\nnum=12.6\r\n11=a\r\n12=b\r\n13=c\r\n", 0, 3},
        {"num beyond 200", "[chat]\r\nnum=500\r\n1=x\r\n", 200, 0},
    };
    for (const auto& k : cases) {
        PhrasesTest t(k.file);
        auto& h = PhraseWindow(t.c);
        EXPECT_EQ(h.List1.items.size(), k.list1) << k.name;
        EXPECT_EQ(h.List2.items.size(), k.list2) << k.name;
    }
    // The last row being key 15's text confirms that key 16, past num, never enters the list.
    PhrasesTest t;
    EXPECT_EQ(PhraseWindow(t.c).List2.items.back(), "稳了");
    EXPECT_EQ(PhraseWindow(t.c).List2.ToolTipText, "双击后发送你想说的话");
}

// The first word button replaces the chat history with the window showing the first list. The
// second button switches lists. Pressing the button of the list already shown hides the window,
// and so does a mouse press on the table.
TEST(Phrases, ButtonsOpenSwitchAndHideTheWindow) {
    PhrasesTest t;
    auto& f = t.c.main;
    ClickChatHistory(t.c);
    f.imgword1.events.Click(f.imgword1);
    auto& h = PhraseWindow(t.c);
    EXPECT_FALSE(ChatHistoryVisible(t.c)) << "the phrases take the history's place";
    EXPECT_TRUE(h.Visible && h.Topmost);
    EXPECT_TRUE(h.List1.Visible);
    EXPECT_FALSE(h.List2.Visible);
    f.imgword2.events.Click(f.imgword2);
    EXPECT_TRUE(h.Visible);
    EXPECT_TRUE(h.List2.Visible);
    EXPECT_FALSE(h.List1.Visible);
    f.imgword2.events.Click(f.imgword2);
    EXPECT_FALSE(h.Visible) << "the shown list's button hides the window";
    f.imgword1.events.Click(f.imgword1);
    f.Pic1.events.MouseDown(f.Pic1, {});
    EXPECT_FALSE(h.Visible) << "a click on the table closes it";

    // Hovering both word buttons lights both pictures. Moving onto imgLocation sets both back to
    // their normal pictures.
    f.imgword1.events.MouseMove(f.imgword1, {});
    f.imgword2.events.MouseMove(f.imgword2, {});
    EXPECT_EQ(f.imgword1.picture->gifId, 518);
    EXPECT_EQ(f.imgword2.picture->gifId, 519);
    f.imgLocation.events.MouseMove(f.imgLocation, {});
    EXPECT_EQ(f.imgword1.picture->gifId, 516);
    EXPECT_EQ(f.imgword2.picture->gifId, 517);
}

// Row 1 of the second list is sent with byte 9 = 2 (the list) and byte 15 = 2 (the row plus one).
// Byte 11 = 0 addresses everybody, and the text carries the sender's nickname prefix. Sending also
// hides the window.
TEST(Phrases, DoubleClickSendsThePhraseNumberToEverybodyOrTheAddressee) {
    PhrasesTest t;
    auto& h = PhraseWindow(t.c);
    OpenPhraseWindow(t.c, 2);
    t.DoubleClick(h.List2, 1);
    auto sent = t.QueuedOf(19);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][9], 2);
    EXPECT_EQ(sent[0][15], 2);
    EXPECT_EQ(sent[0][11], 0);
    EXPECT_EQ(text::ReadCodePage(sent[0], 16, 200), "nick-me说道： 好险");
    EXPECT_FALSE(h.Visible);

    // Clicking Tou[3] picks dave as the addressee, so byte 11 carries his seat bit, 1 << 3 = 8.
    // Row 0 of the first list goes out as list 1, number 1. Neither the chat box nor the reply
    // prefix keeps anything afterwards.
    t.c.main.Tou[3].events.Click(t.c.main.Tou[3]);
    t.DoubleClick(h.List1, 0);
    sent = t.QueuedOf(19);
    ASSERT_EQ(sent.size(), 2u) << "no pace for phrases";
    EXPECT_EQ(sent[1][9], 1);
    EXPECT_EQ(sent[1][15], 1);
    EXPECT_EQ(sent[1][11], 8) << "dave's seat";
    EXPECT_EQ(text::ReadCodePage(sent[1], 16, 200), "大家好");
    EXPECT_TRUE(t.c.main.Chat.Text.empty());
    EXPECT_TRUE(ReplyPrefix(t.c).empty());

    h.List1.ListIndex = -1;
    h.List1.events.DblClick(h.List1);
    EXPECT_EQ(t.QueuedOf(19).size(), 2u) << "nothing selected, nothing sent";
}

// Sender bit 8 is dave at position 3, so the bubble and the clip belong to position 3. The bubble
// shows the phrase without the nickname prefix, while the history keeps the full line. Focus goes
// back to the chat box.
TEST(Phrases, ReceivedPhraseOpensTheSendersBubbleAndPlaysTheVoice) {
    PhrasesTest t;
    t.c.seats.info[3].voiceCode = "30";
    t.c.seats.info[3].sex = 1;
    HandleChat(t.c, ChatPacket(8, "nick-dave说道： 好险", 2, 2));
    SpeakBoxForm* box = SpeakBox(t.c, 3);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->labPhrase.Caption, "好险");
    EXPECT_EQ(box->Tag, "speak3");
    ASSERT_EQ(t.Voices().size(), 1u);
    EXPECT_EQ(t.Voices()[0].first, 3);
    EXPECT_TRUE(t.Voices()[0].second.ends_with("/../common/pk/v3010202.mp3")) << t.Voices()[0].second;
    EXPECT_EQ(t.History(), std::vector<std::string>{"nick-dave说道： 好险"});
    EXPECT_EQ(t.c.main.focused, &t.c.main.Chat);

    // A number beyond the list: the packet's text in the history, no bubble, no clip.
    HandleChat(t.c, ChatPacket(4, "nick-carol说道： 不在表里", 2, 6));
    EXPECT_EQ(SpeakBox(t.c, 2), nullptr);
    EXPECT_EQ(t.Voices().size(), 1u);
    EXPECT_EQ(t.History().back(), "nick-carol说道： 不在表里");

    // Minimised: no bubble, no clip.
    SetMainWindowState(t.c, ui::WindowState::Minimised);
    HandleChat(t.c, ChatPacket(2, "x", 1, 1));
    EXPECT_EQ(SpeakBox(t.c, 1), nullptr);
    EXPECT_EQ(t.Voices().size(), 1u);
}

// The name is built as v, the voice code (an empty code becomes 00), the sex digit, the list as
// two digits and the number as two digits. For example "30", 1, 2, 12 gives v + 30 + 1 + 02 + 12.
TEST(Phrases, VoiceClipNames) {
    struct Case { const char* voice; int sex, list, number; const char* path; };
    for (auto k : {Case{"30", 1, 2, 12, "\\..\\common\\pk\\v3010212.mp3"},
                   Case{"10", 0, 1, 3, "\\..\\common\\pk\\v1000103.mp3"},
                   Case{"", 1, 1, 10, "\\..\\common\\pk\\v0010110.mp3"}})
        EXPECT_EQ(VoiceClipPath(k.voice, static_cast<std::uint8_t>(k.sex), k.list, k.number), k.path) << k.voice;
}

}  // namespace
}  // namespace zorvan::testing
