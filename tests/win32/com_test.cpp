// The prop plug-in through COM, in one process under wine: the client's host (frontends/win32/
// win_plugin.*) calling our COM server (PropDll.dll, created from its class factory), and calling
// an object shaped like an operator's plug-in (other VARIANT types, a Sub, missing members).
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "win_plugin.h"
#include "zorvan/plugin.h"
#include "zv_com.h"

namespace zorvan {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Wraps the string's bytes as a view without copying them, so s must outlive every use of the
// result. Each call here passes a string that lives to the end of the full expression.
ZvBytes B(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), static_cast<std::int32_t>(s.size())}; }
// Copies a view back into an owned string. A null pointer or a length of zero or less gives an
// empty string, so an empty slot compares equal to "".
std::string S(ZvBytes b) { return b.data && b.len > 0 ? std::string(reinterpret_cast<const char*>(b.data), static_cast<std::size_t>(b.len)) : std::string(); }

// GBK texts of the test.
const std::string kWang = "\xC0\xCF\xCD\xF5";  // 老王
const std::string kYouGive = "\xC4\xE3 \xCB\xCD\xB8\xF8 ";  // "你 送给 "
const std::string kFlowerGift = "\xD2\xBB\xCA\xF8\xCF\xCA\xBB\xA8";  // 一束鲜花
const std::string kPrize20 = "\xB1\xA6\xCF\xE4\xBD\xB1\xC0\xF8 20 \xBD\xF0\xB1\xD2" "00065535";  // 宝箱奖励 20 金币...

struct Item {
    int type;
    std::string text;
    Bytes bytes, picture;
    std::vector<int> ints;
};

// Reads the count from CheckSendBuff once, then fetches up to that many items and stops at the
// first GetSendBuff that does not answer 1. A zero or negative count gives an empty vector.
std::vector<Item> Drain(const ZvPluginApi* api) {
    std::vector<Item> out;
    for (int n = api->CheckSendBuff(); n > 0; --n) {
        ZvSendItem raw{};
        if (api->GetSendBuff(&raw) != 1) break;
        Item it{raw.type, S(raw.text), {}, {}, {}};
        // Each view is copied into the Item right away, so the result keeps its own bytes; a null
        // pointer leaves that vector empty.
        if (raw.bytes.data) it.bytes.assign(raw.bytes.data, raw.bytes.data + raw.bytes.len);
        if (raw.picture.data) it.picture.assign(raw.picture.data, raw.picture.data + raw.picture.len);
        if (raw.ints.data) it.ints.assign(raw.ints.data, raw.ints.data + raw.ints.count);
        out.push_back(it);
    }
    return out;
}

class ComTest : public ::testing::Test {
protected:
    // Opens a single-threaded apartment for the host and the in-process server; TearDown closes
    // it.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override {
        // The host lets go of its object before CoUninitialize, so no reference is held past the
        // apartment's end.
        host.release();
        CoUninitialize();
    }
    win::WinPluginHost host{[] { return std::string("."); }, [] { return HWND(nullptr); }};
};

IDispatch* CreateOurs() {
    // Any failure before a factory is obtained gives nullptr. If CreateInstance fails, obj stays
    // nullptr and the caller's ASSERT_NE stops the test.
    HMODULE dll = LoadLibraryW(ZV_PROPDLL_PATH);
    if (!dll) return nullptr;
    using GetClass = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    // The cast goes through void* to turn GetProcAddress's generic pointer into the factory
    // function's type.
    auto get = reinterpret_cast<GetClass>(reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(com::kPropDllClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
    IDispatch* obj = nullptr;
    factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&obj));
    factory->Release();
    return obj;
}

