// The fields of the round's commands: the deal (1), trump calls and decisions (2), the bottom
// (3), the bury (4), a play as the server shows it (6) and the player's play (7). Each struct
// names the offsets of one command, and the values a field takes where a number alone says
// nothing. Byte 3 (the command) and byte 6 (the sender's or the addressed seat) are in packet.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "protocol/packet.h"

namespace zorvan {

// Command 1, server to client: the own hand of a new round.
struct DealFields {
    static constexpr std::size_t kSeat = kSeatByte;       // the receiver's seat bit
    static constexpr std::size_t kCardCount = 8;          // cards dealt to each seat (25)
    static constexpr std::size_t kCallSeconds = 9;        // the call countdown
    static constexpr std::size_t kOwnLevel = 10;          // the level the receiver's side plays (2..14)
    static constexpr std::size_t kOtherLevel = 11;        // the level the other side plays
    static constexpr std::size_t kTrumpRank = 12;         // the face that is trump in every suit
    static constexpr std::size_t kDealer = 13;            // the dealer's seat bit; 0: the calls decide
    static constexpr std::size_t kCards = 16;             // card i: 4 bytes little-endian at Card(i)
    static constexpr std::size_t kCardWidth = 4;
    static constexpr std::size_t kFeeCaptionOnly = 116;   // 1: the score sheet shows the fee caption alone
    static constexpr std::size_t kFeeCaption = 117;       // GBK text of up to kFeeCaptionMax bytes
    static constexpr std::size_t kFeeCaptionMax = 20;
    static constexpr std::size_t kResumeKey = 268;        // 32-bit little-endian: the reconnect's key
    static constexpr std::size_t Card(std::size_t i) { return kCards + kCardWidth * i; }
};

// Command 2, both ways. From the server: a call turn, a call, or the decision on trump and
// bottom. From the client: a call (kind single or pair) or a pass (kind 0).
struct TrumpFields {
    static constexpr std::size_t kSeat = kSeatByte;       // client: the caller's own seat bit
    static constexpr std::size_t kKind = 8;
    static constexpr std::size_t kFace = 9;               // the call card's face; for kTurn the seat bit whose turn it is
    static constexpr std::size_t kTurnSeat = 9;
    static constexpr std::size_t kStage = 10;
    static constexpr std::size_t kPassCaller = 11;        // client pass: the standing caller's seat bit once trump is set
    static constexpr std::size_t kSuit = 12;              // suit mask 1, 2, 4, 8; 9 small jokers, 10 big jokers
    static constexpr std::size_t kDealer = 13;            // the dealer's seat bit
    static constexpr std::size_t kCaller = 14;            // the caller's seat bit; 0: none
    static constexpr std::size_t kNobodyCalled = 15;      // kNoCall when trump comes from the bottom
    static constexpr std::size_t kThreeMaskA = 16;        // suits whose 3 is the higher trump three
    static constexpr std::size_t kThreeMaskB = 17;        // suits whose 3 is the lower trump three
    static constexpr std::size_t kNoCallBonus = 18;       // not 0: nobody called, the defenders start with 20
    static constexpr std::size_t kCounters = 26;          // counter-bottoms so far this round

