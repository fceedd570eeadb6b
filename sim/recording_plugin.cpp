/*
 * Stands in for the prop plug-in's C interface for tests. Each free function reaches the most
 * recently activated RecordingPlugin through a global. It logs itself as a "Name(args)" line, with
 * GBK texts turned back into UTF-8, and answers from the fields the test has set. Pointers handed
 * back to the caller point into the plug-in's own members, so they stay valid only until those
 * members change.
 */
#include "sim/recording_plugin.h"

#include <algorithm>
#include <stdexcept>

#include "text/gbk.h"

namespace zorvan::sim {
namespace {

// Set by activate() and cleared only by the destructor of the plug-in it points to.
RecordingPlugin* g_active = nullptr;

// A null pointer or a length of zero or less gives an empty text, so nothing appears between its
// commas in the log.
std::string T(ZvBytes b) {
    if (!b.data || b.len <= 0) return {};
    return text::GbkToUtf8(std::span<const std::uint8_t>(b.data, static_cast<std::size_t>(b.len)));
}
std::string N(long v) { return std::to_string(v); }

// Every interface function goes through here, so a call made while no plug-in is active throws
// logic_error.
RecordingPlugin& P() {
    if (!g_active) throw std::logic_error("no recording plug-in active");
    return *g_active;
}

int32_t Initdll(const ZvInit* i) {
    P().call("Initdll(" + T(i->account) + "," + T(i->key) + "," + T(i->kind) + "," + T(i->tag) + "," +
             N(i->layoutMode) + "," + N(i->pluginParam) + ")");
    return P().onInit(i);
}
int32_t GetBaoInfo(ZvBaoInfo* o) {
    if (int r = P().call("GetBaoInfo()"); r < 0) return r;
    return P().onBao(o);
}
int32_t SetUserinfo(ZvBytes n, ZvBytes a, int32_t bit, int32_t pos, int32_t credit, int32_t sex, ZvBytes t, ZvBytes av) {
    if (int r = P().call("SetUserinfo(" + T(n) + "," + T(a) + "," + N(bit) + "," + N(pos) + "," + N(credit) + "," +
                         N(sex) + "," + T(t) + "," + T(av) + ")");
        r < 0)
        return r;
    return P().userinfoResult;
}
int32_t ClearUser(int32_t pos) { return P().call("ClearUser(" + N(pos) + ")"); }
int32_t Rec_MSG(const uint8_t* p, int32_t len) {
    // Only the length and command byte (index 3) are logged, with cmd=-1 for three bytes or fewer;
    // a 272-byte packet with command 5 logs "Rec_MSG(272,cmd=5)".
    return P().call("Rec_MSG(" + N(len) + ",cmd=" + N(len > 3 ? p[3] : -1) + ")");
}
int32_t InitShowEnd() { return P().onShowEnd(); }
int32_t GetScoreInfo(ZvScoreInfo* o) { return P().onScore(o); }
int32_t InitShowNext(int32_t on) { return P().call("InitShowNext(" + N(on) + ")"); }
// Bypasses call(): it is polled every tick, so onCheck logs only when items wait.
int32_t CheckSendBuff() { return P().onCheck(); }
int32_t GetSendBuff(ZvSendItem* o) { return P().onGet(o); }
int32_t rec_state(int32_t code, int32_t on) { return P().call("rec_state(" + N(code) + "," + N(on) + ")"); }
int32_t SetKeyDown(int32_t k) { return P().call("SetKeyDown(" + N(k) + ")"); }
int32_t setbankstate(int32_t s) { return P().call("setbankstate(" + N(s) + ")"); }
int32_t ShowGif(int32_t w, int32_t on) { return P().call("ShowGif(" + N(w) + "," + N(on) + ")"); }
int32_t FixBuffPos() { return P().call("FixBuffPos()"); }
int32_t UpdataMyProp(int32_t on) { return P().call("UpdataMyProp(" + N(on) + ")"); }
int32_t InitExit(int32_t how) { return P().call("InitExit(" + N(how) + ")"); }
int32_t ClickUser(int32_t pos) { return P().call("ClickUser(" + N(pos) + ")"); }

// An empty vector gives a null pointer with length 0; otherwise the pointer aliases the vector's
// storage until that vector changes.
ZvBytes B(const std::vector<std::uint8_t>& v) { return {v.empty() ? nullptr : v.data(), static_cast<int32_t>(v.size())}; }
ZvInts I(const std::vector<int32_t>& v) { return {v.empty() ? nullptr : v.data(), static_cast<int32_t>(v.size())}; }

}  // namespace

RecordingPlugin::RecordingPlugin() {
    // Positional, so the functions must follow ZvPluginApi's member order after the version and
    // table size.
    api_ = ZvPluginApi{ZORVAN_PLUGIN_ABI_VERSION, sizeof(ZvPluginApi), Initdll, GetBaoInfo, SetUserinfo, ClearUser,
                       Rec_MSG, InitShowEnd, GetScoreInfo, InitShowNext, CheckSendBuff, GetSendBuff, rec_state,
                       SetKeyDown, setbankstate, ShowGif, FixBuffPos, UpdataMyProp, InitExit, ClickUser};
    // Thirty values: the first fifteen cycle 200 to 680 in steps of 120, the next rise by 80 every
    // five; entry 7 is 440, entry 22 is 330.
    for (int i = 0; i < 15; ++i) boxPos.push_back(200 + 120 * (i % 5));
    for (int i = 0; i < 15; ++i) boxPos.push_back(250 + 80 * (i / 5));
    // A 1 x 1 GIF: the box and the prize.
    boxPicture = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 0,
                  0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b};
    prizePicture = boxPicture;
    prizePicture[13] = 0;
    prizePicture[14] = 255;
    activate();
}