TEST_F(ComTest, OurServerPlaysThePropBankThroughIDispatch) {
    IDispatch* obj = CreateOurs();
    ASSERT_NE(obj, nullptr);
    const ZvPluginApi* api = host.attach(obj);
    // The test drops its creation reference and keeps calling through api, so it relies on the
    // host holding a reference of its own.
    obj->Release();

    ZvInit init{B("alice"), B("k"), B("DLL"), nullptr, B("varar"), api, 1, 7};
    EXPECT_EQ(api->Initdll(&init), 1);
    ZvBaoInfo bao{};
    ASSERT_EQ(api->GetBaoInfo(&bao), 1);
    // Expects 30 box positions, 8 prize destinations and 2 count-up values starting at 50. The
    // picture must begin with a GIF signature.
    EXPECT_EQ(bao.boxPos.count, 30);
    EXPECT_EQ(bao.prizeDest.count, 8);
    ASSERT_EQ(bao.countUp.count, 2);
    EXPECT_EQ(bao.countUp.data[0], 50);
    ASSERT_GE(bao.boxPicture.len, 6);
    EXPECT_EQ(std::memcmp(bao.boxPicture.data, "GIF8", 4), 0);

    // A Chinese nickname goes through a BSTR and comes back in the plug-in's line unchanged.
    EXPECT_EQ(api->SetUserinfo(B("me"), B("alice"), 1, 0, 1, 0, B(""), B("m1")), 1);
    EXPECT_EQ(api->SetUserinfo(B(kWang), B("wang"), 2, 1, 1, 1, B(""), B("m2")), 1);
    EXPECT_EQ(api->SetKeyDown(113), 0);
    EXPECT_EQ(api->ClickUser(1), 1);
    // Drained after the click: the buffer should then hold the packet, the text line and the
    // flight the click produced.
    const auto items = Drain(api);
    bool packet = false, line = false, flight = false;
    for (const auto& it : items) {
        if (it.type == ZV_ITEM_PACKET) {
            // Packets are a fixed 272 bytes, with the command in byte 3 (45 here, against 46 for
            // the prizes below).
            ASSERT_EQ(it.bytes.size(), 272u);
            packet = it.bytes[3] == 45 && it.bytes[6] == 1 && it.bytes[10] == 2 && it.bytes[11] == 1;
        }
        // Compared as raw GBK bytes, so any change of code page in the BSTR round trip would break
        // the match.
        if (it.type == ZV_ITEM_TEXT) line = it.text == kYouGive + kWang + " " + kFlowerGift;
        if (it.type == ZV_ITEM_FLIGHT)
            flight = it.ints == std::vector<int>{0, 1, 56, 56} && it.picture.size() > 6 &&
                     std::memcmp(it.picture.data(), "GIF8", 4) == 0;
    }
    // Each flag is set by the last item of its type, so all three types must appear. On failure
    // the message gives the item count.
    EXPECT_TRUE(packet && line && flight) << items.size() << " items";

    // The server's prizes (command 46: 20 coins for seat 0, the own seat) become the round's results.
    std::vector<std::uint8_t> prizes(272, 0);
    prizes[3] = 46;
    prizes[9] = 1;
    // Byte 16 holds the 20 coins that GetScoreInfo reports for slot 0; all other bytes stay zero.
    prizes[16] = 20;
    EXPECT_EQ(api->Rec_MSG(prizes.data(), 272), 0);
    // The round is ended after the prize packet and before the scores are read.
    EXPECT_EQ(api->InitShowEnd(), 0);
    ZvScoreInfo score{};
    ASSERT_EQ(api->GetScoreInfo(&score), 1);
    EXPECT_EQ(S(score.propText[0]), kPrize20);
    EXPECT_EQ(score.propCoins[0], 20);
    // Slot 1 got no prize, so its text view is empty.
    EXPECT_EQ(score.propText[1].len, 0);

    // A negative answer of a member is a failed call; after InitExit the object is gone.
    EXPECT_EQ(api->ClearUser(9), -1);
    EXPECT_EQ(api->InitExit(1), 0);
    // After InitExit the host holds no object, and calls such as CheckSendBuff answer a negative
    // value instead of reaching it.
    EXPECT_EQ(host.object(), nullptr);
    EXPECT_LT(api->CheckSendBuff(), 0);
}

