// Speech bubbles: one shaped, topmost window ("speakbox") per screen position that shows a quick
// phrase, fading in, holding and fading out on tmrFadeIn.
#pragma once
#include <string>

namespace zorvan {
struct Client;
struct SpeakBoxForm;

inline constexpr int kFadeIntervalMs = 16;

// Ensures the bubble window of position p exists: created once, shaped from its picture's key
// colour, placed off screen and shown there.
void MakeSpeakBox(Client& c, int p);
// The bubble of position p, or nullptr before that position spoke.
SpeakBoxForm* SpeakBox(Client& c, int p);
// Shows a phrase in the bubble of position p (made by MakeSpeakBox): placed by its seat, opacity
// from 0 in steps of fadeIn up to peak, held until the counter passes peak + displayTime, then
// lowered by fadeOut a tick; at the end emptied and moved off screen.
void showMe(Client& c, int p, const std::string& text, int peak, int fadeIn, int fadeOut, int displayTime);
// One tmrFadeIn tick of the bubble.
void FadeTick(Client& c, SpeakBoxForm& box);
void HideSpeechBubbles(Client& c);   // hides every "speakbox" window
void ResetSpeechBubbles(Client& c);  // every "speakbox": fade-in timer off, opacity 0, hidden, topmost
void UnloadSpeechBubbles(Client& c); // closes every "speakbox" window (leaving the table)
}  // namespace zorvan
