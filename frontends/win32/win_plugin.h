// The Windows prop plug-in host: plugin\tools\PropDll.dll of the program folder, registered with
// regsvr32.exe /s, created by its program id "PropClient.PropDll" and called by member name through
// IDispatch. The host hands the core a ZvPluginApi table whose members make those calls, so the
// core sees the same interface as on Linux (the conventions: plugin/com/zv_com.h).
#pragma once
#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <map>
#include <string>

#include "platform/platform.h"

namespace zorvan::win {

class WinPluginHost : public platform::PluginHost {
public:
    // folder: the program folder (UTF-8); window: the main window once it exists.
    WinPluginHost(std::function<std::string()> folder, std::function<HWND()> window)
        : folder_(std::move(folder)), window_(std::move(window)) {}
    ~WinPluginHost() override;
    // Registers the plug-in file (waiting for regsvr32 to finish), creates the object, registers the
    // two companions when they are there. A second load while the object lives returns the table.
    const ZvPluginApi* load(std::string* why) override;
    void* mainWindowHandle() override;
    std::function<void(const std::string&)> trace;
    // How long a registration may take before the plug-in counts as not registered.
    int registerTimeoutMs = 20000;

    // Takes an object created elsewhere (load creates it by program id): the table of members
    // that call it by name. The host holds a reference of its own.
    const ZvPluginApi* attach(IDispatch* object);
    // For the table's members: calls `name` with args (in order); the result as zv_com.h says.
    std::int32_t call(const wchar_t* name, VARIANT* args, unsigned count);
    IDispatch* object() const { return object_; }
    // Drops the object (after InitExit): the next load creates it anew.
    void release();

private:
    // regsvr32.exe /s FILE: the exit code when it ended within the time-out, else -1.
    int registerFile(const std::wstring& file, bool wait, std::string* why);
    std::function<std::string()> folder_;
    std::function<HWND()> window_;
    IDispatch* object_ = nullptr;
    std::map<std::wstring, DISPID> ids_;
};

}  // namespace zorvan::win