// An object shaped like an operator's plug-in written elsewhere: its arrays of other types, a
// picture named by a file, a member that answers nothing, members it does not have.
class OperatorObject final : public IDispatch {
public:
    // The file whose name the object hands back for the box picture; the host has to read the
    // picture's bytes from it.
    std::wstring gifPath;
    UINT initArgs = 0;
    // The VARTYPEs of Initdll's arguments 0, 6, 5 and 14, in call order, kept for the test to
    // check.
    VARTYPE initFirst = 0, initOmitted = 0, initSelf = 0, initLast = 0;
    std::int32_t initParam = 0;
    bool initSelfIsUs = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // Only IUnknown and IDispatch are answered, and each success adds a reference as COM
        // requires.
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Release never deletes. refs is kept only so the test can check that the host gave back every
    // reference.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack
    // Offers no type info, so the host can only find members through GetIDsOfNames.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only names[0] is looked up, case-insensitively, and mapped to DISPIDs 1 to 4. Any other
    // name, such as ClickUser, gets DISP_E_UNKNOWNNAME.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* id) override {
        const wchar_t* known[] = {L"initdll", L"getbaoinfo", L"checksendbuff", L"getscoreinfo"};
        for (DISPID i = 0; i < 4; ++i)
            if (_wcsicmp(names[0], known[i]) == 0) return *id = i + 1, S_OK;
        *id = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
        // DISPPARAMS stores arguments in reverse order, so arg(i) is the i-th argument as called.
        // With 15 arguments, arg(0) is rgvarg[14]. Case 1 reads arg(14), so it depends on the 15
        // arguments the test checks for.
        auto arg = [p](UINT i) -> VARIANT& { return p->rgvarg[p->cArgs - 1 - i]; };
        // Case 1 leaves result as VT_EMPTY, which the host answers as kNoAnswer.
        VariantInit(result);
        switch (id) {
        case 1:  // a Sub: no answer
            initArgs = p->cArgs;
            initFirst = arg(0).vt;
            initSelf = arg(5).vt;
            initSelfIsUs = arg(5).pdispVal == this;
            initOmitted = arg(6).vt;
            initLast = arg(14).vt;
            // Reads the last argument through plVal only when it is a 32-bit int by reference; any
            // other type records -1.
            initParam = arg(14).vt == (VT_BYREF | VT_I4) ? *arg(14).plVal : -1;
            return S_OK;
        case 2: {  // box positions as VARIANT elements, the count-up as 32-bit, the box by file name
            // Thirty VT_I2 values, 100 to 129, each wrapped in a VARIANT element; the test expects
            // element 29 to come out as a plain 129.
            SAFEARRAY* pos = SafeArrayCreateVector(VT_VARIANT, 0, 30);
            for (LONG i = 0; i < 30; ++i) {
                VARIANT v;
                VariantInit(&v);
                v.vt = VT_I2;
                v.iVal = static_cast<SHORT>(100 + i);
                SafeArrayPutElement(pos, &i, &v);
            }
            VARIANT a;
            VariantInit(&a);
            a.vt = VT_ARRAY | VT_VARIANT;
            a.parray = pos;
            // Arguments 0, 4 and 5 are filled; the other arguments are left as the host passed
            // them.
            com::Store(arg(0), a);
            const std::int32_t countUp[2] = {20, 10};
            com::Store(arg(4), com::MakeInts(countUp, 2));
            VARIANT path;
            VariantInit(&path);
            path.vt = VT_BSTR;
            // The host must open this path and return the file's bytes as the box picture.
            path.bstrVal = SysAllocString(gifPath.c_str());
            com::Store(arg(5), path);
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        }
        case 3:  // a 16-bit count
            // A VT_I2 answer instead of a 32-bit one; CheckSendBuff should still report 3.
            result->vt = VT_I2;
            result->iVal = 3;
            return S_OK;
        case 4: {  // texts as VARIANTs, coins as single precision, no titles
            SAFEARRAY* texts = SafeArrayCreateVector(VT_VARIANT, 0, 2);
            for (LONG i = 0; i < 2; ++i) {
                VARIANT v = com::MakeText(reinterpret_cast<const std::uint8_t*>(kPrize20.data()),
                                          static_cast<std::int32_t>(kPrize20.size()));
                SafeArrayPutElement(texts, &i, &v);
                // SafeArrayPutElement copies a VARIANT element, so the local copy is cleared here.
                VariantClear(&v);
            }
            VARIANT t;
            VariantInit(&t);
            t.vt = VT_ARRAY | VT_VARIANT;
            t.parray = texts;
            com::Store(arg(0), t);
            SAFEARRAY* coins = SafeArrayCreateVector(VT_R4, 0, 2);
            for (LONG i = 0; i < 2; ++i) {
                // Gives 20.5 and 41.0 as floats; the test checks slot 1 for 41.
                float f = 20.5f * static_cast<float>(i + 1);
                SafeArrayPutElement(coins, &i, &f);
            }
            VARIANT c;
            VariantInit(&c);
            c.vt = VT_ARRAY | VT_R4;
            c.parray = coins;
            com::Store(arg(1), c);
            result->vt = VT_I4;
            result->lVal = 1;
            return S_OK;
        }
        }
        // Reached only for a DISPID outside 1 to 4, which GetIDsOfNames never hands out.
        return DISP_E_MEMBERNOTFOUND;
    }
    // Starts at 1 for the test's own hold on the object.
    ULONG refs = 1;
};

