/*
 * Handles the chat box and received chat packets. Typed text passes through ChatKeyDown,
 * ChatKeyPress and ChatChange. On Enter the spectator rule and the g_ChatAllowed throttle are
 * checked, then ComposeChatMessage turns the text into the line and the addressee byte. An avatar
 * click stores a reply prefix, seat and position in c.chat; the compose and backspace paths read
 * them, and ForgetReplyPrefix clears them. HandleChat turns a packet into a filtered, wrapped
 * history entry and a ticker line, plus a bubble and voice for quick phrases.
 */
#include "social/chat.h"

#include <fstream>

#include "core/client.h"
#include "platform/paths.h"
#include "core/packets.h"
#include "media/effects.h"
#include "media/sound.h"
#include "protocol/table.h"
#include "social/bubbles.h"
#include "social/memory.h"
#include "social/phrases.h"
#include "state/seats.h"
#include "text/gbk.h"

namespace zorvan {
namespace {

constexpr int kEnter = 13, kBackspace = 8;
constexpr int kHistoryWidth = 44;
constexpr std::size_t kTickerChars = 45;
constexpr std::size_t kHistoryLimit = 100;
constexpr const char* kTooFast = "（发送消息太快！）";

bool StartsWith(const std::string& s, const std::string& prefix) {
    // An empty prefix never matches, so with no reply prefix set every text takes the broadcast
    // path.
    return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

std::string Trim(const std::string& s) {
    // Only spaces are trimmed, not tabs or other white space.
    auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Everything after the first n characters.
std::string AfterChars(const std::string& s, std::size_t n) {
    // The count is in code points, matching the CharCount lengths passed in.
    auto cps = text::Utf8ToCodePoints(s);
    if (n >= cps.size()) return {};
    return text::CodePointsToUtf8(std::u32string_view(cps).substr(n));
}

void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    std::string out;
    std::size_t at = 0;
    // Matches are taken left to right without overlap, and inserted text is not searched again.
    for (std::size_t hit; (hit = s.find(what, at)) != std::string::npos; at = hit + what.size())
        out.append(s, at, hit - at).append(with);
    out.append(s, at, std::string::npos);
    s = std::move(out);
}

void ForgetReplyPrefix(Client& c) {
    c.chat.g_ReplyPrefix.clear();
    c.chat.g_ReplySeat = 0;
    // -1 marks no position, because 0 is the player's own.
    c.chat.g_ReplyPosition = -1;
    c.chat.g_BackspacePending = false;
}

// Replaces each occurrence of the own name by "你" (a received line the player sent or is named in).
void OwnNameToYou(const Client& c, std::string& line) { ReplaceAll(line, PositionName(c, 0), "你"); }

}  // namespace

void AllowChat(Client& c) { c.chat.g_ChatAllowed = true; }

std::string ReplyPrefix(const Client& c) { return c.chat.g_ReplyPrefix; }

Packet ChatPacket(const Client& c) {
    Packet p = MakePacket(cmd::Chat);
    Put8(p, kSeatByte, static_cast<std::uint8_t>(OwnSeatBit(c)));
    return p;
}

std::string ComposeChatMessage(Client& c, Packet& p, const std::string& text) {
    const std::string own = PositionName(c, 0);
    // The prefix and seat are copied before ForgetReplyPrefix clears them, so every call leaves no
    // reply prefix behind.
    const std::string prefix = c.chat.g_ReplyPrefix;
    const int seat = c.chat.g_ReplySeat;
    ForgetReplyPrefix(c);
    if (StartsWith(text, prefix)) {
        // Example: prefix "你对B说 ：" (6 characters) and text "你对B说 ：hi" give "hi", with B's seat in
        // the addressee byte.
        std::string message = AfterChars(text, text::CharCount(prefix));
        Put8(p, ChatFields::kAddressee, static_cast<std::uint8_t>(seat));
        // Without a known seat the line names both players itself and goes to everybody.
        if (seat == 0) message = own + AfterChars(prefix, 1) + message;
        return message;
    }
    // A text whose prefix was edited away goes to everybody as an ordinary line.
    return own + "说道： " + text;
}

void SendChatWithEnter(Client& c) {
    auto& chat = c.main.Chat;
    if (c.login.g_Spectator) return;
    if (!c.chat.g_ChatAllowed) {
        // While throttled, a non-empty text is discarded and a notice is added to the history; an
        // empty box stays silent.
        if (!chat.Text.empty()) {
            auto& history = ChatHistoryList(c);
            history.AddItem(kTooFast);
            chat.Text.clear();
            chat.SelStart = 0;
            ScrollChatHistoryToEnd(c);
        }
        return;
    }
    // The throttle closes and TimerChat starts before the text is checked, so an empty Enter or a
    // bare prefix also waits for AllowChat.
    c.chat.g_ChatAllowed = false;
    if (c.main.TimerChat) c.main.TimerChat->setEnabled(true);
    Packet p = ChatPacket(c);
    std::string text = chat.Text;
    // A text that is only the reply prefix, apart from spaces at its ends, sends nothing and keeps
    // the prefix.
    if (text.empty() || (!c.chat.g_ReplyPrefix.empty() && Trim(text) == c.chat.g_ReplyPrefix)) return;
    c.net.g_ChatText = ComposeChatMessage(c, p, text);
    chat.Text.clear();
    chat.SelStart = 0;
    SendPacket(c, p);
}

void ChatKeyDown(Client& c, int keyCode, int /*shift*/) {
    auto& history = ChatHistoryList(c);
    // Any key clears the whole history once it holds more than 100 items.
    if (history.items.size() > kHistoryLimit) history.Clear();
    // KeyDown runs before the text changes. With the caret inside or right after the prefix, the
    // text is saved for ChatChange.
    if (keyCode == kBackspace && !c.chat.g_ReplyPrefix.empty() &&
        c.main.Chat.SelStart <= static_cast<int>(text::CharCount(c.chat.g_ReplyPrefix))) {
        c.chat.g_BackspacePending = true;
        c.chat.g_TextBeforeKey = c.main.Chat.Text;
    }
}

void ChatKeyPress(Client& c, int& keyAscii) {
    if (keyAscii != kEnter) return;
    keyAscii = 0;
    SendChatWithEnter(c);
}

void ChatChange(Client& c) {
    if (!c.chat.g_BackspacePending) return;
    c.chat.g_BackspacePending = false;
    auto& chat = c.main.Chat;
    std::string before = c.chat.g_TextBeforeKey;
    // The backspace's own deletion is discarded and the whole prefix is removed. Example: "你对B说
    // ：hi" with the caret at 6 becomes "hi" with the caret at 2.
    std::string kept = StartsWith(before, c.chat.g_ReplyPrefix)
                           ? AfterChars(before, text::CharCount(c.chat.g_ReplyPrefix))
                           : before;
    ForgetReplyPrefix(c);
    chat.Text = kept;
    chat.SelStart = static_cast<int>(text::CharCount(kept));
    ++c.main.revision;
}

void ClickAvatar(Client& c, int position) {
    // Only positions 1..3 can be addressed, and only while connected and with a known name.
    if (position < 1 || position > 3) return;
    if (c.os.socket.state() != platform::Socket::kConnected) return;
    const std::string name = PositionName(c, position);
    if (name.empty()) return;
    auto& chat = c.main.Chat;
    std::string kept = chat.Text;
    // An older prefix is stripped first, so clicking avatars in turn never stacks prefixes.
    if (StartsWith(kept, c.chat.g_ReplyPrefix)) kept = AfterChars(kept, text::CharCount(c.chat.g_ReplyPrefix));
    c.chat.g_ReplyPrefix = "你对" + name + "说 ：";
    c.chat.g_ReplySeat = c.seats.player[static_cast<std::size_t>(position)].seat;
    c.chat.g_ReplyPosition = position;
    c.chat.g_BackspacePending = false;
    chat.Text = c.chat.g_ReplyPrefix + kept;
    chat.SelStart = static_cast<int>(text::CharCount(chat.Text.get()));
    chat.SetFocus();
}

void InstallChatEvents(Client& c) {
    auto& f = c.main;
    f.Chat.events.KeyDown = [&c](ui::Control&, int key, int shift) { RunGuarded(c, [&] { ChatKeyDown(c, key, shift); }); };
    f.Chat.events.KeyPress = [&c](ui::Control&, int& ascii) { RunGuarded(c, [&] { ChatKeyPress(c, ascii); }); };
    f.Chat.events.Change = [&c](ui::Control&) { RunGuarded(c, [&] { ChatChange(c); }); };
    f.Chat.events.GotFocus = [&c](ui::Control&) { c.chat.g_ChatFocused = true; };
    f.Chat.events.LostFocus = [&c](ui::Control&) { c.chat.g_ChatFocused = false; };
    // Lbchat is added only when missing, so a second call reuses it.
    if (!f.find("Lbchat")) f.add(f.Lbchat, "Lbchat", &f.Pic1);
    // Left of the chat box, on the bottom bar.
    f.Lbchat.Caption = "聊天";
    f.Lbchat.ForeColor = {255, 232, 150};
    f.Lbchat.BackTransparent = true;
    // Between the name plate and the chat box, on the bar.
    f.Lbchat.Move(366 * c.layout.g_ScaleX, 734 * c.layout.g_ScaleY, 30 * c.layout.g_ScaleX, 18 * c.layout.g_ScaleY);
    f.Lbchat.FontSize = c.layout.g_ScaleX < 1 ? 7 : 9;
    f.Lbchat.Visible = true;
    f.Lbchat.events.Click = [&c](ui::Control&) {
        RunGuarded(c, [&] {
            if (ChatHistoryVisible(c)) HideChatHistory(c);
            else ShowChatHistory(c);
        });
    };
    InstallPhraseButtons(c);
}

const std::vector<std::string>& BuiltInFilterWords() {
    static const std::vector<std::string> kWords = {"法轮功", "他妈的", "她妈的", "它妈的", "婊子养的", "婊子",
                                                    "淫",     "色情",   "黄色",   "shit",   "fuck"};
    return kWords;
}

bool ReadFilterWords(const std::string& path, std::vector<std::string>& words) {
    std::ifstream in(platform::FsPath(path), std::ios::binary);
    if (!in) return false;
    std::vector<std::string> out;
    std::string line;
    bool firstLine = true;
    while (std::getline(in, line)) {
        // The UTF-8 byte order mark is dropped only from the first line, and the CR of CRLF
        // endings below.
        if (firstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        firstLine = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // A line that is not UTF-8 would never match a received line: the list is unreadable.
        if (text::CodePointsToUtf8(text::Utf8ToCodePoints(line)) != line) return false;
        out.push_back(line);
    }
    // A file holding only comments succeeds with an empty list, which then filters nothing.
    if (in.bad()) return false;
    words = std::move(out);
    return true;
}

std::string FiltChat(const std::vector<std::string>& words, std::string text) {
    // Example: words {"ab"} and text "aabb" give "ab" after pass 1, "" after pass 2, and no change
    // in pass 3. Each change shortens the text, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& w : words) {
            if (w.empty() || text.find(w) == std::string::npos) continue;
            ReplaceAll(text, w, "");
            changed = true;
        }
    }
    return text;
}

std::string FiltChat(Client& c, const std::string& text) {
    auto& st = c.chat;
    if (!st.filterLoaded) {
        // The flag is set before reading, so a failed read falls back to the built-in list once
        // and is not retried.
        st.filterLoaded = true;
        if (!ReadFilterWords(c.os.system.programDir() + "/" + kFilterFile, st.filterWords))
            st.filterWords = BuiltInFilterWords();
    }
    return FiltChat(st.filterWords, text);
}

void AddWrapped(ui::ListBox& list, const std::string& textIn, int width) {
    auto cps = text::Utf8ToCodePoints(textIn);
    // Text after the first NUL character is dropped.
    if (auto zero = cps.find(U'\0'); zero != std::u32string::npos) cps.resize(zero);
    const std::size_t n = cps.size();
    auto piece = [&](std::size_t from, std::size_t to) {  // characters [from, to), 0-based
        return from < to ? text::CodePointsToUtf8(std::u32string_view(cps).substr(from, to - from)) : std::string();
    };
    std::size_t start = 0;  // 0-based start of the current line
    bool first = true;
    int w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // w is the width of the characters before i. The first line also takes character i; later
        // lines start with a space and stop before i unless i is the last character. Example:
        // width 4 and "abcdef" give "abcde" and " f".
        if (w >= width || i + 1 == n) {
            if (first) {
                list.AddItem(piece(start, i + 1));
                start = i + 1;  // character i went out with the first line
                first = false;
            } else {
                std::string line = " " + piece(start, i);
                if (i + 1 == n) line += piece(i, i + 1);
                list.AddItem(line);
                start = i;
            }
            w = 0;
        }
        char32_t one[1] = {cps[i]};
        w += static_cast<int>(text::DisplayWidth(text::CodePointsToUtf8(std::u32string_view(one, 1))));
    }
}