    // Values of kKind.
    static constexpr std::uint8_t kPass = 0;
    static constexpr std::uint8_t kSingle = 1;
    static constexpr std::uint8_t kPair = 2;
    static constexpr std::uint8_t kTurn = 4;              // a call turn (counter-bottom) begins
    static constexpr std::uint8_t kNoCall = 9;            // nobody called: trump from the bottom, as a pair
    // Values of kStage: 1 and 2 the call may still be countered, kFinal it stands.
    static constexpr std::uint8_t kOpen = 1;
    static constexpr std::uint8_t kCounterable = 2;       // client: a pair called as a counter offer
    static constexpr std::uint8_t kFinal = 3;
};

// Command 3, server to client: the bottom goes to the taker, who buries.
struct BottomFields {
    static constexpr std::size_t kTaker = kSeatByte;      // the taker's seat bit
    static constexpr std::size_t kCardCount = 8;          // bottom cards (8)
    static constexpr std::size_t kBurySeconds = 12;       // the bury countdown
    static constexpr std::size_t kCards = 16;             // card i at Card(i), only in the taker's copy
    static constexpr std::size_t kCardWidth = 4;
    static constexpr std::size_t Card(std::size_t i) { return kCards + kCardWidth * i; }
};

// Command 4, client to server: the buried cards.
struct BuryFields {
    static constexpr std::size_t kPoints = 12;            // face points in the buried cards
    static constexpr std::size_t kCards = 16;             // one card identifier a byte, in hand order
    static constexpr std::size_t kCardCount = 8;
};

// The head of a play, shared by the server's play (command 6) and the player's (command 7).
struct PlayHeadFields {
    static constexpr std::size_t kCount = 17;             // cards in the play; 0: no play carried
    static constexpr std::size_t kType = 18;              // 1 single, 2 pair, 3 throw, 4 run of pairs
    static constexpr std::size_t kSuit = 19;              // the play's suit; 9 or more: trump (a plain list with a throw)
    static constexpr std::size_t kTrump = 20;             // 1: the play counts as trump
    static constexpr std::size_t kKind = 21;              // kind mask of a throw or run
    static constexpr std::size_t kCards = 22;             // the cards: groups with a throw, else a plain list
    static constexpr std::uint8_t kThrowType = 3;
    static constexpr std::uint8_t kRunType = 4;
    static constexpr std::uint8_t kMixedSuit = 9;         // with a throw: the cards are a plain list
};

// Group markers of a throw's cards (both commands), each group ending in one spare byte: a
// single, a pair, or a run followed by its number of pairs.
struct CardGroup {
    static constexpr std::uint8_t kSingle = 1;
    static constexpr std::uint8_t kPair = 2;
    static constexpr std::uint8_t kRun = 4;
};

// Command 6, server to client: one seat's play and who plays next.
struct PlayFields : PlayHeadFields {
    static constexpr std::size_t kPlayer = kSeatByte;     // the seat bit whose play this carries
    static constexpr std::size_t kNext = 8;               // the seat bit to play next (of a finished trick: its winner)
    static constexpr std::size_t kDefendersScore = 10;    // not 0: the defenders take this trick's points
    static constexpr std::size_t kKillsBottom = 11;       // not 0: the defenders took the last trick with a pair or better
    static constexpr std::size_t kStep = kResultByte;
    static constexpr std::size_t kTurnSeconds = 215;      // the turn countdown
    static constexpr std::size_t kRedFive = 216;          // kRedFiveLost: a red five fell to the other side
    // Values of kStep.
    static constexpr std::uint8_t kNewTrick = 1;          // kNext opens a new trick
    static constexpr std::uint8_t kFailedThrow = 2;       // the fields of FailedThrowFields apply
    static constexpr std::uint8_t kLastTrick = 10;        // nobody plays next
    static constexpr std::uint8_t kRedFiveLost = 78;
    // A card of a plain list or a group: face, then suit.
    static constexpr std::size_t kCardWidth = 2;
};

// Command 6 with step kFailedThrow: the attempt at kCards (groups of face-suit cards), the forced
// play that replaces it, and the cards that go back to the thrower's hand.
struct FailedThrowFields : PlayFields {
    static constexpr std::size_t kForcedCount = 144;
    static constexpr std::size_t kForcedType = 145;
    static constexpr std::size_t kForcedSuit = 146;       // above 8: the trump suit
    static constexpr std::size_t kForcedTrump = 147;      // 1: the forced play is trump
    static constexpr std::size_t kForcedCards = 148;      // face, suit per card
    static constexpr std::uint8_t kTrumpSuit = 10;        // kForcedSuit of a trump play
    // Returned card k of a forced play of n cards: identifier, spare, face, suit.
    static constexpr std::size_t kReturnedWidth = 4;
    static constexpr std::size_t ForcedCard(std::size_t k) { return kForcedCards + kCardWidth * k; }
    static constexpr std::size_t Returned(std::size_t n, std::size_t k) {
        return kForcedCards + 1 + kCardWidth * n + kReturnedWidth * k;
    }
};

// Command 7, client to server: the player's play, its cards as identifiers.
struct PlayCardsFields : PlayHeadFields {
    static constexpr std::size_t kLeads = kResultByte;    // kLead when leading, kFollow when following
    static constexpr std::uint8_t kFollow = 1;
    static constexpr std::uint8_t kLead = 2;
    static constexpr std::size_t kMaxCards = 25;
};

}  // namespace zorvan
