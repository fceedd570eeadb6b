// What the table asks of chat: the per-position chat memory and the chat-history window.
#pragma once
#include "ui/controls.h"

namespace zorvan {
struct Client;
struct TalkForm;
// Forgets what chat keeps about a position: a reply prefix addressed to it.
void ClearChatMemory(Client& c, int position);
// The chat history window Talk ("聊天"), built on first use.
TalkForm& ChatHistoryWindow(Client& c);
ui::ListBox& ChatHistoryList(Client& c);  // Talk.Text1
void ScrollChatHistoryToEnd(Client& c);
void ClearChatHistory(Client& c);
void HideChatHistory(Client& c);                // hides the chat-history window (Talk)
void ClearChatHistory(Client& c);               // empties the chat-history list of Talk
bool ChatHistoryVisible(const Client& c);
// Shows Talk topmost at ChatHistoryPlace (table/buttons.h).
void ShowChatHistory(Client& c);
// A key in Text1: Alt followed directly by C hides the window.
void TalkKeyDown(Client& c, int keyCode, int shift);
}  // namespace zorvan