RecordingPlugin::~RecordingPlugin() {
    // No earlier plug-in is reactivated, so later interface calls throw until another activate().
    if (g_active == this) g_active = nullptr;
}

void RecordingPlugin::activate() { g_active = this; }

std::vector<std::string> RecordingPlugin::names() const {
    std::vector<std::string> out;
    for (auto& c : calls) out.push_back(c.substr(0, c.find('(')));
    return out;
}

std::size_t RecordingPlugin::count(const std::string& name) const {
    auto n = names();
    return static_cast<std::size_t>(std::count(n.begin(), n.end(), name));
}

int32_t RecordingPlugin::call(const std::string& line) {
    calls.push_back(line);
    if (throwEverything) throw std::runtime_error("plug-in failure");
    return failEverything ? -1 : 0;
}

int32_t RecordingPlugin::onInit(const ZvInit*) {
    // Checked here because Initdll ignores call()'s -1; with throwEverything, call() has already
    // thrown.
    if (failEverything || throwEverything) return -1;
    return initResult;
}

int32_t RecordingPlugin::onBao(ZvBaoInfo* o) {
    if (!boxes) return 0;
    o->boxPos = I(boxPos);
    o->centre = I(centre);
    o->prizeDest = I(prizeDest);
    o->labelAnchor = I(anchor);
    o->countUp = {countUp.data(), static_cast<int32_t>(countUp.size())};
    o->boxPicture = B(boxPicture);
    o->boxSize = I(boxSize);
    o->prizePicture = B(prizePicture);
    o->prizeSize = I(prizeSize);
    return 1;
}

int32_t RecordingPlugin::onShowEnd() {
    pollsSinceEnd = 0;
    return call("InitShowEnd()");
}

int32_t RecordingPlugin::onScore(ZvScoreInfo* o) {
    ++pollsSinceEnd;
    // Polls are recorded once answered, or once for the first unanswered poll: a test reads the order.
    const bool ready = scoreAfterPolls >= 0 && pollsSinceEnd > scoreAfterPolls;
    if (ready || pollsSinceEnd == 1) {
        if (int r = call("GetScoreInfo()"); r < 0) return r;
    }
    if (!ready) return 0;
    for (std::size_t p = 0; p < 4; ++p) {
        // Kept in members so the returned pointers outlive this call until the next answered poll.
        textGbk_[p] = text::Utf8ToGbk(propText[p]);
        titleGbk_[p] = text::Utf8ToGbk(title[p]);
        o->propText[p] = B(textGbk_[p]);
        o->title[p] = B(titleGbk_[p]);
        o->propCoins[p] = propCoins[p];
    }
    return 1;
}

int32_t RecordingPlugin::onCheck() {
    // Polled every tick: not recorded unless something waits.
    if (throwEverything) throw std::runtime_error("plug-in failure");
    if (failEverything) return -1;
    if (!items.empty()) calls.push_back("CheckSendBuff()=" + std::to_string(items.size()));
    return static_cast<int32_t>(items.size());
}

int32_t RecordingPlugin::onGet(ZvSendItem* o) {
    if (int r = call("GetSendBuff()"); r < 0) return r;
    if (items.empty()) return 0;
    // current_ keeps the popped item so its vectors back the returned pointers until the next
    // GetSendBuff.
    current_ = items.front();
    items.pop_front();
    currentText_ = text::Utf8ToGbk(current_.text);
    o->type = current_.type;
    o->text = B(currentText_);
    o->bytes = B(current_.bytes);
    o->picture = B(current_.picture);
    o->ints = I(current_.ints);
    o->ints2 = I(current_.ints2);
    return 1;
}

}  // namespace zorvan::sim
