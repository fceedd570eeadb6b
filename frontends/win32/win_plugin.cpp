/*
 * Turns the core's ZvPluginApi calls into late-bound calls on the prop plug-in's IDispatch object.
 * Each table member wraps its arguments in VARIANTs and calls through the one host in g_host.
 * Members with out-parameters copy what the plug-in returned into g_kept, so the views they hand
 * back stay valid until the same member runs again. load registers PropDll.dll, creates the object
 * by program id and attaches it. call caches one DISPID per name, reverses the arguments for
 * Invoke and copies replaced by-reference values back. InitExit releases the object, so the next
 * load creates it anew.
 */
#include "win_plugin.h"

#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <limits>
#include <vector>

#include "win_text.h"
#include "zorvan/plugin.h"
#include "zv_com.h"

namespace zorvan::win {
namespace {

using namespace zorvan::com;

// The host whose object the table's members call: one plug-in per program.
WinPluginHost* g_host = nullptr;

// Passed as the size limit to ReadPicture and ReadBytes for every returned picture or byte blob; 1
// << 20 is 1,048,576 bytes.
constexpr std::size_t kBytesLimit = 1 << 20;
// The most numbers Numbers takes from one returned array.
constexpr std::size_t kArrayLimit = 4096;

using Blob = std::vector<std::uint8_t>;

// What the plug-in handed back, kept until its next call (the interface's rule for out-data).
struct Kept {
    // One vector per out-array: GetBaoInfo fills boxPos through prizeSize and GetSendBuff fills
    // ints and ints2. A successful call overwrites only the fields of its own member.
    std::vector<std::int32_t> boxPos, centre, dest, anchor, boxSize, prizeSize, ints, ints2;
    std::vector<std::int16_t> countUp;
    Blob boxPicture, prizePicture, picture, text, bytes;
    // GetScoreInfo's per-seat texts; a seat past what the plug-in returned gets an empty blob.
    std::array<Blob, 4> propText, title;
};
// A single global copy: the views a member returns point into it, so the next successful call of
// that member replaces what the earlier views showed.
Kept g_kept;

// Used only in load's failure reasons; for example, the value 1 prints as 0x00000001.
std::string Hex(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
    return buf;
}

// True only for an existing path that is not a folder; a failed attribute query counts as absent.
bool IsFile(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Passes args in order, then clears every one of them, so the VARIANTs the caller built (texts
// included) are owned and freed here.
std::int32_t Call(const wchar_t* name, std::vector<VARIANT>& args) {
    if (!g_host) return kCallFailed;
    const std::int32_t r = g_host->call(name, args.data(), static_cast<unsigned>(args.size()));
    for (auto& v : args) VariantClear(&v);
    return r;
}
std::int32_t Call(const wchar_t* name) {
    std::vector<VARIANT> none;
    return Call(name, none);
}

// A text VARIANT holding a copy of the byte view, made by MakeText.
VARIANT Text(ZvBytes b) { return MakeText(b.data, b.len); }
// Initialises *into and returns a VT_BYREF|VT_VARIANT that points at it, so the member may store
// any type there. The caller must clear *into afterwards, as ClearAll does.
VARIANT Out(VARIANT* into) {
    VariantInit(into);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = into;
    return v;
}
void ClearAll(VARIANT* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) VariantClear(&v[i]);
}

// Each number is clamped into T's range before the cast. For example, 40000.0 read as int16_t
// becomes 32767 instead of an out-of-range conversion.
template <class T>
std::vector<T> Numbers(const VARIANT& v) {
    std::vector<T> out;
    for (double x : ReadNumbers(v, kArrayLimit))
        out.push_back(static_cast<T>(std::clamp<double>(x, static_cast<double>(std::numeric_limits<T>::min()),
                                                        static_cast<double>(std::numeric_limits<T>::max()))));
    return out;
}
// Non-owning views into g_kept's vectors; an empty vector gives a null pointer with length 0.
ZvInts View(const std::vector<std::int32_t>& v) { return {v.empty() ? nullptr : v.data(), static_cast<std::int32_t>(v.size())}; }
ZvShorts View(const std::vector<std::int16_t>& v) { return {v.empty() ? nullptr : v.data(), static_cast<std::int32_t>(v.size())}; }
ZvBytes View(const Blob& b) { return {b.empty() ? nullptr : b.data(), static_cast<std::int32_t>(b.size())}; }

// ---- the table's members ----

std::int32_t Initdll(const ZvInit* init) {
    // Unlike the members that go through Call, this one needs the object itself, which it passes
    // as an argument.
    if (!init || !g_host || !g_host->object()) return kCallFailed;
    // Texts and numbers by reference, as a late-bound caller passes its variables.
    VARIANT values[6];
    values[0] = Text(init->account);
    values[1] = Text(init->key);
    values[2] = Text(init->kind);
    // The window handle is passed as a 32-bit integer, so only the pointer's low 32 bits reach the
    // plug-in.
    values[3] = MakeInt(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(init->mainWindow)));
    values[4] = Text(init->tag);
    values[5] = MakeInt(init->layoutMode);
    VARIANT param = MakeInt(init->pluginParam);
    // Builds a by-reference VARIANT pointing into the given value. Only BSTR is told apart; every
    // other type is referenced through lVal. Because of that, values must outlive the call.
    auto ref = [](VARIANT& v) {
        VARIANT r;
        VariantInit(&r);
        r.vt = static_cast<VARTYPE>(VT_BYREF | v.vt);
        if (v.vt == VT_BSTR) r.pbstrVal = &v.bstrVal;
        else r.plVal = &v.lVal;
        return r;
    };
    // A VT_ERROR holding DISP_E_PARAMNOTFOUND marks an optional parameter as not passed; arguments
    // 7 to 13 take it.
    VARIANT omitted;
    VariantInit(&omitted);
    omitted.vt = VT_ERROR;
    omitted.scode = DISP_E_PARAMNOTFOUND;
    // The object's own IDispatch, passed as argument 6. It borrows the host's reference, takes no
    // AddRef, and is therefore not cleared afterwards.
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_DISPATCH;
    self.pdispVal = g_host->object();
    VARIANT args[15] = {ref(values[0]), ref(values[1]), ref(values[2]), ref(values[3]), ref(values[4]), self,
                        omitted, omitted, omitted, omitted, omitted, omitted, omitted, ref(values[5]), ref(param)};
    // The fifteen arguments are in declaration order; call reverses them for Invoke.
    const std::int32_t r = g_host->call(L"Initdll", args, 15);
    // Only the owned values are cleared. The by-reference entries in args point into them, and
    // param is freed separately.
    ClearAll(values, 6);
    VariantClear(&param);
    return r;
}

// Nine out-parameters. Only a result of 1 copies them into g_kept and fills *out; any other result
// leaves *out untouched.
std::int32_t GetBaoInfo(ZvBaoInfo* out) {
    if (!out || !g_host) return kCallFailed;
    VARIANT got[9], args[9];
    for (int i = 0; i < 9; ++i) args[i] = Out(&got[i]);
    const std::int32_t r = g_host->call(L"GetBaoInfo", args, 9);
    if (r == 1) {
        auto& k = g_kept;
        k.boxPos = Numbers<std::int32_t>(got[0]);
        k.centre = Numbers<std::int32_t>(got[1]);
        k.dest = Numbers<std::int32_t>(got[2]);
        k.anchor = Numbers<std::int32_t>(got[3]);
        k.countUp = Numbers<std::int16_t>(got[4]);
        k.boxPicture = ReadPicture(got[5], kBytesLimit);
        k.boxSize = Numbers<std::int32_t>(got[6]);
        k.prizePicture = ReadPicture(got[7], kBytesLimit);
        k.prizeSize = Numbers<std::int32_t>(got[8]);
        *out = ZvBaoInfo{View(k.boxPos), View(k.centre), View(k.dest), View(k.anchor), View(k.countUp),
                         View(k.boxPicture), View(k.boxSize), View(k.prizePicture), View(k.prizeSize)};
    }
    // Frees what the member stored in got, whatever the result; g_kept already holds its own
    // copies.
    ClearAll(got, 9);
    return r;
}

std::int32_t SetUserinfo(ZvBytes nickname, ZvBytes account, std::int32_t seatBit, std::int32_t position,
                         std::int32_t creditNotZero, std::int32_t sex, ZvBytes title, ZvBytes avatar) {
    std::vector<VARIANT> a{Text(nickname), Text(account), MakeInt(seatBit), MakeInt(position),
                           MakeBool(creditNotZero != 0), MakeInt(sex), Text(title), Text(avatar)};
    return Call(L"SetUserinfo", a);
}

std::int32_t ClearUser(std::int32_t position) {
    std::vector<VARIANT> a{MakeInt(position)};
    return Call(L"ClearUser", a);
}

// The packet is passed as a byte SAFEARRAY by reference. arg only borrows bytes.parray, so
// clearing bytes alone frees it.
std::int32_t RecMsg(const std::uint8_t* packet, std::int32_t len) {
    if (!packet || len <= 0 || !g_host) return kCallFailed;
    VARIANT bytes = MakeBytes(packet, len);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BYREF | VT_ARRAY | VT_UI1;
    arg.pparray = &bytes.parray;
    const std::int32_t r = g_host->call(L"Rec_MSG", &arg, 1);
    VariantClear(&bytes);
    return r;
}

std::int32_t InitShowEnd() { return Call(L"InitShowEnd"); }

std::int32_t GetScoreInfo(ZvScoreInfo* out) {
    if (!out || !g_host) return kCallFailed;
    VARIANT got[3], args[3];
    for (int i = 0; i < 3; ++i) args[i] = Out(&got[i]);
    const std::int32_t r = g_host->call(L"GetScoreInfo", args, 3);
    if (r == 1) {
        // At most four texts, four titles and four coin counts are read.
        const auto texts = ReadTexts(got[0], 4), titles = ReadTexts(got[2], 4);
        const auto coins = ReadNumbers(got[1], 4);
        *out = ZvScoreInfo{};
        for (std::size_t p = 0; p < 4; ++p) {
            g_kept.propText[p] = p < texts.size() ? texts[p] : Blob();
            g_kept.title[p] = p < titles.size() ? titles[p] : Blob();
            out->propText[p] = View(g_kept.propText[p]);
            out->title[p] = View(g_kept.title[p]);
            // A seat the plug-in gave no coins for gets 0. For example, two returned numbers leave
            // seats 2 and 3 at 0.
            out->propCoins[p] = p < coins.size() ? coins[p] : 0;
        }
    }
    ClearAll(got, 3);
    return r;
}

std::int32_t InitShowNext(std::int32_t on) {
    std::vector<VARIANT> a{MakeBool(on != 0)};
    return Call(L"InitShowNext", a);
}

std::int32_t CheckSendBuff() { return Call(L"CheckSendBuff"); }

std::int32_t GetSendBuff(ZvSendItem* out) {
    if (!out || !g_host) return kCallFailed;
    VARIANT got[6], args[6];
    for (int i = 0; i < 6; ++i) args[i] = Out(&got[i]);
    const std::int32_t r = g_host->call(L"GetSendBuff", args, 6);
    if (r == 1) {
        auto& k = g_kept;
        k.picture = ReadPicture(got[0], kBytesLimit);
        k.text = ReadText(got[1]);
        k.bytes = ReadBytes(got[2], kBytesLimit);
        // type starts at -1, which stays if ReadInt leaves it unset.
        std::int32_t type = -1;
        ReadInt(got[3], &type);
        k.ints = Numbers<std::int32_t>(got[4]);
        k.ints2 = Numbers<std::int32_t>(got[5]);
        *out = ZvSendItem{type, View(k.picture), View(k.text), View(k.bytes), View(k.ints), View(k.ints2)};
    }
    ClearAll(got, 6);
    return r;
}

std::int32_t RecState(std::int32_t code, std::int32_t on) {
    std::vector<VARIANT> a{MakeInt(code), MakeBool(on != 0)};
    return Call(L"rec_state", a);
}
std::int32_t SetKeyDown(std::int32_t key) {
    std::vector<VARIANT> a{MakeInt(key)};
    return Call(L"SetKeyDown", a);
}
std::int32_t SetBankState(std::int32_t state) {
    std::vector<VARIANT> a{MakeInt(state)};
    return Call(L"setbankstate", a);
}
std::int32_t ShowGif(std::int32_t which, std::int32_t on) {
    std::vector<VARIANT> a{MakeInt(which), MakeBool(on != 0)};
    return Call(L"ShowGif", a);
}
std::int32_t FixBuffPos() { return Call(L"FixBuffPos"); }
std::int32_t UpdataMyProp(std::int32_t on) {
    std::vector<VARIANT> a{MakeBool(on != 0)};
    return Call(L"UpdataMyProp", a);
}
std::int32_t InitExit(std::int32_t how) {
    std::vector<VARIANT> a{MakeInt(how)};
    const std::int32_t r = Call(L"InitExit", a);
    // No call follows but a new start, which creates the object again.
    if (g_host) g_host->release();
    return r;
}
std::int32_t ClickUser(std::int32_t position) {
    std::vector<VARIANT> a{MakeInt(position)};
    return Call(L"ClickUser", a);
}

// Version and size come first, then the members in ZvPluginApi's order. One table serves whatever
// host is current, since each member finds the object through g_host.
const ZvPluginApi kTable = {ZORVAN_PLUGIN_ABI_VERSION, sizeof(ZvPluginApi), Initdll, GetBaoInfo, SetUserinfo,
                            ClearUser, RecMsg, InitShowEnd, GetScoreInfo, InitShowNext, CheckSendBuff, GetSendBuff,
                            RecState, SetKeyDown, SetBankState, ShowGif, FixBuffPos, UpdataMyProp, InitExit,
                            ClickUser};

}  // namespace

// g_host is cleared only while it still names this host, so destroying one host does not detach
// another that attached later.
WinPluginHost::~WinPluginHost() {
    release();
    if (g_host == this) g_host = nullptr;
}

// The cached DISPIDs belong to the released object and are dropped with it.
void WinPluginHost::release() {
    if (object_) object_->Release();
    object_ = nullptr;
    ids_.clear();
}

void* WinPluginHost::mainWindowHandle() { return window_ ? reinterpret_cast<void*>(window_()) : nullptr; }

// Runs regsvr32.exe from the system folder, silent and without a console window. If the folder
// query returns MAX_PATH or more, no folder is prefixed.
int WinPluginHost::registerFile(const std::wstring& file, bool wait, std::string* why) {
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring exe = std::wstring(system, n < MAX_PATH ? n : 0) + L"\\regsvr32.exe";
    // The mutable cmd.data() buffer is passed as the command line, since CreateProcessW may write
    // to it.
    std::wstring cmd = L"\"" + exe + L"\" /s \"" + file + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &pi)) {
        if (why) *why = "regsvr32 did not start (error " + std::to_string(GetLastError()) + ")";
        return -1;
    }
    CloseHandle(pi.hThread);
    int code = 0;
    // Without wait, the result is 0 as soon as the process has started.
    if (wait) {
        DWORD exit = 1;
        // On a time-out the process is not ended; only its handle is closed.
        if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(registerTimeoutMs)) != WAIT_OBJECT_0) {
            if (why) *why = "regsvr32 did not finish";
            code = -1;
        } else if (!GetExitCodeProcess(pi.hProcess, &exit) || exit != 0) {
            if (why) *why = "regsvr32 /s failed (exit code " + std::to_string(exit) + ")";
            // A nonzero exit code is returned as it is. A failed exit-code query leaves exit at
            // its initial 1, giving 1.
            code = static_cast<int>(exit == 0 ? 1 : exit);
        }
    }
    CloseHandle(pi.hProcess);
    return code;
}

