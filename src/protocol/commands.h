// The command numbers of the table protocol (byte 3 of every packet), in both directions.
#pragma once
#include <cstdint>

#include "protocol/packet.h"

namespace zorvan::cmd {

enum Command : std::uint8_t {
    Deal = 1,             // server: the own cards, dealer, trump rank, turn countdown
    Trump = 2,            // both: a trump call or pass; the server's decision and counter offers
    Bottom = 3,           // server: the bottom goes to the taker, who buries
    Bury = 4,             // client: the eight buried cards
    Play = 6,             // server: a play by one seat and who plays next (or a failed throw)
    PlayCards = 7,        // client: the player's play
    RoundEnd = 9,         // server: the round ended, with the settlement
    Table = 16,           // server: announcements; client: ready (byte 15 = 1) or leave (byte 14 = 1)
    Login = 18,           // both: the login and its result
    Chat = 19,            // both: a chat line; with a length marker, a plug-in message
    PlayerInfo = 20,      // server: a player sits down
    PlayerLeft = 21,      // server: a player left the table
    TableClosed = 22,     // server: the table closes, with a message
    PlayerReady = 23,     // server: a player is ready
    KeepAlive = 24,       // client: nothing happened for a while
    Reconnect = 28,       // client: take my seat back
    ReconnectResult = 29, // server: the answer to a reconnect
    PropMessage = 44,     // plug-in traffic
    PropAction = 45,      // plug-in traffic (prop sub-types, big-endian at 16)
    PropScoreInfo = 46,   // plug-in: its score information for the round end is coming
};

}  // namespace zorvan::cmd

namespace zorvan {

// A fresh packet: 272 zero bytes and the command number.
inline Packet MakePacket(std::uint8_t command) {
    Packet p{};
    p[kCommandByte] = command;
    return p;
}
inline std::uint8_t CommandOf(const Packet& p) { return p[kCommandByte]; }

// A chat packet whose length marker (236-239, big-endian) reads 272 or 260 carries a plug-in
// message, not a line of chat.
inline constexpr std::size_t kChatLengthMarker = 236;
inline bool IsPluginChat(const Packet& p) {
    const auto marker = U32BE(p, kChatLengthMarker);
    return marker == 272 || marker == 260;
}

}  // namespace zorvan
