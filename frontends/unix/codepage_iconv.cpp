// Code page 936 through iconv (glibc's CP936).
#include "text/codepage.h"

#include <iconv.h>

#include <mutex>

namespace zorvan::text::codepage {
namespace {

// One iconv descriptor per direction, opened once; conversions run on the UI thread only but the
// server is multi-table in one thread too, so a mutex keeps this safe if that ever changes.
struct Converter {
    iconv_t cd;
    std::mutex m;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter() { if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd); }
    // Converts one unit; returns false when the input is not convertible.
    bool convert(const char* in, std::size_t inLen, char* out, std::size_t& outLen) {
        std::lock_guard lock(m);
        if (cd == reinterpret_cast<iconv_t>(-1)) return false;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* inp = const_cast<char*>(in);
        char* outp = out;
        std::size_t inLeft = inLen, outLeft = outLen;
        std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        if (r == static_cast<std::size_t>(-1) || inLeft != 0) return false;
        outLen = outLen - outLeft;
        return true;
    }
};

Converter& FromGbk() { static Converter c("UTF-32LE", "CP936"); return c; }
Converter& ToGbk() { static Converter c("CP936", "UTF-32LE"); return c; }

}  // namespace

bool DecodePair(std::uint8_t lead, std::uint8_t trail, char32_t& cp) {
    const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char buf[8];
    std::size_t outLen = sizeof buf;
    if (!FromGbk().convert(in, 2, buf, outLen) || outLen != 4) return false;
    auto b = reinterpret_cast<unsigned char*>(buf);
    cp = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<char32_t>(b[3]) << 24);
    return true;
}

std::size_t Encode(char32_t cp, std::uint8_t out[2]) {
    char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                  static_cast<char>((cp >> 16) & 0xFF), static_cast<char>((cp >> 24) & 0xFF)};
    char buf[8];
    std::size_t outLen = sizeof buf;
    if (!ToGbk().convert(in, 4, buf, outLen) || outLen == 0 || outLen > 2) return 0;
    for (std::size_t k = 0; k < outLen; ++k) out[k] = static_cast<std::uint8_t>(buf[k]);
    return outLen;
}

}  // namespace zorvan::text::codepage
