// PropDll.dll as a self-registering COM server: the object "PropClient.PropDll", a type-less
// IDispatch whose members (found by name, case-insensitively) call the same plug-in table the
// Linux library hands out (propdll.cpp). The VARIANT conventions are those of plugin/com/zv_com.h.
//
// regsvr32 PropDll.dll registers the class (for the machine when it may, else for the current
// user: the client registers it at every table without an administrator); regsvr32 /u removes it.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "zorvan/plugin.h"
#include "zv_com.h"

// Defined in propdll.cpp. It returns the member table only when the version matches and null
// otherwise, so a PropObject built against another ABI has a null api_ and each of its Invoke
// calls fails with E_UNEXPECTED.
extern "C" const ZvPluginApi* zorvan_plugin_entry(uint32_t hostAbiVersion);

namespace {

using namespace zorvan::com;

// Set once by DllMain at process attach. DllRegisterServer reads it to find this DLL's own path
// for the registry.
HMODULE g_module = nullptr;
// Rises in the PropObject constructor and falls in its destructor. DllCanUnloadNow answers S_OK
// only when this and g_locks are both zero.
std::atomic<long> g_objects{0};
// Net count of LockServer(TRUE) against LockServer(FALSE) calls.
std::atomic<long> g_locks{0};

// The ids run from 1 to 18 in declaration order, so none of them equals DISPID_VALUE (0). Invoke's
// switch takes each to one plug-in member, and any other id gives DISP_E_MEMBERNOTFOUND.
enum Member : DISPID {
    kInitdll = 1, kGetBaoInfo, kSetUserinfo, kClearUser, kRecMsg, kInitShowEnd, kGetScoreInfo, kInitShowNext,
    kCheckSendBuff, kGetSendBuff, kRecState, kSetKeyDown, kSetBankState, kShowGif, kFixBuffPos, kUpdataMyProp,
    kInitExit, kClickUser
};
struct Name {
    const wchar_t* name;
    DISPID id;
};
// Matched with _wcsicmp, so "rec_msg" or "REC_MSG" also reach kRecMsg. There is one entry per
// Member, spelled as the plug-in member is (for example "Rec_MSG", "setbankstate").
constexpr Name kNames[] = {{L"Initdll", kInitdll},         {L"GetBaoInfo", kGetBaoInfo},
                           {L"SetUserinfo", kSetUserinfo}, {L"ClearUser", kClearUser},
                           {L"Rec_MSG", kRecMsg},          {L"InitShowEnd", kInitShowEnd},
                           {L"GetScoreInfo", kGetScoreInfo}, {L"InitShowNext", kInitShowNext},
                           {L"CheckSendBuff", kCheckSendBuff}, {L"GetSendBuff", kGetSendBuff},
                           {L"rec_state", kRecState},      {L"SetKeyDown", kSetKeyDown},
                           {L"setbankstate", kSetBankState}, {L"ShowGif", kShowGif},
                           {L"FixBuffPos", kFixBuffPos},   {L"UpdataMyProp", kUpdataMyProp},
                           {L"InitExit", kInitExit},       {L"ClickUser", kClickUser}};

// 1 << 20 = 1048576 bytes, the most ReadBytes takes for a Rec_MSG packet.
constexpr std::size_t kBytesLimit = 1 << 20;

// Arguments of one Invoke, in the caller's order.
class Args {
public:
    // p may be null when no DISPPARAMS were passed. count() is then 0 and every at() returns
    // missing_.
    explicit Args(DISPPARAMS* p) : p_(p) {}
    // DISPPARAMS holds arguments last-first, so argument i is rgvarg[cArgs - 1 - i]. With 3
    // arguments, at(0) is rgvarg[2]. Past the end, missing_ is returned, so a Store to an
    // out-argument the caller left off writes into this object's own VARIANT.
    VARIANT& at(UINT i) {
        if (!p_ || i >= p_->cArgs) return missing_;
        return p_->rgvarg[p_->cArgs - 1 - i];
    }
    // Gives fallback when the argument is absent or ReadInt refuses it. For example, ClearUser's
    // num(0, -1) yields -1 with no argument.
    std::int32_t num(UINT i, std::int32_t fallback = 0) {
        std::int32_t n = fallback;
        return ReadInt(at(i), &n) ? n : fallback;
    }
    // Anything ReadBool reads as false, an absent argument included, gives 0. True gives 1.
    std::int32_t flag(UINT i) { return ReadBool(at(i)) ? 1 : 0; }
    UINT count() const { return p_ ? p_->cArgs : 0; }

private:
    DISPPARAMS* p_;
    // Value-initialised, so it is VT_EMPTY.
    VARIANT missing_{};
};

// An empty vector is passed as a null pointer with length 0.
ZvBytes View(const std::vector<std::uint8_t>& b) {
    return {b.empty() ? nullptr : b.data(), static_cast<std::int32_t>(b.size())};
}
// Always yields four vectors in the same order. A view with null data or a length of 0 or less
// becomes an empty vector.
std::vector<std::vector<std::uint8_t>> Four(const ZvBytes (&b)[4]) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& t : b) out.emplace_back(t.data && t.len > 0 ? t.data : nullptr, t.data && t.len > 0 ? t.data + t.len : nullptr);
    return out;
}

