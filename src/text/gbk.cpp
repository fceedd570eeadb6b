/*
 * Converts between GBK bytes (code page 936) and UTF-8, and provides UTF-8 helpers for counting
 * characters, display width and truncation, plus readers for zero-terminated fields in packets.
 * The shape of a double-byte pair is checked here before the system conversion in `codepage` is
 * asked. Results that fall on ASCII, C1 or private-use code points are then rejected, so every
 * system reads the same text. Invalid input becomes U+FFFD when decoding and '?' when encoding.
 */
#include "text/gbk.h"

#include "text/codepage.h"

namespace zorvan::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// The sequence length is picked from the size of the code point, e.g. U+20AC is below 0x10000 and
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// The shape of a double-byte character, checked here so that every system's conversion sees only
// well-formed pairs and invalid bytes come out alike everywhere.
bool PairShape(std::uint8_t lead, std::uint8_t trail) {
    // Trail 0x7F is excluded, so lead 0x81 with trail 0x7F is not a pair.
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

bool IsPrivateUse(char32_t cp) { return cp >= 0xE000 && cp <= 0xF8FF; }

char32_t DecodeUnit(std::uint8_t lead, std::uint8_t trail) {
    char32_t cp = kReplacement;
    // `cp` is preset because a failed `DecodePair` may leave it unset.
    if (!PairShape(lead, trail) || !codepage::DecodePair(lead, trail, cp)) return kReplacement;
    // A pair that stands for a plain ASCII or a C1 control is not text the game sends. The
    // user-defined areas are private-use characters on some systems and nothing on others: they
    // are not characters here, so that every system reads the same text.
    return cp < 0x80 || IsPrivateUse(cp) ? kReplacement : cp;
}

}  // namespace

std::string GbkToUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Two GBK bytes usually become three UTF-8 bytes, hence the factor of 1.5.
    out.reserve(bytes.size() * 3 / 2);
    for (std::size_t i = 0; i < bytes.size();) {
        std::uint8_t b = bytes[i];
        if (b < 0x80) { out += static_cast<char>(b); ++i; continue; }
        // The single byte 0x80 becomes the euro sign U+20AC, and 0xFF becomes the replacement
        // character.
        if (b == 0x80 || b == 0xFF) { AppendUtf8(out, b == 0x80 ? 0x20AC : kReplacement); ++i; continue; }
        // A lead byte at the very end has no trail byte, so it falls through to a replacement.
        if (i + 1 < bytes.size()) {
            char32_t cp = DecodeUnit(b, bytes[i + 1]);
            // When a pair fails, only the lead byte is consumed. The trail byte is then read again
            // on its own, so an ASCII trail such as 0x41 still comes out as 'A'.
            if (cp != kReplacement) { AppendUtf8(out, cp); i += 2; continue; }
        }
        AppendUtf8(out, kReplacement);
        ++i;
    }
    return out;
}

std::string GbkToUtf8(std::string_view bytes) {
    return GbkToUtf8(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Returns the byte count of a valid sequence at `i`, or 0 otherwise. Leads C0 and C1 (always
// overlong) and F5 and above are refused before any trail byte is read.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    std::size_t n;
    char32_t cp;
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) { n = 2; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 3; cp = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 4; cp = b0 & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // For example, E0 80 80 assembles to 0, which is below 0x800, so it is refused as overlong.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;  // overlong, too big
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;  // surrogates are not characters
    return n;
}

std::u32string Utf8ToCodePoints(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = Utf8SequenceLength(s, i);
        // An invalid byte yields one replacement character, and decoding resumes at the very next
        // byte.
        if (n == 0) { out += kReplacement; ++i; continue; }
        auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

std::string CodePointsToUtf8(std::u32string_view cps) {
    std::string out;
    for (char32_t cp : cps) AppendUtf8(out, cp);
    return out;
}

std::vector<std::uint8_t> EncodeCodePoint(char32_t cp) {
    if (cp < 0x80) return {static_cast<std::uint8_t>(cp)};
    if ((cp >= 0xD800 && cp <= 0xDFFF) || IsPrivateUse(cp)) return {};
    std::uint8_t buf[2];
    std::size_t n = codepage::Encode(cp, buf);
    // Only a single byte of 0x80 or above is taken, since ASCII has already returned; this matches
    // the decoder's 0x80 byte.
    if (n == 1 && buf[0] >= 0x80) return {buf, buf + 1};  // the euro sign's single byte
    if (n != 2 || !PairShape(buf[0], buf[1])) return {};
    return {buf, buf + 2};
}

std::vector<std::uint8_t> Utf8ToGbk(std::string_view utf8) {
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // ASCII, most of what the record file holds, is the same byte in both encodings (and never
        // part of another character's sequence).
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // An invalid or truncated sequence consumes one byte, and its replacement character cannot
        // be encoded, so it becomes '?'.
        const std::size_t n = Utf8SequenceLength(utf8, i);
        char32_t cp = kReplacement;
        if (n != 0) {
            cp = n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
            for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += n != 0 ? n : 1;
        auto enc = EncodeCodePoint(cp);
        if (enc.empty()) out.push_back('?');
        else out.insert(out.end(), enc.begin(), enc.end());
    }
    return out;
}

std::size_t CharCount(std::string_view utf8) { return Utf8ToCodePoints(utf8).size(); }

std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t w = 0;
    // Every non-ASCII code point counts as two columns, including replacement characters.
    for (char32_t cp : Utf8ToCodePoints(utf8)) w += (cp < 0x80) ? 1 : 2;
    return w;
}

std::string LeftChars(std::string_view utf8, std::size_t n) {
    auto cps = Utf8ToCodePoints(utf8);
    // The cut is made in code points, so a multibyte character is never split.
    if (cps.size() > n) cps.resize(n);
    return CodePointsToUtf8(cps);
}

namespace {
// A field ends at its first zero byte, at `length`, or at the packet's end, whichever comes first.
// An offset at or past the end gives an empty field.
std::span<const std::uint8_t> FieldBytes(std::span<const std::uint8_t> packet, std::size_t offset, std::size_t length) {
    if (offset >= packet.size()) return {};
    std::size_t end = std::min(packet.size(), offset + length);
    std::size_t stop = offset;
    while (stop < end && packet[stop] != 0) ++stop;
    return packet.subspan(offset, stop - offset);
}
}  // namespace

std::string ReadBytewise(std::span<const std::uint8_t> packet, std::size_t offset, std::size_t length) {
    std::string out;
    // Each byte becomes the code point of the same value, e.g. 0xB0 becomes U+00B0, written as C2
    // B0.
    for (std::uint8_t b : FieldBytes(packet, offset, length)) AppendUtf8(out, b);
    return out;
}

std::string ReadCodePage(std::span<const std::uint8_t> packet, std::size_t offset, std::size_t length) {
    return GbkToUtf8(FieldBytes(packet, offset, length));
}

std::string RawField(std::span<const std::uint8_t> packet, std::size_t offset, std::size_t length) {
    auto f = FieldBytes(packet, offset, length);
    // The field's bytes are returned unconverted.
    return {f.begin(), f.end()};
}

}  // namespace zorvan::text
