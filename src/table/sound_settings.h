// The sound settings window VosSet ("音效设置"): the four sound switches and the table background,
// opened from the main buttons.
#pragma once

namespace zorvan {
struct Client;

// The sound settings window VosSet.
bool SoundSettingsVisible(const Client& c);
void ShowSoundSettings(Client& c);  // loads VosSet when needed, places it at SoundSettingsPlace
void HideSoundSettings(Client& c);
void ClickSoundOption(Client& c, int option);  // Command2(option)
void ConfirmSoundSettings(Client& c);           // Command1(0)
void CancelSoundSettings(Client& c);            // Command1(1): options changed an odd number of times flip back

}  // namespace zorvan
