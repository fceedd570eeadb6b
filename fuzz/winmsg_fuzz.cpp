// The window-message line parser: any line either is refused or formats back to the same message.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "window_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvan::winmsg;
    auto m = ParseMessage(std::string_view(reinterpret_cast<const char*>(data), size));
    if (m && ParseMessage(FormatMessage(*m)) != m) std::abort();
    return 0;
}
