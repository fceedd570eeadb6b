// The INI class over an arbitrary file: reading never breaks, and a write keeps the file readable
// with the value written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "records/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/zorvan-fuzz-ini-" + std::to_string(::getpid()) + ".ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    zorvan::classIniFile ini;
    ini.INIFileName = path;
    for (const char* section : {"juNum:1", "chat", "chat1"}) {
        (void)ini.GetIniSection(section);
        (void)ini.GetIniKey(section, "num");
    }
    if (ini.WriteIniKey("juNum:7", "count( 0 )", "12") && ini.GetIniKey("juNum:7", "count( 0 )") != "12") std::abort();
    std::remove(path.c_str());
    return 0;
}
