// A plug-in file that registers as PropClient.PropDll (in place of ours) but whose object never
// creates: the client must play without props.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <string>

#include "zv_com.h"

namespace {
HMODULE g_module = nullptr;

bool Set(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + key).c_str(), name, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}
}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

STDAPI DllCanUnloadNow() { return S_OK; }

STDAPI DllGetClassObject(REFCLSID, REFIID, void** out) {
    if (out) *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllRegisterServer() {
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH * 4);
    const std::wstring progId = zorvan::com::kProgId, clsid = zorvan::com::kPropDllClsidText;
    const bool ok = Set(progId + L"\\CLSID", nullptr, clsid) && Set(L"CLSID\\" + clsid + L"\\InprocServer32", nullptr,
                                                                     std::wstring(path, n));
    return ok ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() { return S_OK; }

}  // extern "C"
