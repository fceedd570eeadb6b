// The fields of the round end (command 9) with its per-player settlement blocks, and the
// headers of the plug-in's prop traffic (commands 44, 45, 46).
#pragma once
#include <cstddef>
#include <cstdint>

#include "protocol/packet.h"

namespace zorvan {

// Command 9, server to client: the round ended. Blocks and notes are indexed by seat or block
// number 0..3; the 64-bit amounts are little-endian, the stake and the totals big-endian.
struct SettleFields {
    static constexpr std::size_t kStake = 8;             // 32-bit big-endian: the room's stake
    static constexpr std::size_t kRoomMode = 13;         // not 0: the plain result; 0: the result after the table fee
    static constexpr std::size_t kCoinLabel = kResultByte;  // 1: coins are called "金币", else "金条"
    static constexpr std::size_t kBottomCount = 16;      // bottom cards that follow (at most kBottomMax)
    static constexpr std::size_t kBottomCards = 20;      // face, suit per card
    static constexpr std::size_t kBottomMax = 8;
    static constexpr std::size_t kBlocks = 36;           // the four player blocks (SettleBlock)
    static constexpr std::size_t kBlockWidth = 30;
    static constexpr std::size_t kCounters = 41;         // counter-bottoms this round (a spare byte of block 0)
    static constexpr std::size_t kFeePercent = 156;      // the table fee in percent
    static constexpr std::size_t kCoinCap = 157;         // 1: the winners hit the coin cap
    static constexpr std::size_t kSeatNotes = 160;       // four bytes a seat (SeatNotes)
    static constexpr std::size_t kSeatNotesWidth = 4;
    static constexpr std::size_t kBottomKill = 176;      // not 0: the per-player multiplier line gives way to "庄家扣底"
    static constexpr std::size_t kHighlights = 252;      // a byte a block: 1 shows the player in red
    static constexpr std::size_t BottomCard(std::size_t j) { return kBottomCards + 2 * j; }
    static constexpr std::size_t Block(std::size_t h) { return kBlocks + kBlockWidth * h; }
    static constexpr std::size_t SeatNotes(std::size_t s) { return kSeatNotes + kSeatNotesWidth * s; }
    static constexpr std::size_t Highlight(std::size_t h) { return kHighlights + h; }
};

// One player's block of the round end, offsets from SettleFields::Block(h).
struct SettleBlock {
    static constexpr std::size_t kFacePoints = 0;        // face points won
    static constexpr std::size_t kBottomPoints = 1;      // points of the bottom this player took
    static constexpr std::size_t kMultiplier = 2;        // the bottom's multiplier
    static constexpr std::size_t kTotal = 3;             // 16-bit big-endian, 0..32767: the side's total
    static constexpr std::size_t kDealerStatus = 6;      // kNotDealer, kKeepsDeal or kStepsDown
    static constexpr std::size_t kFailedThrows = 7;
    static constexpr std::size_t kCoins = 8;             // 64-bit: the round's coin amount
    static constexpr std::size_t kResult = 16;           // 1 won, 0 lost, else no result
    static constexpr std::size_t kLevel = 17;            // the player's personal level 1..40
    static constexpr std::size_t kCoinsAfterFee = 18;    // 64-bit: the amount after the table fee
    static constexpr std::size_t kSeat = 27;             // the player's seat bit
    static constexpr std::uint8_t kNotDealer = 0;
    static constexpr std::uint8_t kKeepsDeal = 1;
    static constexpr std::uint8_t kStepsDown = 2;
    static constexpr std::uint8_t kLost = 0;
    static constexpr std::uint8_t kWon = 1;
};

// Four bytes per seat of the round end, offsets from SettleFields::SeatNotes(s).
struct SeatNotes {
    static constexpr std::size_t kFailedCards = 0;       // cards in the seat's failed throws
    static constexpr std::size_t kRedFivesEaten = 1;     // its red fives that fell to the other side
    static constexpr std::size_t kRedFiveInKilledBottom = 2;  // not 0: a red five in a bottom the defenders took
    static constexpr std::size_t kRedFivesBuried = 3;    // red fives the seat buried
};

// Commands 44, 45 and 46: plug-in traffic, relayed between the seats with the sender's seat bit.
// The sub-type is big-endian at 8-9; command 46 of sub-type kBoxPrizes carries a prize a seat.
struct PropFields {
    static constexpr std::size_t kSender = kSeatByte;    // the sender's seat bit; 0 from the server
    static constexpr std::size_t kSubType = 8;           // 16-bit big-endian
    static constexpr std::size_t kBoxPrizes = 16;        // 32-bit little-endian coins per seat
    static constexpr std::uint16_t kBoxPrizeType = 1;
    // Command 45 sub-types the client parks over the settlement pause: the sub-type read as a
    // signed 16-bit number, divided by 8.
    static constexpr int kHeldEighthA = 129;
    static constexpr int kHeldEighthB = 386;
    static constexpr std::size_t BoxPrize(std::size_t seat) { return kBoxPrizes + 4 * seat; }
};

}  // namespace zorvan
