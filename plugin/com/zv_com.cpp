/*
 * Converts between the VARIANTs of IDispatch calls and plain C++ values, and registers a COM class
 * in the registry. Every reader goes through Deref first, so by-value and by-reference arguments
 * read alike. Scalars then go through VariantChangeType (in Converted), and one-dimensional arrays
 * through ArrayOf, CountOf and direct SAFEARRAY data access; texts end up as code page 936 bytes
 * via ToGbk. The builders allocate BSTRs and zero-based SAFEARRAYs that the caller owns, and Store
 * moves one of them into a by-reference argument. Registration writes the same six values under
 * HKLM and falls back to HKCU when that fails.
 */
#include "zv_com.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zorvan::com {
namespace {

constexpr UINT kGbk = 936;

// The SAFEARRAY of a one-dimensional array VARIANT with its element type, or null.
SAFEARRAY* ArrayOf(const VARIANT& in, VARTYPE* base) {
    // Multi-dimensional arrays are refused, so later code can walk a single bound.
    const VARIANT& v = Deref(in);
    if (!(v.vt & VT_ARRAY)) return nullptr;
    // A by-reference array holds a pointer to the SAFEARRAY pointer, and that pointer may itself
    // be null.
    SAFEARRAY* sa = (v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
    if (!sa || SafeArrayGetDim(sa) != 1) return nullptr;
    *base = static_cast<VARTYPE>(v.vt & VT_TYPEMASK);
    return sa;
}

std::size_t CountOf(SAFEARRAY* sa, std::size_t limit) {
    LONG lo = 0, hi = -1;
    // An empty array has an upper bound of lo-1, so hi < lo and the count is 0; a failed bound
    // query also gives 0. Bounds need not start at 0: bounds 1..5 count 5 elements, capped at
    // limit.
    if (FAILED(SafeArrayGetLBound(sa, 1, &lo)) || FAILED(SafeArrayGetUBound(sa, 1, &hi)) || hi < lo) return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(hi - lo) + 1, limit);
}

// A copy of v without references, converted to vt; false when it does not convert.
bool Converted(const VARIANT& in, VARTYPE vt, VARIANT* out) {
    // out is initialised first so it can be cleared even when the copy or the conversion fails.
    VariantInit(out);
    VARIANT plain;
    VariantInit(&plain);
    // VariantCopyInd resolves a remaining VT_BYREF, such as a by-reference VT_I4, into a plain
    // value before the conversion.
    if (FAILED(VariantCopyInd(&plain, const_cast<VARIANT*>(&Deref(in))))) return false;
    const bool ok = SUCCEEDED(VariantChangeType(out, &plain, 0, vt));
    // plain owns whatever the copy allocated, such as a BSTR. out belongs to the caller, who must
    // clear it when it holds one.
    VariantClear(&plain);
    return ok;
}

SAFEARRAY* NewArray(VARTYPE vt, std::int32_t count) {
    // A negative count gives an empty vector rather than a huge unsigned size.
    return SafeArrayCreateVector(vt, 0, static_cast<ULONG>(std::max<std::int32_t>(count, 0)));
}

template <class T>
VARIANT MakeArray(VARTYPE vt, const T* data, std::int32_t count) {
    VARIANT v;
    VariantInit(&v);
    SAFEARRAY* sa = NewArray(vt, count);
    // On allocation failure the returned VARIANT stays VT_EMPTY.
    if (!sa) return v;
    // The data is copied as raw bytes, so T must have the element size of vt.
    if (count > 0 && data) {
        void* p = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(sa, &p))) {
            std::memcpy(p, data, sizeof(T) * static_cast<std::size_t>(count));
            SafeArrayUnaccessData(sa);
        }
    }
    v.vt = static_cast<VARTYPE>(VT_ARRAY | vt);
    v.parray = sa;
    return v;
}

