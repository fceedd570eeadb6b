// Zorvan's own prop plug-in: a small bank of props (flowers, an egg, a drink, applause) that players
// give each other by clicking an avatar, and a treasure-box game at a round's end with the coin
// prizes the server announces. It is built with the project and staged as
// plugin/tools/libPropDll.so; it needs nothing but include/zorvan/plugin.h and the C++ standard
// library, so it is also the example to read when writing another plug-in:
//
//     g++ -std=c++17 -shared -fPIC -I include plugin/propdll/propdll.cpp -o libPropDll.so
//
// Its pictures are GIF files in plugin/tools/props/ beside the library (drawn by the project's asset
// tool). Texts are GBK, as the interface wants them.
//
// On Windows the same code is PropDll.dll, a COM server (com_server.cpp) whose object
// "PropClient.PropDll" calls these members by name.
//
// Protocol with the other clients, through the server (packets of 272 bytes, command 45):
//   bytes 8-9 (big-endian) sub-type 1 = a prop given; byte 6 the giver's seat bit (the server puts
//   the sender's seat there), byte 10 the receiver's seat bit, byte 11 the prop (1..4).
// From the server (command 46, sent before the round end when the table plays with props):
//   bytes 8-9 sub-type 1 = the box prizes of the round; bytes 16 + 4 * seat index: the coins of that
//   seat (32-bit little-endian).
#ifdef _WIN32
#include <windows.h>
#define ZV_EXPORT __declspec(dllexport)
#else
#include <dlfcn.h>
#define ZV_EXPORT __attribute__((visibility("default")))
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zorvan/plugin.h"

