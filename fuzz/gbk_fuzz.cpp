// GBK decoding of arbitrary bytes: never breaks, and text that decoded without a replacement
// character encodes back and decodes to itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/gbk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string utf8 = zorvan::text::GbkToUtf8(std::span<const std::uint8_t>(data, size));
    (void)zorvan::text::CharCount(utf8);
    (void)zorvan::text::DisplayWidth(utf8);
    if (utf8.find("\xEF\xBF\xBD") != std::string::npos) return 0;  // U+FFFD has no GBK form
    const auto gbk = zorvan::text::Utf8ToGbk(utf8);
    if (zorvan::text::GbkToUtf8(std::span<const std::uint8_t>(gbk)) != utf8) std::abort();
    return 0;
}