bool SetValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    // The size is in bytes and includes the terminating null, so "ab" writes 6 bytes.
    return RegSetKeyValueW(root, (L"Software\\Classes\\" + key).c_str(), name, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Maps the ProgID to the CLSID, and the CLSID back to the ProgID and to the DLL path with
// apartment threading. The && chain stops at the first failed write.
bool RegisterUnder(HKEY root, const std::wstring& module, const std::wstring& clsid, const std::wstring& progId) {
    const std::wstring key = L"CLSID\\" + clsid;
    return SetValue(root, progId, nullptr, progId) && SetValue(root, progId + L"\\CLSID", nullptr, clsid) &&
           SetValue(root, key, nullptr, progId) && SetValue(root, key + L"\\ProgID", nullptr, progId) &&
           SetValue(root, key + L"\\InprocServer32", nullptr, module) &&
           SetValue(root, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
}

}  // namespace

bool RegisterClassOf(const std::wstring& module, const wchar_t* clsidText, const wchar_t* progId) {
    // When HKLM cannot be written, for example without administrator rights, everything goes under
    // the current user's classes instead.
    if (RegisterUnder(HKEY_LOCAL_MACHINE, module, clsidText, progId)) return true;
    return RegisterUnder(HKEY_CURRENT_USER, module, clsidText, progId);
}

void UnregisterClassOf(const wchar_t* clsidText, const wchar_t* progId) {
    // Deletes both trees from both roots and ignores failures, such as a key that was never
    // written.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        for (const std::wstring& k : {std::wstring(progId), L"CLSID\\" + std::wstring(clsidText)})
            RegDeleteTreeW(root, (L"Software\\Classes\\" + k).c_str());
}

std::wstring FromGbk(const std::uint8_t* data, std::int32_t len) {
    if (!data || len <= 0) return {};
    const char* in = reinterpret_cast<const char*>(data);
    // The first call only measures the UTF-16 length. A failed conversion gives n = 0 and an empty
    // string.
    const int n = MultiByteToWideChar(kGbk, 0, in, len, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    if (n > 0) MultiByteToWideChar(kGbk, 0, in, len, out.data(), n);
    return out;
}

std::vector<std::uint8_t> ToGbk(const wchar_t* text, std::size_t len) {
    if (!text || len == 0) return {};
    // The input is capped at 1<<20 (1048576) UTF-16 units so the length fits in an int; longer
    // text is cut.
    const int wlen = static_cast<int>(std::min<std::size_t>(len, 1 << 20));
    const int n = WideCharToMultiByte(kGbk, 0, text, wlen, nullptr, 0, nullptr, nullptr);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(n, 0)));
    if (n > 0) WideCharToMultiByte(kGbk, 0, text, wlen, reinterpret_cast<char*>(out.data()), n, nullptr, nullptr);
    return out;
}

const VARIANT& Deref(const VARIANT& v) {
    const VARIANT* p = &v;
    // Follows at most two VT_BYREF | VT_VARIANT links and stops at a null pointer, returning the
    // variant reached so far.
    for (int i = 0; i < 2 && p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal; ++i) p = p->pvarVal;
    return *p;
}

bool ReadInt(const VARIANT& v, std::int32_t* out) {
    VARIANT c;
    if (!Converted(v, VT_I4, &c)) return false;
    *out = c.lVal;
    return true;
}

bool ReadBool(const VARIANT& v) {
    VARIANT c;
    // VARIANT_FALSE and any value that fails to convert both read as false.
    return Converted(v, VT_BOOL, &c) && c.boolVal != VARIANT_FALSE;
}

std::vector<std::uint8_t> ReadText(const VARIANT& v) {
    const VARIANT& d = Deref(v);
    // Empty, null and array values give no text. Without this check VariantChangeType would turn
    // VT_EMPTY into an empty BSTR, while a number such as 5 still becomes "5".
    if (d.vt == VT_EMPTY || d.vt == VT_NULL || (d.vt & VT_ARRAY)) return {};
    VARIANT c;
    // Converted is given v rather than d because it does its own Deref.
    if (!Converted(v, VT_BSTR, &c)) return {};
    auto out = ToGbk(c.bstrVal);
    VariantClear(&c);
    return out;
}

