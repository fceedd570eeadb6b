// A seated table on the simulated platform for the chat, phrase and bubble tests: the player at seat
// bit 1 (position 0), "nick-bob" at position 1, "nick-carol" at 2 and "nick-dave" at 3, the phrase
// file and the filter list in a program folder of the test's own.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "round/table_fixture.h"
#include "social/chat.h"
#include "social/memory.h"
#include "social/phrases.h"
#include "state/social.h"
#include "text/gbk.h"

namespace zorvan::testing {

inline constexpr const char* kPhrases =
    "[chat]\r\nnum=3\r\n1=大家好\r\n2=快点出牌吧\r\n3=<b>漂亮</b>\r\n"
    "[chat1]\r\nnum=15\r\n11=承让\r\n12=好险\r\n13=甩得好\r\n14=对子\r\n15=稳了\r\n16=不在表里\r\n";

struct SocialFixture : TableFixture {
    std::filesystem::path dir;

    explicit SocialFixture(const std::string& phrases = kPhrases) {
        dir = std::filesystem::temp_directory_path() /
              ("zorvan-social-" + std::to_string(::getpid()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        sim.system.dir = dir.string();
        if (!phrases.empty()) WriteFile("chat.ini", text::Utf8ToGbk(phrases));
        c.os.socket.connect("127.0.0.1", 5000);
        loop.runFor(20);
        const char* accounts[4] = {"me", "bob", "carol", "dave"};
        for (int i = 0; i < 4; ++i) HandlePlayerInfo(c, PlayerInfo(1, 1 << i, accounts[i]));
        c.main.windowState = ui::WindowState::Normal;
    }
    ~SocialFixture() override { std::filesystem::remove_all(dir); }

    template <class Bytes> void WriteFile(const std::string& name, const Bytes& bytes) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Types a text into Chat and presses Enter.
    void Enter(const std::string& text) {
        c.main.Chat.Text = text;
        int key = 13;
        c.main.Chat.events.KeyDown(c.main.Chat, 13, 0);
        c.main.Chat.events.KeyPress(c.main.Chat, key);
    }
    std::vector<std::string> History() { return ChatHistoryList(c).items; }
    std::vector<std::string> Ticker() {
        std::vector<std::string> out;
        for (int i = 0; i < 2; ++i)
            out.push_back(c.main.Sysmsg[i].ListCount() ? c.main.Sysmsg[i].items[0] : std::string());
        return out;
    }
    // The voice clips started: (position, file).
    std::vector<std::pair<int, std::string>> Voices() const {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& e : sim.audio.events)
            if (e.kind == sim::SimAudio::Kind::Voice) out.emplace_back(e.position, e.file);
        return out;
    }
};

// A command-19 packet from `senderBit` (0: system line) with GBK text.
inline Packet ChatPacket(int senderBit, const std::string& utf8, int list = 0, int number = 0, int to = 0) {
    Packet p = MakePacket(19);
    p[6] = static_cast<std::uint8_t>(senderBit);
    p[9] = static_cast<std::uint8_t>(list);
    p[11] = static_cast<std::uint8_t>(to);
    p[15] = static_cast<std::uint8_t>(number);
    auto gbk = text::Utf8ToGbk(utf8);
    for (std::size_t i = 0; i < gbk.size() && 16 + i < 216; ++i) p[16 + i] = gbk[i];
    return p;
}

}  // namespace zorvan::testing
