// Plug-ins the host must refuse: one that answers with another version, one without the entry.
#include "zorvan/plugin.h"

#ifdef ZV_WRONG_VERSION
namespace {
ZvPluginApi g_api{};
}
extern "C" __attribute__((visibility("default"))) const ZvPluginApi* zorvan_plugin_entry(uint32_t) {
    g_api.abiVersion = ZORVAN_PLUGIN_ABI_VERSION + 1;
    g_api.size = sizeof(ZvPluginApi);
    return &g_api;
}
#else
extern "C" __attribute__((visibility("default"))) int some_other_function() { return 0; }
#endif
