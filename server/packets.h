// The bytes of what the table sends and receives. The table decides; these lay its decisions out
// as the client reads them (cards, plays, failed throws, the round end's blocks, a player's
// information), and take the cards out of a received bury or play.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/packet.h"
#include "server/decide.h"
#include "server/table.h"

namespace zorvan::server {

// A number that fits a byte (a seat bit, a count, a face) as the byte the packet holds.
inline std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v); }

// Cards as the play and round-end messages carry them: face, then suit.
void PutCard(Packet& p, std::size_t off, CardValue v);
// Cards as the deal and the bottom carry them: four-byte codes, one after another.
void PutCardCodes(Packet& p, std::size_t off, const Cards& cards);

// The cards of a bury (command 4): eight identifiers.
std::vector<int> BuryIds(const Packet& p);
// The card identifiers of a play (command 7), a plain list or a throw's groups; nullopt when the
// count or the groups do not add up.
std::optional<std::vector<int>> PlayIds(const Packet& p);

// A play message's head and cards from the client's own encoding of the play: the kind bytes as
// judgechupai gave them, the cards as face-suit groups (a throw) or a plain list.
void WritePlay(Packet& msg, const Cards& cards, const rules::JudgeResult& j);
// A failed throw: the attempt, the forced play (with its lead record `forced`) and the cards
// that go back to the thrower.
void WriteFailedThrow(Packet& msg, const Cards& thrown, const rules::JudgeResult& j, const Cards& forcedCards,
                      const rules::LeadRecord& forced, const TrumpSettings& t);
// The lead record a client builds from a lead's play message.
rules::LeadRecord LeadRecordOfPlay(const Packet& msg, const TrumpSettings& t);

// Command 20: `pr` described to the seat `receiver`.
Packet PlayerInfoPacket(const Profile& pr, bool ready, int described, int receiver);
// A command whose payload is an account name (21 a player left, 23 a player is ready).
Packet AccountPacket(std::uint8_t command, const std::string& account);

// One player's lines of the score sheet.
struct ScoreLines {
    int facePoints = 0;
    int bottomPoints = 0, multiplier = 0;  // the bottom this player took for the defenders
    int sideTotal = 0;
    int dealerStatus = 0;                  // SettleBlock::kNotDealer, kKeepsDeal, kStepsDown
    int failedThrows = 0;
    std::uint64_t coins = 0;
    bool won = false;
    int level = 1;
    int seat = 0;
};
void WriteScoreBlock(Packet& p, int block, const ScoreLines& s);

// What the round-end notes of one seat count.
struct SeatNoteCounts {
    int failedCards = 0, redFivesEaten = 0, redFivesBuried = 0;
    bool redFiveInKilledBottom = false;
};
void WriteSeatNotes(Packet& p, int seat, const SeatNoteCounts& n);

// Command 46 with the box prize of every seat.
Packet BoxPrizePacket(const std::array<int, 4>& prizes);

}  // namespace zorvan::server
