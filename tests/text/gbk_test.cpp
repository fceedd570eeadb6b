// GBK at the edges: round trips, unencodable and undecodable input, and the two packet readers.
#include <gtest/gtest.h>

#include <random>

#include "text/gbk.h"

using namespace zorvan::text;

TEST(Gbk, RoundTripsChineseAndAscii) {
    const std::string s = "连接服务器成功！abc 123";
    auto bytes = Utf8ToGbk(s);
    EXPECT_EQ(GbkToUtf8(bytes), s);
    // 连 is C1 AC in GBK; ASCII stays one byte.
    EXPECT_EQ(bytes[0], 0xC1);
    EXPECT_EQ(bytes[1], 0xAC);
    EXPECT_EQ(Utf8ToGbk("A"), std::vector<std::uint8_t>{'A'});
}

TEST(Gbk, UnencodableBecomesQuestionMark) {
    EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), (std::vector<std::uint8_t>{'a', '?', 'b'}));
    EXPECT_TRUE(EncodeCodePoint(0x1F600).empty());
}

TEST(Gbk, InvalidBytesDecodeToReplacement) {
    const std::vector<std::uint8_t> cases[] = {{0x81}, {0xFF, 'a'}, {0xC1, 0x20}, {0x81, 0x7F}};
    for (const auto& c : cases) {
        std::string out = GbkToUtf8(c);
        EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos) << out;
    }
}

// Every system's code page conversion must give exactly these (Linux: iconv; Windows: code
// page 936, whose user-defined areas would otherwise come out as private-use characters).
TEST(Gbk, InvalidBytesDecodeAlikeEverywhere) {
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    const struct { std::vector<std::uint8_t> in; std::string out; } cases[] = {
        {{0x81}, R},                          // a lead byte at the end
        {{0x81, 0x7F}, R + "\x7F"},           // 0x7F is never a trail byte
        {{0x81, 0xFF}, R + R},
        {{0x81, 0x30, 0x81, 0x30}, R + "0" + R + "0"},  // a four-byte sequence of the larger set
        {{0xC1, 0x20}, R + " "},
        {{0x80}, "\xE2\x82\xAC"},             // the euro sign's single byte
        {{0xFF, 'a'}, R + "a"},
        {{0xAA, 0xA1}, R + R},                // user-defined areas: no characters
        {{0xF8, 0xA1}, R + R},
        {{0xA1, 0x40}, R + "@"},
        {{0xD6, 0xD0, 0xCE, 0xC4}, "中文"},
        {{0xA1, 0xA4}, "\xC2\xB7"},            // the middle dot
    };
    for (const auto& c : cases) EXPECT_EQ(GbkToUtf8(c.in), c.out) << testing::PrintToString(c.in);
    EXPECT_TRUE(EncodeCodePoint(0xE000).empty());
    EXPECT_EQ(EncodeCodePoint(0x20AC), std::vector<std::uint8_t>{0x80});
}

// The whole double-byte table both ways, as one digest: a system whose conversion differs in a
// single character shows here.
TEST(Gbk, WholeTableIsTheSameOnEverySystem) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) h = (h ^ ((v >> (8 * k)) & 0xFF)) * 1099511628211ull;
    };
    int decoded = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const std::vector<std::uint8_t> pair{static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
            for (char32_t cp : Utf8ToCodePoints(GbkToUtf8(pair))) mix(cp);
            if (GbkToUtf8(pair).find("\xEF\xBF\xBD") == std::string::npos) ++decoded;
        }
    for (char32_t cp = 0x80; cp < 0x10000; ++cp)
        for (std::uint8_t b : EncodeCodePoint(cp)) mix(cp << 8 | b);
    EXPECT_EQ(decoded, 21791);
    EXPECT_EQ(h, 18122191154807311426ull) << h;
}

TEST(Gbk, RandomBytesNeverBreakDecoding) {
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint8_t> b(rng() % 40);
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
        std::string out = GbkToUtf8(b);
        // The result is valid UTF-8: re-encoding code points gives the same text.
        EXPECT_EQ(CodePointsToUtf8(Utf8ToCodePoints(out)), out);
    }
}

TEST(Text, CountsAndWidths) {
    EXPECT_EQ(CharCount("一号房ab"), 5u);
    EXPECT_EQ(DisplayWidth("一号房ab"), 8u);
    EXPECT_EQ(LeftChars("一号房ab", 2), "一号");
    EXPECT_EQ(CharCount("\xFF\xFE"), 2u);  // invalid UTF-8 counts one character a byte
}

TEST(PacketText, ReadersStopAtZeroOrFieldEnd) {
    std::vector<std::uint8_t> p(272, 0);
    auto name = Utf8ToGbk("玩家");
    std::copy(name.begin(), name.end(), p.begin() + 16);
    p[32] = 'x';
    EXPECT_EQ(ReadCodePage(p, 16, 16), "玩家");
    EXPECT_EQ(ReadCodePage(p, 16, 2), "玩");
    EXPECT_EQ(ReadBytewise(p, 32, 16), "x");
    for (int i = 0; i < 20; ++i) p[100 + i] = 'a';
    EXPECT_EQ(ReadBytewise(p, 100, 16), std::string(16, 'a'));
    EXPECT_EQ(RawField(p, 16, 16), std::string(name.begin(), name.end()));
    EXPECT_EQ(ReadBytewise(p, 270, 16), "");  // a field past the packet end reads nothing
    EXPECT_EQ(ReadCodePage(p, 500, 4), "");
}
