// State of chat, quick phrases and speech bubbles, and their windows: the chat history Talk, the
// phrase window huifu and the four bubble windows frmSpeakBox.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "ui/controls.h"

namespace zorvan {

// The chat history ("聊天").
struct TalkForm : ui::Form {
    TalkForm() : ui::Form("Talk") {}
    ui::ListBox Text1;  // the history, one wrapped line an item
    ui::Label Label1;   // closes the window
};

// The quick phrases: two lists at the same place, one visible at a time.
struct HuifuForm : ui::Form {
    HuifuForm() : ui::Form("huifu") {}
    ui::ListBox List1, List2;
    ui::Label Label1;  // closes the window
};

// One speech bubble: a shaped, topmost window that fades in, holds and fades out.
struct SpeakBoxForm : ui::Form {
    SpeakBoxForm() : ui::Form("frmSpeakBox") {}
    ui::PictureBox picSplash;                 // work area (the picture while the shape is taken)
    ui::Label labPhrase;                      // the phrase
    ui::ControlArray<ui::Image> imgSpeakBox;  // the four bubble shapes, one per screen position
    std::unique_ptr<platform::Timer> tmrFadeIn;
    std::string Tag;                          // "speak" + position
    // Fade: the opacity counter rises by fadeIn a tick up to peak, then holds while it stays within
    // peak + displayTime, then peak falls by fadeOut a tick.
    int counter = 0, peak = 0, fadeIn = 0, fadeOut = 0, displayTime = 0;
};

struct ChatState {
    // Enter may send (cleared by each send with Enter, set again by TimerChat).
    bool g_ChatAllowed = true;
    // The reply prefix an avatar click put into Chat ("你对" + name + "说 ："), the addressee's seat
    // bit and screen position; empty prefix: none.
    std::string g_ReplyPrefix;
    int g_ReplySeat = 0;
    int g_ReplyPosition = -1;
    // Backspace with a prefix set and the caret inside it: the text before the key, applied at the
    // change that follows.
    bool g_BackspacePending = false;
    std::string g_TextBeforeKey;
    // Chat has the keyboard focus.
    bool g_ChatFocused = false;
    // Alt was the last key pressed in the history list (Alt then C hides the window).
    bool g_TalkAltDown = false;

    // The filter's word list, read once from the program folder.
    bool filterLoaded = false;
    std::vector<std::string> filterWords;

    std::unique_ptr<TalkForm> Talk = std::make_unique<TalkForm>();
    bool talkBuilt = false;
    std::unique_ptr<HuifuForm> huifu = std::make_unique<HuifuForm>();
    bool huifuLoaded = false;
    // The bubble window of each screen position, created the first time that position speaks.
    std::array<std::unique_ptr<SpeakBoxForm>, 4> speak;
};

}  // namespace zorvan
