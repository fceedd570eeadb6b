// The lobby's command line: any text is parsed or refused with a start-up error, and a parsed
// account and key build a login packet or are refused the same way.
#include <cstdint>
#include <string_view>

#include "app/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto line = zorvan::ParseCommandLine(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)zorvan::BuildLoginPacket(line.account, line.loginKey);
    } catch (const zorvan::StartupError&) {
    }
    return 0;
}
