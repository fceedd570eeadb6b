// The fields of the table's commands: announcements, ready and leave (16), login (18), chat (19),
// a player's information (20), a player leaving (21), the table closing (22), a player ready
// (23), the keep-alive (24), the reconnect (28) and its result (29). Byte 3 (the command), byte 6
// (the seat) and byte 15 (the result) are named in packet.h; each struct adds the rest.
#pragma once
#include <cstddef>
#include <cstdint>

#include "protocol/commands.h"

namespace zorvan {

// Account names on the wire: raw bytes, up to the first zero byte.
inline constexpr std::size_t kAccountMax = 16;

// Command 16. From the client: ready, or leaving the table. From the server: the start
// announcement, or the seats that lack the coins to go on (their bits in byte 6).
struct TableFields {
    static constexpr std::size_t kLacking = kSeatByte;   // server: the seat bits without enough coins
    static constexpr std::size_t kOwnLacking = 11;       // coins notice: the receiver's bit set means "change rooms"
    static constexpr std::size_t kShuffle = 11;          // start: 1 = the seats are shuffled
    static constexpr std::size_t kShuffleNow = 13;       // start: 1 = show the random-seat display at once
    static constexpr std::size_t kLeave = 14;            // client: 1 = leaving the table
    static constexpr std::size_t kAction = kResultByte;  // client: kReady; server: kStart, else a coins notice
    static constexpr std::size_t kMultiplier = 16;       // start: the table's coin multiplier, 32-bit little-endian
    static constexpr std::uint8_t kStart = 0;            // the game is about to start (also a leave's action)
    static constexpr std::uint8_t kReady = 1;
};

// Command 18, client to server: the login.
struct LoginFields {
    static constexpr std::size_t kLoginFlag = 14;        // 1
    static constexpr std::size_t kAccount = 16;          // raw bytes
    static constexpr std::size_t kKey = 32;              // raw bytes
    static constexpr std::size_t kKeyMax = 16;
};

// Command 18, server to client: the login result.
struct LoginResultFields {
    static constexpr std::size_t kShortTurn = 11;        // seconds of a turn the server gives as less than 2
    static constexpr std::size_t kResult = kResultByte;
    static constexpr std::size_t kAdPage = 16;           // the operator's page, one character a byte
    static constexpr std::size_t kAdPageMax = 100;
    static constexpr std::uint8_t kAccepted = 1;
    static constexpr std::uint8_t kCannotStart = 2;
    static constexpr std::uint8_t kRefused = 3;          // any other value: verification failed
};

// Command 19, both ways: a line of chat (a length marker of 272 or 260, commands.h, makes it a
// plug-in message instead).
struct ChatFields {
    static constexpr std::size_t kSender = kSeatByte;    // the sender's seat bit; 0: a system line
    static constexpr std::size_t kPhraseList = 9;        // 0 free text, 1 or 2 a quick phrase of that list
    static constexpr std::size_t kAddressee = 11;        // the addressee's seat bit; 0: everybody
    static constexpr std::size_t kPhrase = kResultByte;  // the phrase's number in its list, from 1
    static constexpr std::size_t kText = 16;             // GBK text
    static constexpr std::size_t kTextMax = 200;
    static constexpr std::size_t kLengthMarker = kChatLengthMarker;
};

// Command 20, server to client: a player sits down. Numbers little-endian.
struct PlayerInfoFields {
    static constexpr std::size_t kReceiver = kSeatByte;  // the receiver's own seat bit
    static constexpr std::size_t kNickname = 16;         // GBK text
    static constexpr std::size_t kNicknameMax = 32;
    static constexpr std::size_t kAvatar = 48;           // raw bytes: "m" or "w" and 1..10
    static constexpr std::size_t kAvatarMax = 16;
    static constexpr std::size_t kSex = 64;              // not 0: male
    static constexpr std::size_t kLocation = 72;         // GBK text
    static constexpr std::size_t kLocationMax = 8;
    static constexpr std::size_t kScore = 80;            // 64-bit
    static constexpr std::size_t kCredit = 88;           // 64-bit
    static constexpr std::size_t kCoins = 96;            // 64-bit
    static constexpr std::size_t kLevel = 112;           // GBK text: the level title
    static constexpr std::size_t kLevelMax = 16;
    static constexpr std::size_t kLogins = 152;          // 32-bit signed, as the next three
    static constexpr std::size_t kDrops = 156;
    static constexpr std::size_t kWins = 160;
    static constexpr std::size_t kLosses = 164;
    static constexpr std::size_t kAccount = 168;         // raw bytes
    static constexpr std::size_t kTitle = 184;           // GBK text, shown in brackets before the nickname
    static constexpr std::size_t kTitleMax = 24;
    static constexpr std::size_t kReady = 208;           // 1: the player is ready already
    static constexpr std::size_t kVoiceGroup = 210;      // raw bytes
    static constexpr std::size_t kVoiceCode = 218;       // raw bytes
    static constexpr std::size_t kVoiceMax = 8;
    static constexpr std::size_t kSeat = 226;            // the described player's seat bit
    static constexpr std::size_t kMultiplier = 234;      // the table's coin multiplier, 32-bit; 0 none
    static constexpr std::size_t kCoinCap = 240;         // 1: the table caps personal coins
    static constexpr std::size_t kNoProps = 255;         // not 0: the table plays without the plug-in
};

// Command 21, server to client: a player left the table.
struct PlayerLeftFields {
    static constexpr std::size_t kFirstRaised = 8;       // 1: the name's first byte was sent one higher
    static constexpr std::size_t kNextReady = 11;        // 1: the ready countdown that follows counts 10 s, else 12
    static constexpr std::size_t kAccount = 16;          // raw bytes
};

// Command 22, server to client: the table closes, with a message to show.
struct TableClosedFields {
    static constexpr std::size_t kMessage = 16;          // GBK text
    static constexpr std::size_t kMessageMax = 200;
};

// Command 23, server to client: a player is ready.
struct PlayerReadyFields {
    static constexpr std::size_t kPlayer = kSeatByte;    // the ready player's seat bit
    static constexpr std::size_t kReady = kResultByte;   // 1: ready
    static constexpr std::size_t kAccount = 16;          // raw bytes
};

// Command 24, client to server: the keep-alive carries the seat (kSeatByte) and nothing else.

// Command 28, client to server: take my seat back. It is the login packet (LoginFields) with
// the echo of the last handled packet and the key the deal gave.
struct ReconnectFields {
    static constexpr std::size_t kAccount = LoginFields::kAccount;
    static constexpr std::size_t kEcho = kEchoBytes;     // 16-bit big-endian sequence number
    static constexpr std::size_t kResumeKey = 268;       // 32-bit little-endian, from DealFields::kResumeKey
};

// Command 29, server to client: the answer to a reconnect.
struct ReconnectResultFields {
    static constexpr std::size_t kSeat = kSeatByte;      // the seat taken back
    static constexpr std::size_t kResult = kResultByte;
    static constexpr std::uint8_t kResumed = 1;          // any other value: refused
};

}  // namespace zorvan