const ZvPluginApi* WinPluginHost::load(std::string* why) {
    // An object already attached to this host short-circuits the call: no new registration and no
    // new object.
    if (object_ && g_host == this) return &kTable;
    auto fail = [why](const std::string& reason) -> const ZvPluginApi* {
        if (why) *why = reason;
        return nullptr;
    };
    const std::wstring tools = Wide(folder_()) + L"\\plugin\\tools\\";
    const std::wstring main = tools + L"PropDll.dll";
    if (!IsFile(main)) return fail(Utf8(main) + ": no such file");
    // The registration must be in place before the object is created: a file that does not
    // register is not created from whatever an earlier registration left behind.
    std::string reason;
    if (registerFile(main, true, &reason) != 0) return fail(Utf8(main) + ": " + reason);
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(kProgId, &clsid);
    if (FAILED(hr)) return fail("PropClient.PropDll is not registered (" + Hex(hr) + ")");
    IDispatch* obj = nullptr;
    // The object may be served in-process or by a local server.
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&obj));
    if (FAILED(hr) || !obj) return fail("PropClient.PropDll was not created (" + Hex(hr) + ")");
    // attach takes its own reference, so the creation reference is dropped at once.
    attach(obj);
    obj->Release();
    // The companions are the plug-in's business: registered when they are there, not waited for.
    for (const wchar_t* companion : {L"ZUZIDI.dll", L"updateFun.dll"}) {
        const std::wstring path = tools + companion;
        if (!IsFile(path)) continue;
        std::string w;
        if (registerFile(path, false, &w) != 0 && trace) trace("plugin companion: " + w);
    }
    return &kTable;
}

