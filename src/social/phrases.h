// Quick phrases: the phrase window huifu with its two lists from chat.ini, the phrase buttons
// imgword1 / imgword2, sending a phrase, and the receiver's lookup and voice clip name.
#pragma once
#include <cstdint>
#include <string>

namespace zorvan {
struct Client;
struct HuifuForm;

inline constexpr const char* kPhraseFile = "chat.ini";

// The phrase window, loaded on first use (lists filled from the phrase file when it exists).
HuifuForm& PhraseWindow(Client& c);
void HidePhraseWindow(Client& c);  // hides the quick-phrase window
bool PhraseWindowVisible(const Client& c);
// A click on imgword1 (list 1) or imgword2 (list 2): opens the window with that list, switches to
// it, or hides the window when that list is already shown.
void OpenPhraseWindow(Client& c, int list);
// Double-click in List1 / List2: sends the selected phrase (byte 9 = list, byte 15 = row + 1).
void SendPhrase(Client& c, int list);
// The phrase `number` (counted from 1) of list 1 or 2 of the own phrase window; false when the list
// has no such row.
bool LookUpPhrase(Client& c, int list, int number, std::string& phrase);
// The clip of a phrase, relative to the program folder: "\..\common\pk\v" + voice digit + "0" +
// sex + "01"/"02" + the phrase number in two digits + ".mp3".
std::string VoiceClipPath(const std::string& voiceCode, std::uint8_t sex, int list, int number);
// Wires imgword1 / imgword2 (click and hover pictures 518 / 519) and imgLocation (back to 516 / 517).
void InstallPhraseButtons(Client& c);
}  // namespace zorvan