namespace {

constexpr const char kFlower[] = "\xCF\xCA\xBB\xA8";  // 鲜花
constexpr const char kEgg[] = "\xBC\xA6\xB5\xB0";  // 鸡蛋
constexpr const char kDrink[] = "\xD2\xFB\xC1\xCF";  // 饮料
constexpr const char kApplause[] = "\xD5\xC6\xC9\xF9";  // 掌声
constexpr const char kFlowerGift[] = "\xD2\xBB\xCA\xF8\xCF\xCA\xBB\xA8";  // 一束鲜花
constexpr const char kEggGift[] = "\xD2\xBB\xB8\xF6\xBC\xA6\xB5\xB0";  // 一个鸡蛋
constexpr const char kDrinkGift[] = "\xD2\xBB\xB1\xAD\xD2\xFB\xC1\xCF";  // 一杯饮料
constexpr const char kApplauseGift[] = "\xD2\xBB\xD5\xF3\xD5\xC6\xC9\xF9";  // 一阵掌声
constexpr const char kYou[] = "\xC4\xE3";  // 你
constexpr const char kGives[] = " \xCB\xCD\xB8\xF8 ";  //  送给 
constexpr const char kSpace[] = " ";  //  
constexpr const char kBank1[] = "\xB5\xC0\xBE\xDF\xB2\xD6\xBF\xE2\xA3\xBA" "F2 \xCF\xCA\xBB\xA8  F3 \xBC\xA6\xB5\xB0  F4 \xD2\xFB\xC1\xCF  F5 \xD5\xC6\xC9\xF9";  // 道具仓库：F2 鲜花  F3 鸡蛋  F4 饮料  F5 掌声
constexpr const char kBank2[] = "\xB0\xB4\xBC\xFC\xD1\xA1\xBA\xC3\xB5\xC0\xBE\xDF\xA3\xAC\xD4\xD9\xB5\xA5\xBB\xF7\xCD\xE6\xBC\xD2\xCD\xB7\xCF\xF1\xCB\xCD\xB3\xF6\xA3\xA8" "F6 \xC8\xA1\xCF\xFB\xA3\xA9";  // 按键选好道具，再单击玩家头像送出（F6 取消）
constexpr const char kChosen[] = "\xD2\xD1\xD1\xA1\xD4\xF1\xA3\xBA";  // 已选择：
constexpr const char kChosenTail[] = "\xA3\xAC\xB5\xA5\xBB\xF7\xCD\xE6\xBC\xD2\xCD\xB7\xCF\xF1\xCB\xCD\xB3\xF6";  // ，单击玩家头像送出
constexpr const char kCancelled[] = "\xD2\xD1\xC8\xA1\xCF\xFB\xB5\xC0\xBE\xDF";  // 已取消道具
constexpr const char kNoTarget[] = "\xC7\xEB\xB5\xA5\xBB\xF7\xC6\xE4\xCB\xFB\xCD\xE6\xBC\xD2\xB5\xC4\xCD\xB7\xCF\xF1";  // 请单击其他玩家的头像
constexpr const char kPrize[] = "\xB1\xA6\xCF\xE4\xBD\xB1\xC0\xF8 ";  // 宝箱奖励 
constexpr const char kCoins[] = " \xBD\xF0\xB1\xD2";  //  金币
constexpr const char kTitle[] = "\xB1\xA6\xCF\xE4\xBD\xB1\xC0\xF8\xA3\xBA";  // 宝箱奖励：

using Bytes = std::vector<std::uint8_t>;

struct Prop {
    const char* name;   // GBK
    const char* gift;   // GBK: what the line says is given
    const char* file;   // the picture in props/
};
constexpr Prop kProps[] = {{kFlower, kFlowerGift, "flower.gif"},
                           {kEgg, kEggGift, "egg.gif"},
                           {kDrink, kDrinkGift, "drink.gif"},
                           {kApplause, kApplauseGift, "applause.gif"}};
constexpr int kPropCount = 4;

// An item waiting for GetSendBuff, with the storage its pointers show.
struct Item {
    int32_t type = 0;
    std::string text;
    Bytes bytes, picture;
    std::vector<int32_t> ints, ints2;
};

struct Plugin {
    bool started = false;
    int layout = 1;
    int ownSeat = 0;                 // own seat bit
    int seatOf[4] = {0, 0, 0, 0};    // seat bit by position
    std::string nameOf[4];           // GBK nickname by position
    int selected = 0;                // prop 1..4, 0 none
    std::deque<Item> out;
    Item current;                    // the item GetSendBuff handed out last
    Bytes pictures[kPropCount];
    Bytes box, prize;
    // The round end.
    bool roundEnded = false;
    int polls = 0;
    bool prizesKnown = false;
    int32_t prizes[4] = {0, 0, 0, 0};  // by seat index
    std::string texts[4], titles[4];
    double coins[4] = {0, 0, 0, 0};
};

Plugin g;

// Box data, table pixels of the 1024 x 768 table.
int32_t gBoxPos[30];
const int32_t gCentre[2] = {512, 330};
const int32_t gPrizeDest[8] = {52, 42, 385, 728, 713, 46, 46, 46};
const int32_t gAnchor[2] = {512, 190};
const int16_t gCountUp[2] = {50, 20};
const int32_t gBoxSize[2] = {72, 60};
const int32_t gPrizeSize[2] = {48, 48};

// A picture of props/ beside the library.
#ifdef _WIN32
Bytes ReadPicture(const char* name) {
    HMODULE self = nullptr;
    wchar_t path[MAX_PATH * 4];
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ReadPicture), &self))
        return {};
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH * 4);
    std::wstring file(path, n < MAX_PATH * 4 ? n : 0);
    const auto slash = file.find_last_of(L"\\/");
    file = (slash == std::wstring::npos ? std::wstring(L".") : file.substr(0, slash)) + L"\\props\\";
    for (const char* c = name; *c; ++c) file += static_cast<wchar_t>(*c);
    Bytes out;
    if (std::FILE* f = _wfopen(file.c_str(), L"rb")) {
        std::uint8_t buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}