std::vector<double> ReadNumbers(const VARIANT& v, std::size_t limit) {
    VARTYPE base = VT_EMPTY;
    SAFEARRAY* sa = ArrayOf(v, &base);
    std::vector<double> out;
    if (!sa) return out;
    const std::size_t n = CountOf(sa, limit);
    void* p = nullptr;
    if (n == 0 || FAILED(SafeArrayAccessData(sa, &p))) return out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        double x = 0;
        // Elements are read from raw memory according to the element type. An unlisted type such
        // as VT_BSTR unlocks the array and returns an empty vector.
        switch (base) {
        case VT_I1: x = static_cast<const std::int8_t*>(p)[i]; break;
        case VT_UI1: x = static_cast<const std::uint8_t*>(p)[i]; break;
        case VT_I2: x = static_cast<const std::int16_t*>(p)[i]; break;
        case VT_UI2: x = static_cast<const std::uint16_t*>(p)[i]; break;
        // VARIANT_TRUE is -1, so any non-zero element counts as 1.
        case VT_BOOL: x = static_cast<const VARIANT_BOOL*>(p)[i] ? 1 : 0; break;
        case VT_I4: case VT_INT: x = static_cast<const std::int32_t*>(p)[i]; break;
        case VT_UI4: case VT_UINT: x = static_cast<const std::uint32_t*>(p)[i]; break;
        case VT_R4: x = static_cast<const float*>(p)[i]; break;
        case VT_R8: x = static_cast<const double*>(p)[i]; break;
        case VT_VARIANT: {
            VARIANT c;
            // An element variant that does not convert leaves x at 0.
            if (Converted(static_cast<const VARIANT*>(p)[i], VT_R8, &c)) x = c.dblVal;
            break;
        }
        default: SafeArrayUnaccessData(sa); return {};
        }
        // NaN and infinities are stored as 0.
        out.push_back(std::isfinite(x) ? x : 0);
    }
    SafeArrayUnaccessData(sa);
    return out;
}

