// A client on the simulated platform with its table built, and builders of the server's seat
// packets, for the table tests and every fixture built on a table.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/client.h"
#include "core/packets.h"
#include "app/pump.h"
#include "media/images.h"
#include "support/sim_world.h"
#include "table/seats.h"
#include "table/table.h"

namespace zorvan::testing {

inline constexpr const char* kLobby = "Quenlo山庄";

struct TableFixture : ::testing::Test, test::SimWorldClient {
    TableFixture() {
        desk.addRecorder(kLobby);
        c.login.g_LobbyTitle = kLobby;
        c.login.g_Account = "me";
        c.login.g_Online = true;
        CreateMainTimers(c);
        InitImageTables(c);
        // What start-up stores for the random-seat display.
        c.pump.g_ShuffleTexts = {"正在随机换座中..", "正在随机换座中...", "正在随机换座中....", "正在随机换座中....."};
        CreateTableControls(c);
        CreateTableControls2(c);
        ResetTable(c);
    }

    // Every packet queued for the server and not yet sent, oldest first.
    std::vector<Packet> Queued() const {
        std::vector<Packet> out;
        for (int at = c.net.g_SendRead; at != c.net.g_SendWrite; at = (at + 272) % kRingSize) {
            Packet p{};
            std::copy_n(c.net.g_SendRing.begin() + at, 272, p.begin());
            out.push_back(p);
        }
        return out;
    }
    std::vector<Packet> QueuedOf(int command) const {
        std::vector<Packet> out;
        for (auto& p : Queued())
            if (p[3] == command) out.push_back(p);
        return out;
    }
};

inline void PutText(Packet& p, std::size_t off, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) p[off + i] = static_cast<std::uint8_t>(s[i]);
}
inline void PutAmount(Packet& p, std::size_t off, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Command 20: a player sits at `seat` (byte 226); byte 6 carries the receiver's own seat.
inline Packet PlayerInfo(int ownSeat, int seat, const std::string& account, std::uint64_t coins = 1000,
                         const std::string& avatar = "m1", int sex = 1) {
    Packet p = MakePacket(20);
    p[6] = static_cast<std::uint8_t>(ownSeat);
    PutText(p, 16, "nick-" + account);
    PutText(p, 48, avatar);
    p[64] = static_cast<std::uint8_t>(sex);
    PutAmount(p, 96, coins);
    PutText(p, 168, account);
    p[226] = static_cast<std::uint8_t>(seat);
    return p;
}

inline Packet PlayerLeft(const std::string& account, bool firstByteRaised = false) {
    Packet p = MakePacket(21);
    PutText(p, 16, account);
    if (firstByteRaised) {
        p[8] = 1;
        p[16] = static_cast<std::uint8_t>(p[16] + 1);
    }
    return p;
}

}  // namespace zorvan::testing
