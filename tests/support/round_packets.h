// Builders of the round's server packets: the deal, the bottom, the call decisions, and a plain hand.
#pragma once
#include <vector>

#include "protocol/commands.h"
#include "rules/card.h"
#include "support/table_fixture.h"

namespace zorvan::testing {

using rules::CardValue;
using rules::MakeCard;

inline void PutCard(Packet& p, std::size_t off, CardValue v) { Put32LE(p, off, static_cast<std::uint32_t>(v)); }

// Command 1 with the given cards.
inline Packet Deal(const std::vector<CardValue>& cards, int trumpRank, int dealer = 0, int seconds = 15) {
    Packet p = MakePacket(1);
    p[8] = static_cast<std::uint8_t>(cards.size());
    p[9] = static_cast<std::uint8_t>(seconds);
    p[10] = 2;
    p[11] = 2;
    p[12] = static_cast<std::uint8_t>(trumpRank);
    p[13] = static_cast<std::uint8_t>(dealer);
    for (std::size_t i = 0; i < cards.size(); ++i) PutCard(p, 16 + 4 * i, cards[i]);
    return p;
}

// Command 3: the bottom goes to `taker`.
inline Packet Bottom(int taker, const std::vector<CardValue>& cards, int seconds = 30) {
    Packet p = MakePacket(3);
    p[6] = static_cast<std::uint8_t>(taker);
    p[8] = static_cast<std::uint8_t>(cards.size());
    p[12] = static_cast<std::uint8_t>(seconds);
    for (std::size_t i = 0; i < cards.size(); ++i) PutCard(p, 16 + 4 * i, cards[i]);
    return p;
}

// Command 2: a call result (kind 1, 2, 9) or a call turn (kind 4, byte 9 = the seat).
inline Packet Decision(int kind, int face, int stage, int suit, int dealer, int caller) {
    Packet p = MakePacket(2);
    p[8] = static_cast<std::uint8_t>(kind);
    p[9] = static_cast<std::uint8_t>(face);
    p[10] = static_cast<std::uint8_t>(stage);
    p[12] = static_cast<std::uint8_t>(suit);
    p[13] = static_cast<std::uint8_t>(dealer);
    p[14] = static_cast<std::uint8_t>(caller);
    return p;
}

// 25 plain cards without trump-rank cards for a rank of 7 (identifiers 0..24).
inline std::vector<CardValue> PlainHand() {
    std::vector<CardValue> cards;
    const int faces[] = {3, 4, 6, 8, 9, 11, 12};
    int id = 0;
    for (int suit : {1, 2, 4, 8})
        for (int f : faces)
            if (cards.size() < 25) cards.push_back(MakeCard(suit, f, id++));
    return cards;
}

}  // namespace zorvan::testing
