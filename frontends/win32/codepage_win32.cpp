// Code page 936 through the system's own conversions.
#include "text/codepage.h"

#include <windows.h>

namespace zorvan::text::codepage {

bool DecodePair(std::uint8_t lead, std::uint8_t trail, char32_t& cp) {
    const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t out[2];
    int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, in, 2, out, 2);
    if (n != 1) return false;
    cp = out[0];
    // The system's default character stands for a pair it has no character for.
    return cp != 0xFFFD && !(cp >= 0xD800 && cp <= 0xDFFF);
}

std::size_t Encode(char32_t cp, std::uint8_t out[2]) {
    if (cp > 0xFFFF) return 0;  // nothing beyond the basic plane has a place in code page 936
    const wchar_t in[1] = {static_cast<wchar_t>(cp)};
    char buf[4];
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, in, 1, buf, sizeof buf, nullptr, &usedDefault);
    if (n <= 0 || n > 2 || usedDefault) return 0;
    for (int k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>(buf[k]);
    return static_cast<std::size_t>(n);
}

}  // namespace zorvan::text::codepage
