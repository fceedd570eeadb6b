// The prop plug-in as a COM object on Windows: the program id, our class id, and the VARIANT
// conversions both sides of the IDispatch calls use (the client's host in frontends/win32/ and our
// COM server in plugin/propdll/).
//
// How the client calls a plug-in object (IDispatch::Invoke, DISPATCH_METHOD, members looked up by
// name with GetIDsOfNames, no type information needed):
// - Texts are BSTRs (the client converts from and to code page 936), numbers VT_I4, Booleans
//   VT_BOOL. Initdll passes its texts and numbers by reference (VT_BYREF), the other members by
//   value. Packets and byte arrays are VT_ARRAY | VT_UI1, passed by reference.
// - Arguments the plug-in fills (GetBaoInfo, GetScoreInfo, GetSendBuff) are VT_BYREF | VT_VARIANT
//   pointing to an empty VARIANT. Numbers come back as any numeric array (VT_I2, VT_I4, VT_R8,
//   VT_VARIANT elements ...); texts as BSTR or arrays of them; a picture as the bytes of a GIF
//   (VT_ARRAY | VT_UI1) or a BSTR naming a GIF file.
// - The result: VT_BOOL True is 1 and False 0, a number is itself, nothing (a Sub) is "no answer"
//   (-2, ignored like an error), a failed Invoke is -1.
// - Omitted arguments (Initdll's seven) are VT_ERROR DISP_E_PARAMNOTFOUND.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zorvan::com {

inline constexpr wchar_t kProgId[] = L"PropClient.PropDll";
// Our plug-in's class: {BEC88C5F-F1FE-4525-9DD5-89732970814F}.
inline constexpr CLSID kPropDllClsid = {0xbec88c5f, 0xf1fe, 0x4525, {0x9d, 0xd5, 0x89, 0x73, 0x29, 0x70, 0x81, 0x4f}};
inline constexpr wchar_t kPropDllClsidText[] = L"{BEC88C5F-F1FE-4525-9DD5-89732970814F}";

// What an Invoke's result means to the client.
inline constexpr std::int32_t kNoAnswer = -2;
inline constexpr std::int32_t kCallFailed = -1;

// Registers a class of the DLL at `module` under the program id: in HKLM\Software\Classes when
// the process may write there (an administrator, or wine), otherwise for the current user
// (HKCU\Software\Classes), which the system reads over the machine's classes. Unregistering
// removes both.
bool RegisterClassOf(const std::wstring& module, const wchar_t* clsidText, const wchar_t* progId);
void UnregisterClassOf(const wchar_t* clsidText, const wchar_t* progId);

// Code page 936 bytes <-> UTF-16.
std::wstring FromGbk(const std::uint8_t* data, std::int32_t len);
std::vector<std::uint8_t> ToGbk(const wchar_t* text, std::size_t len);
inline std::vector<std::uint8_t> ToGbk(BSTR b) { return b ? ToGbk(b, SysStringLen(b)) : std::vector<std::uint8_t>(); }

// The VARIANT an argument really holds: through one VT_BYREF | VT_VARIANT.
const VARIANT& Deref(const VARIANT& v);

// Reading a VARIANT (by value or by reference); false/empty when it holds something else.
bool ReadInt(const VARIANT& v, std::int32_t* out);
bool ReadBool(const VARIANT& v);
std::vector<std::uint8_t> ReadText(const VARIANT& v);               // as GBK
std::vector<std::uint8_t> ReadBytes(const VARIANT& v, std::size_t limit);  // VT_ARRAY | VT_UI1
std::vector<double> ReadNumbers(const VARIANT& v, std::size_t limit);     // any numeric 1-D array
std::vector<std::vector<std::uint8_t>> ReadTexts(const VARIANT& v, std::size_t limit);  // BSTRs, as GBK
// A picture: GIF bytes, or a BSTR naming a GIF file (read up to limit).
std::vector<std::uint8_t> ReadPicture(const VARIANT& v, std::size_t limit);
// The client's meaning of an Invoke result (see above).
std::int32_t ResultOf(const VARIANT& v);

// Building VARIANTs (the caller owns and clears them).
VARIANT MakeInt(std::int32_t n);
VARIANT MakeBool(bool b);
VARIANT MakeText(const std::uint8_t* gbk, std::int32_t len);
VARIANT MakeBytes(const std::uint8_t* data, std::int32_t len);
VARIANT MakeInts(const std::int32_t* data, std::int32_t count);
VARIANT MakeShorts(const std::int16_t* data, std::int32_t count);
VARIANT MakeDoubles(const double* data, std::int32_t count);
VARIANT MakeTexts(const std::vector<std::vector<std::uint8_t>>& gbk);
// Stores v into an argument passed as VT_BYREF | VT_VARIANT (v is moved in); false otherwise.
bool Store(VARIANT& arg, VARIANT v);

}  // namespace zorvan::com
