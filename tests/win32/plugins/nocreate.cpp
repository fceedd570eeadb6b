// A plug-in file that registers as PropClient.PropDll (in place of ours) but whose object never
// creates: the client must play without props.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <string>

#include "zv_com.h"

namespace {
HMODULE g_module = nullptr;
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
    return zorvan::com::RegisterClassOf(std::wstring(path, n), zorvan::com::kPropDllClsidText, zorvan::com::kProgId)
               ? S_OK
               : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() { return S_OK; }

}  // extern "C"