std::vector<std::uint8_t> ReadBytes(const VARIANT& v, std::size_t limit) {
    VARTYPE base = VT_EMPTY;
    SAFEARRAY* sa = ArrayOf(v, &base);
    std::vector<std::uint8_t> out;
    if (!sa) return out;
    // Byte arrays are copied directly. Any other numeric array is read as numbers, each truncated
    // to its low 8 bits: 300 becomes 44, -1 becomes 255, and 3.9 becomes 3.
    if (base == VT_UI1 || base == VT_I1) {
        const std::size_t n = CountOf(sa, limit);
        void* p = nullptr;
        if (n == 0 || FAILED(SafeArrayAccessData(sa, &p))) return out;
        out.assign(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
        SafeArrayUnaccessData(sa);
        return out;
    }
    for (double x : ReadNumbers(v, limit)) out.push_back(static_cast<std::uint8_t>(static_cast<std::int64_t>(x) & 0xFF));
    return out;
}

std::vector<std::vector<std::uint8_t>> ReadTexts(const VARIANT& v, std::size_t limit) {
    VARTYPE base = VT_EMPTY;
    SAFEARRAY* sa = ArrayOf(v, &base);
    std::vector<std::vector<std::uint8_t>> out;
    // Only BSTR or VARIANT element arrays are taken as texts. Each VARIANT element goes through
    // ReadText, so numbers become their text and empty or array elements give empty entries.
    if (!sa || (base != VT_BSTR && base != VT_VARIANT)) return out;
    const std::size_t n = CountOf(sa, limit);
    void* p = nullptr;
    if (n == 0 || FAILED(SafeArrayAccessData(sa, &p))) return out;
    for (std::size_t i = 0; i < n; ++i) {
        if (base == VT_BSTR) out.push_back(ToGbk(static_cast<BSTR*>(p)[i]));
        else out.push_back(ReadText(static_cast<const VARIANT*>(p)[i]));
    }
    SafeArrayUnaccessData(sa);
    return out;
}

std::vector<std::uint8_t> ReadPicture(const VARIANT& v, std::size_t limit) {
    const VARIANT& d = Deref(v);
    // An array is taken as the picture bytes themselves. Anything else is converted to a BSTR and
    // opened as a file path.
    if (d.vt & VT_ARRAY) return ReadBytes(v, limit);
    VARIANT c;
    if (d.vt == VT_EMPTY || d.vt == VT_NULL || !Converted(v, VT_BSTR, &c)) return {};
    std::vector<std::uint8_t> out;
    HANDLE f = CreateFileW(c.bstrVal, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    VariantClear(&c);
    if (f == INVALID_HANDLE_VALUE) return out;
    LARGE_INTEGER size{};
    // An empty file or one larger than limit gives no bytes, and a short read discards what was
    // read.
    if (GetFileSizeEx(f, &size) && size.QuadPart > 0 && static_cast<std::uint64_t>(size.QuadPart) <= limit) {
        out.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        if (!ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) || got != out.size()) out.clear();
    }
    CloseHandle(f);
    return out;
}

std::int32_t ResultOf(const VARIANT& in) {
    const VARIANT& v = Deref(in);
    // Booleans, by value or by reference, are mapped to 1 and 0 before the numeric path. There
    // VARIANT_TRUE would convert to -1 and read as kCallFailed. A value that is not numeric gives
    // kNoAnswer.
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return kNoAnswer;
    if (v.vt == VT_BOOL) return v.boolVal != VARIANT_FALSE ? 1 : 0;
    if (v.vt == (VT_BYREF | VT_BOOL)) return v.pboolVal && *v.pboolVal != VARIANT_FALSE ? 1 : 0;
    std::int32_t n = 0;
    return ReadInt(v, &n) ? n : kNoAnswer;
}

VARIANT MakeInt(std::int32_t n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

VARIANT MakeBool(bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT MakeText(const std::uint8_t* gbk, std::int32_t len) {
    VARIANT v;
    VariantInit(&v);
    const std::wstring w = FromGbk(gbk, len);
    v.vt = VT_BSTR;
    // Empty or unconvertible input gives a zero-length BSTR.
    v.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    return v;
}

VARIANT MakeBytes(const std::uint8_t* data, std::int32_t len) { return MakeArray<std::uint8_t>(VT_UI1, data, len); }
VARIANT MakeInts(const std::int32_t* data, std::int32_t count) { return MakeArray<std::int32_t>(VT_I4, data, count); }
VARIANT MakeShorts(const std::int16_t* data, std::int32_t count) { return MakeArray<std::int16_t>(VT_I2, data, count); }
VARIANT MakeDoubles(const double* data, std::int32_t count) { return MakeArray<double>(VT_R8, data, count); }

VARIANT MakeTexts(const std::vector<std::vector<std::uint8_t>>& gbk) {
    VARIANT v;
    VariantInit(&v);
    SAFEARRAY* sa = NewArray(VT_BSTR, static_cast<std::int32_t>(gbk.size()));
    if (!sa) return v;
    // Elements are put by zero-based index, matching NewArray's lower bound of 0.
    for (LONG i = 0; i < static_cast<LONG>(gbk.size()); ++i) {
        const auto& t = gbk[static_cast<std::size_t>(i)];
        const std::wstring w = FromGbk(t.data(), static_cast<std::int32_t>(t.size()));
        BSTR b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        SafeArrayPutElement(sa, &i, b);  // copies the string
        SysFreeString(b);
    }
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = sa;
    return v;
}

bool Store(VARIANT& arg, VARIANT v) {
    // Only a by-reference variant slot can receive a value. Otherwise v is cleared so the BSTR or
    // array it owns is released.
    if (arg.vt != (VT_BYREF | VT_VARIANT) || !arg.pvarVal) {
        VariantClear(&v);
        return false;
    }
    // The slot's previous contents are released first. v's bits are then copied in without a deep
    // copy, so the caller must not clear v again.
    VariantClear(arg.pvarVal);
    *arg.pvarVal = v;  // moved: the caller's variant now owns it
    return true;
}

}  // namespace zorvan::com
