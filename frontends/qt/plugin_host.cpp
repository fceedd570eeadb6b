/*
 * Loads the prop plug-in from the program folder's plugin/tools/ with dlopen, finds its entry
 * point and asks it for the function table of the version this program speaks. A table is kept
 * only if it reports that same version and is at least as large as the program's own table. Each
 * failure returns null and puts its reason in the optional out-parameter.
 */
#include "plugin_host.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "zorvan/plugin.h"

namespace zorvan::qt {
namespace {

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string DlError() {
    const char* e = ::dlerror();
    return e ? e : "unknown error";
}

}  // namespace

const ZvPluginApi* DlPluginHost::load(std::string* why) {
    // A table that was already accepted is returned at once, without touching the disk again.
    if (api_) return api_;
    auto fail = [why](const std::string& reason) -> const ZvPluginApi* {
        if (why) *why = reason;
        return nullptr;
    };
    const std::string tools = folder_() + "/plugin/tools/";
    const std::string main = tools + "libPropDll.so";
    if (!IsFile(main)) return fail(main + ": no such file");
    // The handle outlives a failed entry or version check, so a later call looks the entry up
    // again without reopening the library.
    if (!handle_) {
        handle_ = ::dlopen(main.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return fail(DlError());
        // The two companions are loaded beside it when they are there; without them the plug-in
        // still starts (they are the plug-in's business).
        for (const char* companion : {"libZUZIDI.so", "libupdateFun.so"}) {
            const std::string path = tools + companion;
            if (!IsFile(path)) continue;
            if (!::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) && trace) trace("plugin companion: " + DlError());
        }
    }
    auto entry = reinterpret_cast<ZvPluginEntry>(::dlsym(handle_, ZORVAN_PLUGIN_ENTRY_NAME));
    if (!entry) return fail(main + ": no entry " ZORVAN_PLUGIN_ENTRY_NAME);
    const ZvPluginApi* api = entry(ZORVAN_PLUGIN_ABI_VERSION);
    if (!api) return fail(main + ": does not speak version " + std::to_string(ZORVAN_PLUGIN_ABI_VERSION));
    // The size check lets a newer plug-in append fields, while one whose table is smaller than
    // ours is refused.
    if (api->abiVersion != ZORVAN_PLUGIN_ABI_VERSION || api->size < sizeof(ZvPluginApi))
        return fail(main + ": version " + std::to_string(api->abiVersion) + ", size " + std::to_string(api->size));
    api_ = api;
    return api_;
}

}  // namespace zorvan::qt
