// The Linux plug-in host: which files it loads and which it refuses (and why), and our own plug-in
// as the program folder holds it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "plugin_host.h"
#include "zorvan/plugin.h"

namespace zorvan::qt {
namespace {

namespace fs = std::filesystem;

// Each case gets its own temporary program folder, named with the process id and the case name.
// The host is pointed at this folder, and its plugin/tools subfolder receives the files under
// test.
struct Folder {
    fs::path dir;
    explicit Folder(const std::string& name) {
        dir = fs::temp_directory_path() / ("zorvan-plugin-" + std::to_string(::getpid()) + "-" + name);
        fs::create_directories(dir / "plugin" / "tools");
    }
    ~Folder() {
        std::error_code ec;
        // Removal takes an error_code, so a failed cleanup does not throw from the destructor.
        fs::remove_all(dir, ec);
    }
    fs::path tools() const { return dir / "plugin" / "tools"; }
    // By default a file is installed under the name the host loads as the plug-in itself.
    void put(const std::string& from, const std::string& as = "libPropDll.so") const {
        fs::copy_file(from, tools() / as, fs::copy_options::overwrite_existing);
    }
    void write(const std::string& bytes, const std::string& as = "libPropDll.so") const {
        std::ofstream(tools() / as, std::ios::binary) << bytes;
    }
};

TEST(PluginHost, RefusesMissingBrokenEntrylessAndOtherVersionFiles) {
    struct Case {
        const char* name;
        std::function<void(const Folder&)> setUp;
        const char* reason;
    };
    // Every case must give a null result and a non-empty reason containing the given text. The
    // broken case's text is empty, so only non-emptiness is checked for it.
    const Case cases[] = {
        {"missing", [](const Folder&) {}, "no such file"},
        {"broken", [](const Folder& f) { f.write("\x7f" "ELF not really a library"); }, ""},
        {"no-entry", [](const Folder& f) { f.put(ZV_PLUGIN_NO_ENTRY); }, "no entry"},
        {"wrong-version", [](const Folder& f) { f.put(ZV_PLUGIN_WRONG_VERSION); }, "version"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Folder f(k.name);
        k.setUp(f);
        // The host asks this function for the program folder each time it needs it.
        DlPluginHost host([&] { return f.dir.string(); });
        std::string why;
        EXPECT_EQ(host.load(&why), nullptr);
        EXPECT_FALSE(why.empty());
        EXPECT_NE(why.find(k.reason), std::string::npos) << why;
    }
}

TEST(PluginHost, LoadsOurPluginWithOrWithoutItsCompanions) {
    for (bool companions : {false, true}) {
        SCOPED_TRACE(companions);
        Folder f(companions ? "ours-companions" : "ours");
        f.put(ZV_PLUGIN_OURS);
        // A companion that is not a library does not stop the plug-in.
        if (companions) {
            f.write("not a library", "libZUZIDI.so");
            // The entry-less plug-in is a real library, placed here as a companion; the other
            // companion is plain text.
            f.put(ZV_PLUGIN_NO_ENTRY, "libupdateFun.so");
        }
        DlPluginHost host([&] { return f.dir.string(); });
        std::vector<std::string> traced;
        host.trace = [&](const std::string& s) { traced.push_back(s); };
        std::string why;
        const ZvPluginApi* api = host.load(&why);
        ASSERT_NE(api, nullptr) << why;
        EXPECT_EQ(api->abiVersion, ZORVAN_PLUGIN_ABI_VERSION);
        // A second load hands back the same table rather than loading again.
        EXPECT_EQ(host.load(&why), api) << "loaded once";
        // With companions present, loading produces exactly one trace line and still succeeds.
        EXPECT_EQ(traced.size(), companions ? 1u : 0u);
        const std::uint8_t account[] = {'a'};
        // The account is the single byte 'a' with length 1.
        ZvInit init{{account, 1}, {}, {}, nullptr, {}, api, 1, 0};
        EXPECT_EQ(api->Initdll(&init), 1);
        // Without its pictures beside it the plug-in offers props but no boxes.
        ZvBaoInfo bao{};
        EXPECT_EQ(api->GetBaoInfo(&bao), 0);
        EXPECT_EQ(api->CheckSendBuff(), 0);
        EXPECT_EQ(api->InitExit(1), 0);
    }
}

}  // namespace
}  // namespace zorvan::qt