const ZvPluginApi* WinPluginHost::attach(IDispatch* object) {
    if (object) object->AddRef();
    release();
    object_ = object;
    g_host = this;
    return &kTable;
}

// A name's DISPID is looked up once and cached. A failed lookup is cached as DISPID_UNKNOWN, so
// that member keeps failing without asking the object again until release empties the cache.
std::int32_t WinPluginHost::call(const wchar_t* name, VARIANT* args, unsigned count) {
    if (!object_) return kCallFailed;
    auto it = ids_.find(name);
    if (it == ids_.end()) {
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR n = const_cast<LPOLESTR>(name);
        if (FAILED(object_->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id))) id = DISPID_UNKNOWN;
        it = ids_.emplace(name, id).first;
    }
    if (it->second == DISPID_UNKNOWN) return kCallFailed;
    // Invoke takes the arguments last to first.
    std::vector<VARIANT> reversed(args, args + count);
    std::reverse(reversed.begin(), reversed.end());
    // No named arguments are passed.
    DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), nullptr, count, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    UINT bad = 0;
    IDispatch* obj = object_;
    obj->AddRef();  // the member may end the plug-in (InitExit) while it runs
    const HRESULT hr = obj->Invoke(it->second, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, &result, &excep, &bad);
    obj->Release();
    // Invoke may fill these texts; SysFreeString ignores the null ones.
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    // By-reference arguments the member replaced belong to the caller's VARIANTs again.
    std::reverse(reversed.begin(), reversed.end());
    std::copy(reversed.begin(), reversed.end(), args);
    // A failed Invoke gives kCallFailed; otherwise ResultOf turns the result VARIANT into the
    // member's number.
    const std::int32_t r = FAILED(hr) ? kCallFailed : ResultOf(result);
    VariantClear(&result);
    return r;
}

}  // namespace zorvan::win
