// The Linux prop plug-in host: plugin/tools/libPropDll.so of the program folder, loaded with dlopen.
#pragma once
#include <functional>
#include <string>

#include "platform/platform.h"

namespace zorvan::qt {

class DlPluginHost : public platform::PluginHost {
public:
    // folder: the program folder; the plug-in lives in its plugin/tools/.
    explicit DlPluginHost(std::function<std::string()> folder) : folder_(std::move(folder)) {}
    const ZvPluginApi* load(std::string* why) override;
    void* mainWindowHandle() override { return window; }
    void* window = nullptr;  // the main window's native id, set by the front-end once it exists
    std::function<void(const std::string&)> trace;

private:
    std::function<std::string()> folder_;
    void* handle_ = nullptr;
    const ZvPluginApi* api_ = nullptr;
};

}  // namespace zorvan::qt
