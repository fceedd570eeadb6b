// Chat lines (command 19): typing and sending with the pace of TimerChat, the reply prefix of an
// avatar click, receiving (ShowChat) with the word filter, the history and the two-line ticker.
#pragma once
#include <string>
#include <vector>

#include "protocol/commands.h"
#include "ui/controls.h"

namespace zorvan {
struct Client;

// ShowChat: a received chat packet (not a plug-in message) into the history, the ticker and, for a
// quick phrase, the sender's bubble and voice clip.
void HandleChat(Client& c, const Packet& p);
void AllowChat(Client& c);  // the chat throttle lets the next line through

// The reply prefix an avatar click put into Chat ("你对" + name + "说 ："), empty when none is set.
std::string ReplyPrefix(const Client& c);
// The line a typed chat text becomes: own name + "说道： " + text; a text that starts with the reply
// prefix goes to the addressee instead (byte 11 of the packet = the addressee's seat; the message is
// the text after the prefix). Forgets the reply prefix.
std::string ComposeChatMessage(Client& c, Packet& p, const std::string& text);
// Enter in Chat: the spectator rule, the pace of TimerChat, then the same as the send button.
void SendChatWithEnter(Client& c);
// The chat box's events: every key clears a history of more than 100 lines; Enter sends; backspace
// into the reply prefix removes the prefix.
void ChatKeyDown(Client& c, int keyCode, int shift);
void ChatKeyPress(Client& c, int& keyAscii);
void ChatChange(Client& c);
// Click on Tou(position), 1..3: Chat starts with the reply prefix to that player.
void ClickAvatar(Client& c, int position);
// Wires the chat box, the avatars and the phrase buttons (called when the table's controls exist).
void InstallChatEvents(Client& c);

// The filter: removes every entry of the word list (in its order) until a pass changes nothing.
std::string FiltChat(Client& c, const std::string& text);
std::string FiltChat(const std::vector<std::string>& words, std::string text);
// The built-in word list, used when the list beside the program is missing or unreadable.
const std::vector<std::string>& BuiltInFilterWords();
// Reads a word list (UTF-8, one entry a line, '#' starts a comment line); false when unreadable.
bool ReadFilterWords(const std::string& path, std::vector<std::string>& words);
// The list's file name in the program folder.
inline constexpr const char* kFilterFile = "chatfilter.txt";

// Adds a text to a list box cut into lines of the given display width (a character that takes one
// GBK byte counts 1, any other 2); lines after the first start with a space.
void AddWrapped(ui::ListBox& list, const std::string& text, int width);
// The two-line ticker Sysmsg(0), Sysmsg(1): the line's first 45 characters go below the last one.
void ShowTickerLine(Client& c, const std::string& line);
// A line without sender (system chat line, plug-in text): history, scrolled, and ticker.
void AddSystemChatLine(Client& c, const std::string& text);

}  // namespace zorvan
