// The operating system's code page 936 conversion of one character, below the GBK functions of
// gbk.h: iconv on Linux (frontends/unix/codepage_iconv.cpp), the system's code page conversions on
// Windows (frontends/win32/codepage_win32.cpp). Library zorvan_codepage.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zorvan::text::codepage {

// The code point of one double-byte character (lead 0x81-0xFE, trail 0x40-0x7E or 0x80-0xFE);
// false when the code page has none for it.
bool DecodePair(std::uint8_t lead, std::uint8_t trail, char32_t& cp);
// The one or two bytes of a code point of U+0080 or above; 0 when the code page has none.
std::size_t Encode(char32_t cp, std::uint8_t out[2]);

}  // namespace zorvan::text::codepage