// GetTypeInfoCount reports 0, so clients reach members only through GetIDsOfNames and Invoke.
class PropObject final : public IDispatch {
public:
    // refs_ starts at 1 for the creator; Factory::CreateInstance drops that reference after its
    // QueryInterface.
    PropObject() : api_(zorvan_plugin_entry(ZORVAN_PLUGIN_ABI_VERSION)) { ++g_objects; }
    ~PropObject() { --g_objects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    // The destructor, run when the count reaches zero, lowers g_objects.
    ULONG STDMETHODCALLTYPE Release() override {
        const long n = --refs_;
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        if (n) *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
        if (out) *out = nullptr;
        return DISP_E_BADINDEX;
    }
    // Only names[0], the member, is looked up. Every later name would be a named argument, which
    // no member takes, so it gets DISPID_UNKNOWN and the call answers DISP_E_UNKNOWNNAME even when
    // the member was found.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids) return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (i > 0) {  // named arguments: none
                hr = DISP_E_UNKNOWNNAME;
                continue;
            }
            for (const auto& n : kNames)
                if (names[i] && _wcsicmp(names[i], n.name) == 0) ids[i] = n.id;
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excep, UINT*) override {
        // Both a method call and a property get are accepted, so a script may read
        // obj.CheckSendBuff without parentheses. A plain put is refused.
        if (!(flags & DISPATCH_METHOD) && !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        if (!api_) return E_UNEXPECTED;
        Args a(params);
        // Chooses the result type. Members that set it return a VARIANT_BOOL of r != 0; the rest
        // return r as an integer.
        bool boolean = false;
        std::int32_t r = 0;
        switch (id) {
        // Arguments 0, 1, 2 and 4 are texts and 3 an integer widened to a pointer; arguments 5 to
        // 12 are not read. Arguments 13 and 14 fill the last two ZvInit fields only when passed,
        // otherwise they are 1 and 0. The texts are locals, so the views stay valid through the
        // Initdll call.
        case kInitdll: {
            const auto account = ReadText(a.at(0)), key = ReadText(a.at(1)), kind = ReadText(a.at(2)),
                       tag = ReadText(a.at(4));
            ZvInit init{View(account), View(key), View(kind),
                        reinterpret_cast<void*>(static_cast<std::intptr_t>(a.num(3))), View(tag), api_,
                        a.count() > 13 ? a.num(13, 1) : 1, a.count() > 14 ? a.num(14) : 0};
            r = api_->Initdll(&init);
            boolean = true;
            break;
        }
        case kGetBaoInfo: {
            ZvBaoInfo b{};
            r = api_->GetBaoInfo(&b);
            // The nine out-arguments are written only when the plug-in answers 1; any other answer
            // leaves them as the caller passed them.
            if (r == 1) {
                Store(a.at(0), MakeInts(b.boxPos.data, b.boxPos.count));
                Store(a.at(1), MakeInts(b.centre.data, b.centre.count));
                Store(a.at(2), MakeInts(b.prizeDest.data, b.prizeDest.count));
                Store(a.at(3), MakeInts(b.labelAnchor.data, b.labelAnchor.count));
                Store(a.at(4), MakeShorts(b.countUp.data, b.countUp.count));
                Store(a.at(5), MakeBytes(b.boxPicture.data, b.boxPicture.len));
                Store(a.at(6), MakeInts(b.boxSize.data, b.boxSize.count));
                Store(a.at(7), MakeBytes(b.prizePicture.data, b.prizePicture.len));
                Store(a.at(8), MakeInts(b.prizeSize.data, b.prizeSize.count));
            }
            boolean = true;
            break;
        }
        case kSetUserinfo: {
            const auto nick = ReadText(a.at(0)), account = ReadText(a.at(1)), title = ReadText(a.at(6)),
                       avatar = ReadText(a.at(7));
            r = api_->SetUserinfo(View(nick), View(account), a.num(2), a.num(3), a.flag(4), a.num(5), View(title),
                                  View(avatar));
            // A positive answer becomes 1 and 0 stays 0. A negative one is kept so the error path
            // below fails the call; for example, propdll's SetUserinfo returns -1 for position 5.
            if (r >= 0) r = r != 0;
            boolean = true;
            break;
        }
        // With no argument the position is -1, which propdll's ClearUser answers with -1, so the
        // call fails.
        case kClearUser: r = api_->ClearUser(a.num(0, -1)); break;
        case kRecMsg: {
            const auto packet = ReadBytes(a.at(0), kBytesLimit);
            // The plug-in checks the length itself; propdll's Rec_MSG rejects anything but
            // ZORVAN_PLUGIN_PACKET_SIZE with -1.
            r = api_->Rec_MSG(packet.data(), static_cast<std::int32_t>(packet.size()));
            break;
        }
        case kInitShowEnd: r = api_->InitShowEnd(); break;
        case kGetScoreInfo: {
            ZvScoreInfo s{};
            r = api_->GetScoreInfo(&s);
            if (r == 1) {
                // The views point into plug-in storage, so they are copied into owned vectors
                // first. Out-arguments are set only when the answer is 1.
                Store(a.at(0), MakeTexts(Four(s.propText)));
                Store(a.at(1), MakeDoubles(s.propCoins, 4));
                Store(a.at(2), MakeTexts(Four(s.title)));
            }
            break;
        }
        case kInitShowNext: r = api_->InitShowNext(a.flag(0)); break;
        case kCheckSendBuff: r = api_->CheckSendBuff(); break;
        case kGetSendBuff: {
            ZvSendItem item{};
            r = api_->GetSendBuff(&item);
            // The item's views point into the plug-in's storage, which its next GetSendBuff
            // replaces, so the data is copied into VARIANTs here.
            if (r == 1) {
                Store(a.at(0), MakeBytes(item.picture.data, item.picture.len));
                Store(a.at(1), MakeText(item.text.data, item.text.len));
                Store(a.at(2), MakeBytes(item.bytes.data, item.bytes.len));
                Store(a.at(3), MakeInt(item.type));
                Store(a.at(4), MakeInts(item.ints.data, item.ints.count));
                Store(a.at(5), MakeInts(item.ints2.data, item.ints2.count));
            }
            break;
        }
        case kRecState: r = api_->rec_state(a.num(0), a.flag(1)); break;
        case kSetKeyDown: r = api_->SetKeyDown(a.num(0)); break;
        case kSetBankState: r = api_->setbankstate(a.num(0)); break;
        case kShowGif: r = api_->ShowGif(a.num(0), a.flag(1)); break;
        case kFixBuffPos: r = api_->FixBuffPos(); break;
        case kUpdataMyProp: r = api_->UpdataMyProp(a.flag(0)); break;
        case kInitExit: r = api_->InitExit(a.num(0)); break;
        case kClickUser: r = api_->ClickUser(a.num(0, -1)); break;
        default: return DISP_E_MEMBERNOTFOUND;
        }
        // The result VARIANT is left untouched on this path.
        if (r < 0) {
            // A negative answer is an error of the member: the caller sees a failed call.
            if (excep) {
                *excep = EXCEPINFO{};
                excep->scode = E_FAIL;
            }
            return DISP_E_EXCEPTION;
        }
        if (result) {
            // Clears whatever the caller left in result before overwriting it.
            VariantClear(result);
            *result = boolean ? MakeBool(r != 0) : MakeInt(r);
        }
        return S_OK;
    }

private:
    std::atomic<long> refs_{1};
    const ZvPluginApi* api_;
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is static: it lives as long as the DLL.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Aggregation is refused.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* obj = new (std::nothrow) PropObject();
        if (!obj) return E_OUTOFMEMORY;
        const HRESULT hr = obj->QueryInterface(riid, out);
        // When riid is not supported, this Release takes the count from 1 to 0 and deletes the
        // object, and the QueryInterface error is returned. Otherwise the caller holds the only
        // reference.
        obj->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) ++g_locks;
        else --g_locks;
        return S_OK;
    }
};

// The one factory, handed out by DllGetClassObject.
Factory g_factory;

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only kPropDllClsid is served.
    if (clsid != kPropDllClsid) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, out);
}

STDAPI DllRegisterServer() {
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(g_module, path, static_cast<DWORD>(std::size(path)));
    // GetModuleFileNameW returns the buffer size when the path was cut short, so that value and 0
    // both fail.
    if (n == 0 || n >= std::size(path)) return SELFREG_E_CLASS;
    return RegisterClassOf(std::wstring(path, n), kPropDllClsidText, kProgId) ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
    // The result of UnregisterClassOf is ignored; the call always reports S_OK.
    UnregisterClassOf(kPropDllClsidText, kProgId);
    return S_OK;
}

}  // extern "C"
