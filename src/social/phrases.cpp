/*
 * Builds and drives the quick-phrase window huifu, whose two lists are filled from the phrase file
 * the first time the window is needed. The two phrase buttons open it, and a double-click sends a
 * row. PhraseWindow builds the form once and registers it in c.forms; later calls return the same
 * form. SendPhrase writes the list and row number into a chat packet, while LookUpPhrase and
 * VoiceClipPath turn such numbers back into text and a clip name. The window is placed where the
 * chat history goes, and opening it hides the chat history.
 */
#include "social/phrases.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "core/client.h"
#include "view/view.h"
#include "core/packets.h"
#include "media/images.h"
#include "media/sound.h"
#include "records/ini.h"
#include "shell/shell.h"
#include "protocol/table.h"
#include "social/chat.h"
#include "social/memory.h"
#include "state/seats.h"

namespace zorvan {
namespace {

constexpr int kTw = ui::kTwipsPerPixel;
// Upper bound on the rows read into each list from the phrase file.
constexpr int kMaxNum = 200;

// "num" of a section: a decimal number, rounded and kept within 1..200; 0 when it is no number.
int PhraseCount(const std::map<std::string, std::string>& keys) {
    // Worked cases: "7.6" rounds to 8, "250" is cut to 200, and "0" and "-3" become 1. "5x" (not
    // every character used), "inf" (not finite) and "abc" (stod throws) give 0.
    auto it = keys.find("num");
    if (it == keys.end() || it->second.empty()) return 0;
    try {
        std::size_t used = 0;
        double v = std::stod(it->second, &used);
        if (used != it->second.size() || !std::isfinite(v)) return 0;
        return static_cast<int>(std::clamp(std::llround(v), 1LL, static_cast<long long>(kMaxNum)));
    } catch (...) {
        return 0;
    }
}

std::map<std::string, std::string> Section(const classIniFile& ini, const char* name) {
    std::map<std::string, std::string> keys;
    for (auto& [k, v] : ini.GetIniSection(name)) {
        std::string lower = k;
        // Keys are lowered so that "NUM" and "num" both match; when two keys differ only in case,
        // emplace keeps the first one met.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        keys.emplace(lower, v);
    }
    return keys;
}

void LoadLists(Client& c, HuifuForm& h) {
    classIniFile ini;
    ini.INIFileName = c.os.system.programDir() + "/" + kPhraseFile;
    auto chat = Section(ini, "chat");
    auto chat1 = Section(ini, "chat1");
    int n1 = PhraseCount(chat), n2 = PhraseCount(chat1);
    // A missing key still takes its row, so that row numbers stay the senders' phrase numbers.
    for (int k = 1; k <= n1; ++k) h.List1.AddItem(chat[std::to_string(k)]);
    for (int k = 11; k <= n2; ++k) h.List2.AddItem(chat1[std::to_string(k)]);
}

void BuildHuifu(Client& c) {
    auto& h = *c.chat.huifu;
    h.Caption.clear();
    h.picture = ui::Picture::Named("huifu");
    h.Width = 320 * kTw;
    h.Height = 240 * kTw;
    for (auto* list : {&h.List1, &h.List2}) {
        h.add(*list, list == &h.List1 ? "List1" : "List2");
        list->Move(12 * kTw, 40 * kTw, 296 * kTw, 190 * kTw);
        list->FontSize = 14.25;
        list->BackColor = {250, 245, 230};
        // Both lists share one position and size, stacked on each other, and OpenPhraseWindow
        // shows one at a time. n is captured by value, so each list's handler sends its own list
        // number.
        const int n = list == &h.List1 ? 1 : 2;
        list->events.DblClick = [&c, n](ui::Control&) { RunGuarded(c, [&] { SendPhrase(c, n); }); };
    }
    h.List2.ToolTipText = "双击后发送你想说的话";
    AddCloseLabel(h, h.Label1, [&c] { HidePhraseWindow(c); });
    Draggable(h);
    h.Hide();
    MakeTranslucent(c, h);
    LoadLists(c, h);
    // Both lists start visible here; OpenPhraseWindow hides the one not asked for before the
    // window is shown.
    h.List1.Visible = h.List2.Visible = true;
    h.List1.ZOrder(0);
    h.List2.ZOrder(0);
}

}  // namespace

HuifuForm& PhraseWindow(Client& c) {
    if (!c.chat.huifuLoaded) {
        c.chat.huifuLoaded = true;
        BuildHuifu(c);
        c.forms.push_back(c.chat.huifu.get());
    }
    return *c.chat.huifu;
}

void HidePhraseWindow(Client& c) {
    if (c.chat.huifuLoaded) c.chat.huifu->Hide();
}

bool PhraseWindowVisible(const Client& c) { return c.chat.huifuLoaded && c.chat.huifu->Visible; }

void OpenPhraseWindow(Client& c, int list) {
    // Any list number other than 1 or 2 is ignored.
    if (list != 1 && list != 2) return;
    // The chat history is moved to the same place as this window, so it is hidden before this
    // window opens.
    if (ChatHistoryVisible(c)) HideChatHistory(c);
    auto& h = PhraseWindow(c);
    ui::ListBox& wanted = list == 1 ? h.List1 : h.List2;
    ui::ListBox& other = list == 1 ? h.List2 : h.List1;
    if (h.Visible) {
        if (wanted.Visible) {
            h.Hide();
        } else {
            other.Visible = false;
            wanted.Visible = true;
        }
        return;
    }
    h.Topmost = true;
    // The same place as the chat history: over the table's lower middle.
    auto place = ChatHistoryPlace(c);
    h.Move(place.left, place.top);
    other.Visible = false;
    wanted.Visible = true;
    h.Show();
    h.raiseRequested = true;
    ++h.revision;
}

void SendPhrase(Client& c, int list) {
    auto& h = PhraseWindow(c);
    ui::ListBox& box = list == 1 ? h.List1 : h.List2;
    Packet p = ChatPacket(c);
    // An empty list or no selection (ListIndex -1) returns before anything is sent, and the packet
    // built above is dropped.
    if (box.ListCount() == 0 || box.ListIndex < 0 || box.ListIndex >= box.ListCount()) return;
    Put8(p, ChatFields::kPhraseList, static_cast<std::uint8_t>(list));
    // Rows go out counted from 1: the third row, ListIndex 2, is sent as 3.
    Put8(p, ChatFields::kPhrase, static_cast<std::uint8_t>(box.ListIndex + 1));
    const std::string phrase = box.items[static_cast<std::size_t>(box.ListIndex)];
    const std::string prefix = ReplyPrefix(c);
    // A reply prefix in the chat box addresses the phrase; the box's own text is not sent.
    const bool addressed = !prefix.empty() && c.main.Chat.Text->compare(0, prefix.size(), prefix) == 0;
    std::string message = ComposeChatMessage(c, p, addressed ? prefix + phrase : phrase);
    // The chat box is emptied whether or not its text started with the prefix.
    c.main.Chat.Text.clear();
    c.main.Chat.SelStart = 0;
    c.net.g_ChatText = message;
    SendPacket(c, p);
    HidePhraseWindow(c);
}

bool LookUpPhrase(Client& c, int list, int number, std::string& phrase) {
    auto& h = PhraseWindow(c);
    const ui::ListBox& box = list == 1 ? h.List1 : h.List2;
    // A list number other than 1 or 2 fails here; box then refers to List2 but is not read.
    if (list != 1 && list != 2) return false;
    if (number < 1 || number > box.ListCount()) return false;
    // Numbers count from 1, so number 3 reads items[2].
    phrase = box.items[static_cast<std::size_t>(number - 1)];
    return true;
}

std::string VoiceClipPath(const std::string& voiceCode, std::uint8_t sex, int list, int number) {
    long voice = 0;
    try {
        // stol reads leading digits, so "37x" gives 37 and the voice digit 3; text with no leading
        // number throws, and the digit becomes 0.
        voice = std::stol(voiceCode);
    } catch (...) {
        voice = 0;
    }
    return VoiceClipName(static_cast<int>(voice / 10), sex, list == 1 ? 1 : 2, number);
}

void InstallPhraseButtons(Client& c) {
    auto& f = c.main;
    // Clicks go through RunGuarded; the hover handlers only swap pictures and are called directly.
    f.imgword1.events.Click = [&c](ui::Control&) { RunGuarded(c, [&] { OpenPhraseWindow(c, 1); }); };
    f.imgword2.events.Click = [&c](ui::Control&) { RunGuarded(c, [&] { OpenPhraseWindow(c, 2); }); };
    f.imgword1.events.MouseMove = [&c](ui::Control&, const ui::MouseEvent&) { LoadGifResource(c, 518, "GIF", c.main.imgword1); };
    f.imgword2.events.MouseMove = [&c](ui::Control&, const ui::MouseEvent&) { LoadGifResource(c, 519, "GIF", c.main.imgword2); };
    f.imgLocation.events.MouseMove = [&c](ui::Control&, const ui::MouseEvent&) {
        LoadGifResource(c, 516, "GIF", c.main.imgword1);
        LoadGifResource(c, 517, "GIF", c.main.imgword2);
    };
}

}  // namespace zorvan
