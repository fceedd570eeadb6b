// Chat: sending with Enter and its pace, the reply prefix, receiving into the history and the ticker,
// the word filter and the wrapping of history lines.
#include "social_fixture.h"

#include "shell/shell.h"
#include "table/buttons.h"

namespace zorvan::testing {
namespace {

// Sent text is read as code-page text from byte 16, up to 200 bytes.
std::string SentText(const Packet& p) { return text::ReadCodePage(p, 16, 200); }

struct ChatTest : SocialFixture {};

// An empty Enter sends nothing yet starts the 800 ms pace, so the next Enter is refused with a
// warning and its text thrown away.
TEST_F(ChatTest, EnterSendsOwnNameAndTextThenPacesTheNextLineFor800Ms) {
    Enter("");
    EXPECT_TRUE(QueuedOf(19).empty()) << "an empty box sends nothing";
    Enter("你好");
    EXPECT_TRUE(QueuedOf(19).empty()) << "but it still blocks the next Enter";
    EXPECT_EQ(History(), std::vector<std::string>{"（发送消息太快！）"});
    EXPECT_TRUE(c.main.Chat.Text.empty()) << "the discarded text is gone";

    loop.runFor(800);
    Enter("你好 <b>x</b>");
    ASSERT_EQ(QueuedOf(19).size(), 1u);
    Packet p = QueuedOf(19)[0];
    EXPECT_EQ(p[6], 1);
    // Byte 11 is 0 for a line to everybody; an addressed line carries the addressee's seat there.
    EXPECT_EQ(p[9], 0);
    EXPECT_EQ(p[11], 0);
    EXPECT_EQ(SentText(p), "nick-me说道： 你好 <b>x</b>");
    EXPECT_TRUE(c.main.Chat.Text.empty());

    // The blocked Enter at 1200 ms does not restart the pace, and neither does the button send, so
    // the Enter at 1600 ms, 800 ms after the last Enter send, goes through.
    loop.runFor(400);
    Enter("second");
    EXPECT_EQ(QueuedOf(19).size(), 1u) << "within 800 ms of the last send";
    c.main.Chat.Text = "button";
    ClickSendChat(c);
    EXPECT_EQ(QueuedOf(19).size(), 2u) << "the send button has no pace";
    EXPECT_EQ(SentText(QueuedOf(19)[1]), "nick-me说道： button");

    loop.runFor(400);
    Enter(std::string(120, 'a'));
    ASSERT_EQ(QueuedOf(19).size(), 3u);
    // The 100-character cut covers the "nick-me说道： " prefix together with the text.
    EXPECT_EQ(text::CharCount(SentText(QueuedOf(19)[2])), 100u) << "own name and text cut to 100 characters";

    c.login.g_Spectator = true;
    loop.runFor(800);
    Enter("watching");
    EXPECT_EQ(QueuedOf(19).size(), 3u) << "a spectator's Enter sends nothing";
}

// Tou[i] addresses the seat whose bit is 1 << i: Tou[1] is bob with seat 2, and Tou[3] is dave
// with seat 8.
TEST_F(ChatTest, AvatarClickAddressesThePlayerAndBackspaceIntoThePrefixDropsIt) {
    c.main.Chat.Text = "hi";
    c.main.Tou[2].events.Click(c.main.Tou[2]);
    EXPECT_EQ(c.main.Chat.Text, "你对nick-carol说 ：hi");
    EXPECT_EQ(c.main.focused, &c.main.Chat);
    c.main.Tou[1].events.Click(c.main.Tou[1]);
    EXPECT_EQ(c.main.Chat.Text, "你对nick-bob说 ：hi") << "the old prefix is replaced, the text kept";

    // An addressed send drops both the own name and the reply prefix, puts the addressee's seat in
    // byte 11 and clears the stored prefix.
    Enter(c.main.Chat.Text);
    Packet p = QueuedOf(19).at(0);
    EXPECT_EQ(p[11], 2) << "bob's seat";
    EXPECT_EQ(SentText(p), "hi");
    EXPECT_TRUE(ReplyPrefix(c).empty());

    // Backspace with the caret at the end of the prefix: the prefix goes, the rest stays.
    c.main.Tou[3].events.Click(c.main.Tou[3]);
    // The Change handler sees the prefix with its last characters gone and removes what is left of
    // it, keeping "yo".
    c.main.Chat.Text += "yo";
    c.main.Chat.SelStart = static_cast<int>(text::CharCount("你对nick-dave说 ："));
    c.main.Chat.events.KeyDown(c.main.Chat, 8, 0);
    c.main.Chat.Text = "你对nick-dave说yo";  // what the box holds after the key
    c.main.Chat.events.Change(c.main.Chat);
    EXPECT_EQ(c.main.Chat.Text, "yo");
    EXPECT_TRUE(ReplyPrefix(c).empty());

    // A text that does not start with the prefix goes to everybody.
    c.main.Tou[3].events.Click(c.main.Tou[3]);
    // The prefix is set again, but "plain" does not start with it, so it goes to everybody with
    // the own name.
    loop.runFor(800);
    Enter("plain");
    EXPECT_EQ(QueuedOf(19).back()[11], 0);
    EXPECT_EQ(SentText(QueuedOf(19).back()), "nick-me说道： plain");
}

// Seat bits 1, 2, 4 and 8 stand for me, bob, carol and dave. The own name is shown as 你, and only
// lines from another seat set the blink, always with a count of 8. System lines from seat 0 skip
// the filter.
TEST_F(ChatTest, ReceivedLinesGoToHistoryAndTickerWithTheOwnNameAsYou) {
    struct Case { const char* name; Packet packet; std::string line; bool blinks; };
    const Case cases[] = {
        {"own line to everybody", ChatPacket(1, "nick-me说道： hello"), "你说道： hello", false},
        {"other to everybody", ChatPacket(4, "nick-carol说道： 好"), "nick-carol说道： 好", true},
        {"other addressed to me", ChatPacket(2, "看牌", 0, 0, 1), "nick-bob对你说道： 看牌", true},
        {"addressed between others", ChatPacket(2, "x", 0, 0, 8), "nick-bob对nick-dave说道： x", true},
        {"system line, not filtered", ChatPacket(0, "系统：fuck"), "系统：fuck", false},
        {"filtered", ChatPacket(8, "nick-dave说道： 他他妈的妈的!"), "nick-dave说道： !", true},
        {"markup stays text", ChatPacket(8, "<img src=x>"), "<img src=x>", true},
    };
    for (const auto& k : cases) {
        ChatHistoryList(c).Clear();
        c.pump.g_Blink = false;
        HandleChat(c, k.packet);
        EXPECT_EQ(History(), std::vector<std::string>{k.line}) << k.name;
        EXPECT_EQ(c.pump.g_Blink, k.blinks) << k.name;
        if (k.blinks) {
            EXPECT_EQ(c.pump.g_BlinkCount, 8) << k.name;
        }
    }
    EXPECT_EQ(ChatHistoryList(c).TopIndex, 0) << "scrolled to the last line";
}

// The ticker shifts its two slots up and cuts a line to 45 characters, while the history wraps the
// 60-character line into two entries.
TEST_F(ChatTest, TickerKeepsTheLastTwoLinesCutTo45Characters) {
    c.main.Sysmsg[0].Clear();
    c.main.Sysmsg[1].Clear();
    HandleChat(c, ChatPacket(2, "one"));
    EXPECT_EQ(Ticker(), (std::vector<std::string>{"one", ""}));
    HandleChat(c, ChatPacket(2, "two"));
    EXPECT_EQ(Ticker(), (std::vector<std::string>{"one", "two"}));
    HandleChat(c, ChatPacket(2, std::string(60, 'z')));
    EXPECT_EQ(Ticker(), (std::vector<std::string>{"two", std::string(45, 'z')}));
    EXPECT_EQ(History().size(), 4u) << "one, two and the long line in two pieces";
}

// 0x81 at byte 18 follows "ab" and is itself followed by 0x20, which no trail byte can be; it
// shows as U+FFFD in UTF-8 and "ab" stays intact.
TEST_F(ChatTest, InvalidGbkShowsReplacementCharacters) {
    Packet p = ChatPacket(2, "ab");
    p[18] = 0x81;  // a lead byte followed by a byte no trail can be
    p[19] = 0x20;
    p[20] = 'c';
    HandleChat(c, p);
    ASSERT_EQ(History().size(), 1u);
    EXPECT_NE(History()[0].find("\xEF\xBF\xBD"), std::string::npos) << History()[0];
    EXPECT_EQ(History()[0].rfind("ab", 0), 0u);
}

// Over 100 history lines, any key in the chat box clears the list.
TEST_F(ChatTest, HistoryClearsPast100LinesOnAKeyAndAltCHidesIt) {
    auto& list = ChatHistoryList(c);
    for (int i = 0; i < 101; ++i) list.AddItem("x");
    c.main.Chat.events.KeyDown(c.main.Chat, 65, 0);
    EXPECT_EQ(list.ListCount(), 0);

    ClickChatHistory(c);
    auto& talk = ChatHistoryWindow(c);
    EXPECT_TRUE(talk.Visible && talk.Topmost);
    EXPECT_EQ(talk.Caption, "聊天");
    EXPECT_EQ(talk.Opacity, 200);
    auto place = ChatHistoryPlace(c);
    EXPECT_EQ((std::pair{talk.Left, talk.Top}), (std::pair{place.left, place.top}));
    // Alt, then C, both with modifier value 4, hide the history window; clicking Label1 hides it
    // as well.
    talk.Text1.events.KeyDown(talk.Text1, 18, 4);
    talk.Text1.events.KeyDown(talk.Text1, 67, 4);
    EXPECT_FALSE(talk.Visible) << "Alt then C";
    ClickChatHistory(c);
    talk.Label1.events.Click(talk.Label1);
    EXPECT_FALSE(talk.Visible);
}

// Removal repeats until nothing changes: 他他妈的妈的 loses its inner 他妈的 and the 他妈的 left behind is
// removed too. Matching is case-sensitive, so "SHIT " survives.
TEST(ChatFilter, RemovesEntriesInOrderUntilNothingChanges) {
    const auto& w = BuiltInFilterWords();
    struct Case { const char* in; const char* out; };
    for (auto k : {Case{"他他妈的妈的", ""}, Case{"婊子养的", ""}, Case{"a婊子b", "ab"},
                   Case{"SHIT shit", "SHIT "}, Case{"色色情情", ""}, Case{"干净的话", "干净的话"}})
        EXPECT_EQ(FiltChat(w, k.in), k.out) << k.in;
}

// Comment and blank lines and CRLF endings are accepted, and the file replaces the built-in list,
// so 他妈的 is no longer removed.
TEST_F(ChatTest, FilterListComesFromTheFileBesideTheProgram) {
    WriteFile(kFilterFile, std::string("# names go here\r\nfoo\r\n\r\nbar\r\n"));
    EXPECT_EQ(FiltChat(c, "foo他妈的bar"), "他妈的") << "the file replaces the built-in list";

    // A failed read, whether of a non-UTF-8 file or a missing one, returns false and leaves the
    // list it was given unchanged.
    std::vector<std::string> words{"keep"};
    WriteFile("bad.txt", std::string("\xC4\xE3\xBA\xC3\n"));  // GBK, not UTF-8
    EXPECT_FALSE(ReadFilterWords((dir / "bad.txt").string(), words));
    EXPECT_FALSE(ReadFilterWords((dir / "missing.txt").string(), words));
    EXPECT_EQ(words, std::vector<std::string>{"keep"});
}

TEST_F(ChatTest, ShippedFilterListHoldsTheBuiltInEntriesInOrder) {
    std::vector<std::string> words;
    ASSERT_TRUE(ReadFilterWords(std::string(ZORVAN_SOURCE_DIR) + "/assets/text/chatfilter.txt", words));
    EXPECT_EQ(words, BuiltInFilterWords());
}

// At width 44, the first line takes 45 characters and each continuation is a space plus 43: 100
// digits give 45, 1 + 43 and 1 + 12. An empty text adds no line, and an embedded NUL ends the
// text.
TEST(AddWrapped, CutsLinesAtTheDisplayWidth) {
    struct Case { std::string text; int width; std::vector<std::string> lines; };
    const std::string a50(50, 'a');
    const std::string d100 = [] { std::string s; for (int i = 0; i < 100; ++i) s += char('0' + i % 10); return s; }();
    const Case cases[] = {
        {a50, 44, {std::string(45, 'a'), " " + std::string(5, 'a')}},
        {d100, 44, {d100.substr(0, 45), " " + d100.substr(45, 43), " " + d100.substr(88)}},
        {"短", 44, {"短"}},
        {"", 44, {}},
        {std::string("ab\0cd", 5), 44, {"ab"}},
        {"一二三四五六", 4, {"一二三", " 四", " 五六"}},
    };
    for (const auto& k : cases) {
        ui::ListBox list;
        AddWrapped(list, k.text, k.width);
        EXPECT_EQ(list.items, k.lines) << k.text;
    }
}

}  // namespace
}  // namespace zorvan::testing