TEST_F(ComTest, AnOperatorsObjectIsReadWhateverTypesItAnswersWith) {
    wchar_t dir[MAX_PATH];
    // GetTempPathW returns a path ending in a backslash, so the file name is appended directly.
    GetTempPathW(MAX_PATH, dir);
    OperatorObject obj;
    obj.gifPath = std::wstring(dir) + L"zv-com-test-box.gif";
    {
        // The inner scope closes the stream, which flushes the file before the host reads it.
        std::ofstream f(obj.gifPath.c_str(), std::ios::binary);
        f << "GIF89a-the-box";
    }
    const ZvPluginApi* api = host.attach(&obj);

    ZvInit init{B("alice"), B("k"), B("DLL"), nullptr, B("varar"), api, 2, 7};
    EXPECT_EQ(api->Initdll(&init), com::kNoAnswer);  // a Sub answers nothing: not a "yes"
    // Expects 15 arguments: a BSTR by reference first, the object itself as VT_DISPATCH sixth, an
    // omitted seventh as VT_ERROR (COM's marker for a missing optional argument), and the 7 from
    // init last, by reference.
    EXPECT_EQ(obj.initArgs, 15u);
    EXPECT_EQ(obj.initFirst, VT_BYREF | VT_BSTR);
    EXPECT_EQ(obj.initSelf, VT_DISPATCH);
    EXPECT_TRUE(obj.initSelfIsUs);
    EXPECT_EQ(obj.initOmitted, VT_ERROR);
    EXPECT_EQ(obj.initParam, 7);

    ZvBaoInfo bao{};
    ASSERT_EQ(api->GetBaoInfo(&bao), 1);
    ASSERT_EQ(bao.boxPos.count, 30);
    // 129 is 100 + 29 from the VT_I2 elements.
    EXPECT_EQ(bao.boxPos.data[29], 129);
    ASSERT_EQ(bao.countUp.count, 2);
    EXPECT_EQ(bao.countUp.data[1], 10);
    EXPECT_EQ(S(bao.boxPicture), "GIF89a-the-box");
    EXPECT_EQ(bao.centre.count, 0);  // left empty by the plug-in: missing for the client

    EXPECT_EQ(api->CheckSendBuff(), 3);
    ZvScoreInfo score{};
    ASSERT_EQ(api->GetScoreInfo(&score), 1);
    EXPECT_EQ(S(score.propText[1]), kPrize20);
    EXPECT_EQ(score.propCoins[1], 41);
    EXPECT_EQ(score.propText[2].len, 0);
    EXPECT_EQ(score.title[0].len, 0);

    // Members it does not have are failed calls.
    EXPECT_EQ(api->ClickUser(1), com::kCallFailed);
    EXPECT_EQ(api->SetKeyDown(113), com::kCallFailed);
    host.release();
    // Back at 1: the host has released every reference it took.
    EXPECT_EQ(obj.refs, 1u);
    DeleteFileW(obj.gifPath.c_str());
}

}  // namespace
}  // namespace zorvan
