/*
 * Keeps the chat state tied to a table position and the chat-history window Talk.
 * ChatHistoryWindow builds the window once, sets talkBuilt and registers the form in c.forms. The
 * hide, clear and visibility helpers check talkBuilt first, so they never build the window. The
 * list, scroll and show helpers build it on demand. Keys typed into Text1 go to TalkKeyDown, which
 * remembers whether the previous key was Alt.
 */
#include "social/memory.h"

#include "core/client.h"
#include "view/view.h"
#include "shell/shell.h"

namespace zorvan {
namespace {

constexpr int kTw = ui::kTwipsPerPixel;
constexpr int kAlt = 18, kKeyC = 67, kAltMask = 4;

void BuildTalk(Client& c) {
    auto& t = *c.chat.Talk;
    t.Caption = "聊天";
    t.picture = ui::Picture::Named("Talk");
    t.Width = 320 * kTw;
    t.Height = 220 * kTw;
    t.add(t.Text1, "Text1");
    t.Text1.Move(12 * kTw, 40 * kTw, 296 * kTw, 170 * kTw);
    t.Text1.BackColor = {250, 245, 230};
    t.Text1.FontSize = 9;
    t.Text1.events.KeyDown = [&c](ui::Control&, int key, int shift) { RunGuarded(c, [&] { TalkKeyDown(c, key, shift); }); };
    AddCloseLabel(t, t.Label1, [&c] { HideChatHistory(c); });
    Draggable(t);
    MakeTranslucent(c, t);
}

}  // namespace

void ClearChatMemory(Client& c, int position) {
    // Only the position the pending reply is addressed to clears it; positions below 1 and every
    // other position leave the memory as it is.
    if (position < 1 || position != c.chat.g_ReplyPosition) return;
    c.chat.g_ReplyPrefix.clear();
    c.chat.g_ReplySeat = 0;
    c.chat.g_ReplyPosition = -1;
    c.chat.g_BackspacePending = false;
}

TalkForm& ChatHistoryWindow(Client& c) {
    if (!c.chat.talkBuilt) {
        c.chat.talkBuilt = true;
        BuildTalk(c);
        c.forms.push_back(c.chat.Talk.get());
    }
    return *c.chat.Talk;
}

ui::ListBox& ChatHistoryList(Client& c) { return ChatHistoryWindow(c).Text1; }

void ScrollChatHistoryToEnd(Client& c) {
    auto& list = ChatHistoryList(c);
    // Five items give TopIndex 4; an empty list gives 0 rather than -1.
    list.TopIndex = list.ListCount() > 0 ? list.ListCount() - 1 : 0;
}

void ClearChatHistory(Client& c) {
    if (c.chat.talkBuilt) c.chat.Talk->Text1.Clear();
}

void HideChatHistory(Client& c) {
    if (c.chat.talkBuilt) c.chat.Talk->Hide();
}

bool ChatHistoryVisible(const Client& c) { return c.chat.talkBuilt && c.chat.Talk->Visible; }

void ShowChatHistory(Client& c) {
    auto& t = ChatHistoryWindow(c);
    t.Topmost = true;
    auto place = ChatHistoryPlace(c);
    t.Move(place.left, place.top);
    t.Show();
    t.raiseRequested = true;
    ++t.revision;
}

void TalkKeyDown(Client& c, int keyCode, int shift) {
    bool altBefore = c.chat.g_TalkAltDown;
    // Any key other than Alt clears the flag, so Alt, X, C does not hide the window unless the
    // shift mask itself carries Alt.
    c.chat.g_TalkAltDown = keyCode == kAlt;
    if (keyCode == kKeyC && (altBefore || (shift & kAltMask))) HideChatHistory(c);
}

}  // namespace zorvan