void ShowTickerLine(Client& c, const std::string& lineIn) {
    auto& s = c.main.Sysmsg;
    std::string line = text::LeftChars(lineIn, kTickerChars);
    auto put = [](ui::ListBox& box, const std::string& t) {
        box.Clear();
        box.AddItem(t);
    };
    // When both lines are set, the lower one moves up and the new line goes below. With only the
    // top set, the new line goes below it; an empty ticker starts at the top.
    if (s[1].ListCount() > 0) {
        std::string moved = s[1].items.front();
        put(s[0], moved);
        put(s[1], line);
    } else if (s[0].ListCount() > 0) {
        put(s[1], line);
    } else {
        put(s[0], line);
    }
}

void AddSystemChatLine(Client& c, const std::string& text) {
    // System lines are not passed through FiltChat.
    AddWrapped(ChatHistoryList(c), text, kHistoryWidth);
    ScrollChatHistoryToEnd(c);
    ShowTickerLine(c, text);
}

void HandleChat(Client& c, const Packet& p) {
    const std::string text = text::ReadCodePage(p, ChatFields::kText, ChatFields::kTextMax);
    // Only the low four bits name the sender; 0 means a system line, which skips names, filtering
    // and blinking.
    const int senderBit = U8(p, ChatFields::kSender) & 15;
    const int list = U8(p, ChatFields::kPhraseList), number = U8(p, ChatFields::kPhrase);
    const int addressee = U8(p, ChatFields::kAddressee);
    if (senderBit == 0) {
        AddSystemChatLine(c, text);
        return;
    }
    const int pos = ScreenPosition(c, senderBit);
    if (list == 1 || list == 2) {
        std::string phrase;
        if (LookUpPhrase(c, list, number, phrase) && c.main.windowState != ui::WindowState::Minimised) {
            MakeSpeakBox(c, pos);
            // FadeTick traces these numbers: peak 210, 8 up and 4 down a tick, held until the
            // counter passes 2210.
            showMe(c, pos, phrase, 210, 8, 4, 2000);
            c.main.Chat.SetFocus();
            if (PromptOn(c)) {
                const auto& u = c.seats.info[static_cast<std::size_t>(pos)];
                PlayVoice(c, VoiceClipPath(u.voiceCode, u.sex, list, number), pos, 0);
            }
        }
    }
    std::string line;
    if (addressee != 0) {
        const int target = ScreenPosition(c, addressee & 15);
        line = PositionName(c, pos) + "对" + PositionName(c, target) + "说道： " + text;
        // Own name becomes 你 only in lines sent by or to the player; an empty own name leaves the
        // line as is.
        if (pos == 0 || target == 0) OwnNameToYou(c, line);
    } else {
        line = text;
        if (pos == 0) OwnNameToYou(c, line);
    }
    // Filtering runs after the names are added, so it also applies to them.
    line = FiltChat(c, line);
    AddWrapped(ChatHistoryList(c), line, kHistoryWidth);
    ScrollChatHistoryToEnd(c);
    ShowTickerLine(c, line);
    if (pos != 0) {
        // Only lines from other players start the blink, with 8 counts.
        c.pump.g_Blink = true;
        c.pump.g_BlinkCount = 8;
    }
}

}  // namespace zorvan