#else
Bytes ReadPicture(const char* name) {
    Dl_info info{};
    std::string dir = ".";
    if (::dladdr(reinterpret_cast<void*>(&ReadPicture), &info) && info.dli_fname) {
        const std::string path = info.dli_fname;
        const auto slash = path.rfind('/');
        if (slash != std::string::npos) dir = path.substr(0, slash);
    }
    std::ifstream in(dir + "/props/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
#endif

ZvBytes View(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(s.size())}; }
ZvBytes View(const Bytes& b) { return {b.data(), static_cast<int32_t>(b.size())}; }
ZvInts View(const std::vector<int32_t>& v) { return {v.data(), static_cast<int32_t>(v.size())}; }
std::string Str(ZvBytes b) { return b.data && b.len > 0 ? std::string(reinterpret_cast<const char*>(b.data), static_cast<std::size_t>(b.len)) : std::string(); }

int PositionOf(int seatBit) {
    for (int p = 0; p < 4; ++p)
        if (g.seatOf[p] == seatBit && seatBit != 0) return p;
    return -1;
}

int SeatIndex(int bit) {
    for (int i = 0; i < 4; ++i)
        if (bit == (1 << i)) return i;
    return -1;
}

void Text(const std::string& line) {
    Item it;
    it.type = ZV_ITEM_TEXT;
    it.text = line;
    g.out.push_back(it);
}

// The prop label over the bottom of the table, shown for `seconds`.
void Label(const std::string& text, int seconds) {
    Item it;
    it.type = ZV_ITEM_LABEL;
    it.text = text;
    it.ints = {460, 44, 282, 600};              // width, height, left, top
    it.ints2 = {500, seconds * 2, 11, 65535, 2};  // 0.5 s ticks, font size, yellow (BGR), centred
    g.out.push_back(it);
}

void Flight(int from, int to, int prop) {
    if (prop < 1 || prop > kPropCount || g.pictures[prop - 1].empty()) return;
    Item it;
    it.type = ZV_ITEM_FLIGHT;
    it.picture = g.pictures[prop - 1];
    it.ints = {from, to, 56, 56};
    it.ints2 = {14, 50, 1500};  // 14 steps of 50 ms, then 1.5 s on the receiver's avatar
    g.out.push_back(it);
}

std::string NameAt(int pos) { return pos == 0 ? std::string(kYou) : g.nameOf[pos]; }

void GiveLine(int from, int to, int prop) {
    Text(NameAt(from) + kGives + NameAt(to) + kSpace + kProps[prop - 1].gift);
}

void FillResults() {
    for (int p = 0; p < 4; ++p) {
        g.texts[p].clear();
        g.titles[p].clear();
        g.coins[p] = 0;
        const int seat = SeatIndex(g.seatOf[p]);
        if (seat < 0 || !g.prizesKnown) continue;
        const int32_t won = g.prizes[seat];
        if (won <= 0) continue;
        // "宝箱奖励 N 金币" in yellow: the colour number is 0xBBGGRR, 8 digits.
        g.texts[p] = std::string(kPrize) + std::to_string(won) + kCoins + "00065535";
        g.titles[p] = kTitle;
        g.coins[p] = won;
    }
}

// ---- members ----

int32_t Initdll(const ZvInit* init) {
    g = Plugin{};
    g.started = true;
    g.layout = init ? init->layoutMode : 1;
    for (int i = 0; i < kPropCount; ++i) g.pictures[i] = ReadPicture(kProps[i].file);
    g.box = ReadPicture("box.gif");
    g.prize = ReadPicture("prize.gif");
    // Three groups of five boxes: the own player's row in the middle, the others' rows above it.
    for (int i = 0; i < 15; ++i) {
        gBoxPos[i] = 262 + 100 * (i % 5) - gBoxSize[0] / 2;
        gBoxPos[i + 15] = 400 - 90 * (i / 5);
    }
    return 1;
}

int32_t GetBaoInfo(ZvBaoInfo* out) {
    if (!out || g.box.empty() || g.prize.empty()) return 0;  // no pictures: props without boxes
    out->boxPos = {gBoxPos, 30};
    out->centre = {gCentre, 2};
    out->prizeDest = {gPrizeDest, 8};
    out->labelAnchor = {gAnchor, 2};
    out->countUp = {gCountUp, 2};
    out->boxPicture = View(g.box);
    out->boxSize = {gBoxSize, 2};
    out->prizePicture = View(g.prize);
    out->prizeSize = {gPrizeSize, 2};
    return 1;
}

int32_t SetUserinfo(ZvBytes nickname, ZvBytes, int32_t seatBit, int32_t position, int32_t, int32_t, ZvBytes, ZvBytes) {
    if (position < 0 || position > 3) return -1;
    g.seatOf[position] = seatBit;
    g.nameOf[position] = Str(nickname);
    if (position == 0) g.ownSeat = seatBit;
    return 1;
}

int32_t ClearUser(int32_t position) {
    if (position < 0 || position > 3) return -1;
    g.seatOf[position] = 0;
    g.nameOf[position].clear();
    return 0;
}

int32_t Rec_MSG(const uint8_t* p, int32_t len) {
    if (!p || len != ZORVAN_PLUGIN_PACKET_SIZE) return -1;
    const int sub = (p[8] << 8) | p[9];
    if (p[3] == 45 && sub == 1) {
        const int from = PositionOf(p[6] & 15), to = PositionOf(p[10] & 15), prop = p[11];
        if (from < 0 || to < 0 || from == 0 || prop < 1 || prop > kPropCount) return 0;
        Flight(from, to, prop);
        GiveLine(from, to, prop);
    } else if (p[3] == 46 && sub == 1) {
        for (int s = 0; s < 4; ++s) {
            const uint8_t* b = p + 16 + 4 * s;
            g.prizes[s] = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
        }
        g.prizesKnown = true;
    }
    return 0;
}

int32_t InitShowEnd() {
    g.roundEnded = true;
    g.polls = 0;
    return 0;
}

int32_t GetScoreInfo(ZvScoreInfo* out) {
    if (!out || !g.roundEnded) return 0;
    // Without a prize announcement within a second the round simply has no prizes.
    if (!g.prizesKnown && ++g.polls < 20) return 0;
    FillResults();
    for (int p = 0; p < 4; ++p) {
        out->propText[p] = View(g.texts[p]);
        out->title[p] = View(g.titles[p]);
        out->propCoins[p] = g.coins[p];
    }
    g.roundEnded = false;
    return 1;
}

int32_t InitShowNext(int32_t on) {
    if (on) {
        g.prizesKnown = false;
        for (auto& v : g.prizes) v = 0;
    }
    return 0;
}

int32_t CheckSendBuff() { return static_cast<int32_t>(g.out.size()); }

int32_t GetSendBuff(ZvSendItem* out) {
    if (!out || g.out.empty()) return 0;
    g.current = g.out.front();
    g.out.pop_front();
    out->type = g.current.type;
    out->text = View(g.current.text);
    out->bytes = View(g.current.bytes);
    out->picture = View(g.current.picture);
    out->ints = View(g.current.ints);
    out->ints2 = View(g.current.ints2);
    return 1;
}

int32_t rec_state(int32_t, int32_t) { return 0; }

// F2..F5 choose a prop, F6 puts it back (F1 hides the table, so it chooses nothing).
int32_t SetKeyDown(int32_t key) {
    if (key >= 113 && key < 113 + kPropCount) {
        g.selected = key - 112;
        Label(std::string(kChosen) + kProps[g.selected - 1].name + kChosenTail, 4);
    } else if (key == 117) {
        g.selected = 0;
        Label(kCancelled, 2);
    }
    return 0;
}

int32_t setbankstate(int32_t state) {
    if (state == 0) Label(std::string(kBank1) + "\n" + kBank2, 6);
    return 0;
}

int32_t ShowGif(int32_t, int32_t) { return 0; }
int32_t FixBuffPos() { return 0; }
int32_t UpdataMyProp(int32_t) { return 0; }

int32_t InitExit(int32_t) {
    g = Plugin{};
    return 0;
}

int32_t ClickUser(int32_t position) {
    if (!g.selected || position < 0 || position > 3) return 0;
    if (position == 0 || g.seatOf[position] == 0) {
        Label(kNoTarget, 2);
        return 0;
    }
    Item packet;
    packet.type = ZV_ITEM_PACKET;
    packet.bytes.assign(ZORVAN_PLUGIN_PACKET_SIZE, 0);
    packet.bytes[3] = 45;
    packet.bytes[6] = static_cast<uint8_t>(g.ownSeat);
    packet.bytes[9] = 1;  // sub-type 1, big-endian in bytes 8-9
    packet.bytes[10] = static_cast<uint8_t>(g.seatOf[position]);
    packet.bytes[11] = static_cast<uint8_t>(g.selected);
    g.out.push_back(packet);
    Flight(0, position, g.selected);
    GiveLine(0, position, g.selected);
    return 1;
}

const ZvPluginApi kApi = {ZORVAN_PLUGIN_ABI_VERSION, sizeof(ZvPluginApi), Initdll, GetBaoInfo, SetUserinfo,
                          ClearUser, Rec_MSG, InitShowEnd, GetScoreInfo, InitShowNext, CheckSendBuff, GetSendBuff,
                          rec_state, SetKeyDown, setbankstate, ShowGif, FixBuffPos, UpdataMyProp, InitExit,
                          ClickUser};

}  // namespace

extern "C" ZV_EXPORT const ZvPluginApi* zorvan_plugin_entry(uint32_t hostAbiVersion) {
    return hostAbiVersion == ZORVAN_PLUGIN_ABI_VERSION ? &kApi : nullptr;
}
