// Checks every packet the server sends against the ranges the client reads, and follows the
// play stream of one table to recompute what the server decided.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/commands.h"
#include "protocol/round.h"
#include "protocol/settle.h"
#include "protocol/table.h"
#include "server/table.h"

namespace zorvan::server::test {

// Seats and suits travel as one-hot bit masks, with seat s sent as 1 << s, so exactly one of the
// four low bits must be set: 1, 2, 4 and 8 pass, while 0, 3 and 16 fail.
inline bool OneHot(int b) { return b == 1 || b == 2 || b == 4 || b == 8; }
inline bool Suit(int s) { return OneHot(s); }
// Faces 15 and 16 pass with any suit byte, even 0, but faces 2 to 14 need a one-hot suit: a 7 with
// suit 0 fails.
inline bool FaceSuit(int face, int suit) {
    if (face == 15 || face == 16) return true;  // jokers: the suit field is not read
    return face >= 2 && face <= 14 && Suit(suit);
}
inline std::uint32_t Le32(const Packet& p, std::size_t o) {
    return p[o] | (p[o + 1] << 8) | (p[o + 2] << 16) | (std::uint32_t{p[o + 3]} << 24);
}
// A four-byte card code (deal, bottom): suit, face, spare, identifier.
inline bool CardCode(const Packet& p, std::size_t o) {
    // The identifier must lie in 0..107. Only the low four bits of the suit byte are checked, so
    // any upper bits set in it are ignored.
    return p[o + 3] < 108 && FaceSuit(p[o + 1], p[o] & 15);
}

// The face-suit cards of a play message (plain list or groups), or of a failed throw's forced play.
inline std::vector<std::pair<int, int>> PlayedCards(const Packet& p) {
    std::vector<std::pair<int, int>> out;
    using F = FailedThrowFields;
    // A failed throw is decoded only from its forced-play count and slots, and the cards counted
    // by kCount are not read at all.
    if (p[F::kStep] == F::kFailedThrow) {
        for (std::size_t k = 0; k < p[F::kForcedCount]; ++k) out.push_back({p[F::ForcedCard(k)], p[F::ForcedCard(k) + 1]});
        return out;
    }
    const int n = p[F::kCount];
    // Plays that are not throws, and throws whose suit is the mixed marker, store flat face-suit
    // pairs from kCards. Only a single-suit throw is written as groups.
    if (p[F::kType] != F::kThrowType || p[F::kSuit] == F::kMixedSuit) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
            out.push_back({p[F::kCards + 2 * k], p[F::kCards + 2 * k + 1]});
        return out;
    }
    std::size_t i = F::kCards;
    // The walk ends when the decoded cards reach the count or the cursor reaches the countdown
    // byte. A count larger than the groups hold therefore yields a shorter list rather than
    // reading past that offset.
    while (static_cast<int>(out.size()) < n && i < F::kTurnSeconds) {
        const int g = p[i];
        // Each group opens with a type byte: a single holds one card, a pair two, and a run twice
        // its length byte, so (kRun, 3, …) yields six cards. Any other type byte ends the walk.
        int cards = g == CardGroup::kSingle ? 1 : g == CardGroup::kPair ? 2 : g == CardGroup::kRun ? 2 * p[i + 1] : 0;
        if (!cards) break;
        const std::size_t first = g == CardGroup::kRun ? i + 2 : i + 1;
        for (int k = 0; k < cards; ++k) out.push_back({p[first + 2 * k], p[first + 2 * k + 1]});
        // Groups are separated by one spare byte. For example, a single at kCards has its card at
        // kCards+1..+2, and the next type byte is at kCards+4.
        i = first + 2 * static_cast<std::size_t>(cards) + 1;
    }
    return out;
}

inline int Points(const std::vector<std::pair<int, int>>& cards) {
    int s = 0;
    // Fives count 5, tens and kings (face 13) count 10, and every other face counts 0, whatever
    // the suit. For example, 5H TS KD AS gives 25.
    for (auto [f, suit] : cards) s += f == 5 ? 5 : (f == 10 || f == 13) ? 10 : 0;
    return s;
}

// Field ranges of one packet as the client reads them; returns a description of the first fault.
inline std::string CheckPacket(const Packet& p, int seat) {
    const int command = CommandOf(p);
    // Every fault text starts with the command number, so a collected fault names its packet type.
    auto fail = [&](const std::string& what) { return "command " + std::to_string(command) + ": " + what; };
    if (p[0] || p[1] || p[2]) return fail("bytes 0-2 not zero");
    switch (command) {
        case cmd::Deal: {
            using F = DealFields;
            // A deal must hold exactly 25 card codes at F::Card(i). Both levels and the trump rank
            // must lie in the face range 2..14.
            if (p[F::kCardCount] != 25) return fail("not 25 cards");
            for (std::size_t o : {F::kOwnLevel, F::kOtherLevel, F::kTrumpRank})
                if (p[o] < 2 || p[o] > 14) return fail("level byte " + std::to_string(o));
            // A dealer byte of 0 passes; any other value must name exactly one seat.
            if (p[F::kDealer] && !OneHot(p[F::kDealer])) return fail("dealer byte");
            for (std::size_t i = 0; i < 25; ++i)
                if (!CardCode(p, F::Card(i))) return fail("card " + std::to_string(i));
            // Only the last key byte is bounded, and its high bit must be clear.
            if (p[F::kResumeKey + 3] >= 128) return fail("resume key");
            return {};
        }
        case cmd::Trump: {
            using F = TrumpFields;
            const int kind = p[F::kKind];
            // A turn notice is checked only for its seat, and none of the call fields are read for
            // it.
            if (kind == F::kTurn) return OneHot(p[F::kTurnSeat]) ? std::string{} : fail("turn seat");
            if (kind != F::kSingle && kind != F::kPair && kind != F::kNoCall) return fail("kind");
            if (p[F::kStage] < 1 || p[F::kStage] > 3) return fail("stage");
            if (!(Suit(p[F::kSuit]) || p[F::kSuit] == 9 || p[F::kSuit] == 10)) return fail("suit");
            if (!OneHot(p[F::kDealer]) || !OneHot(p[F::kCaller])) return fail("dealer or caller seat");
            // A no-call must repeat its kind in kNobodyCalled and carry a bonus byte of exactly 1.
            if (kind == F::kNoCall && (p[F::kNobodyCalled] != F::kNoCall || p[F::kNoCallBonus] != 1))
                return fail("no-call marks");
            return {};
        }
        case cmd::Bottom: {
            using F = BottomFields;
            if (!OneHot(p[F::kTaker]) || p[F::kCardCount] != 8 || p[F::kBurySeconds] < 1) return fail("header");
            // Bottom cards are decoded only when the observing seat s is the taker (bit 1 << s). A
            // negative seat skips them for every packet.
            if (seat >= 0 && p[F::kTaker] == (1 << seat))
                for (std::size_t i = 0; i < 8; ++i)
                    if (!CardCode(p, F::Card(i))) return fail("bottom card");
            return {};
        }
        case cmd::Play: {
            using F = FailedThrowFields;
            // A zero count is a trick opening: only the next seat and the new-trick step are
            // checked, not the player, type or cards.
            if (p[F::kCount] == 0)
                return OneHot(p[F::kNext]) && p[F::kStep] == F::kNewTrick ? std::string{} : fail("trick opening");
            if (!OneHot(p[F::kPlayer]) || !OneHot(p[F::kNext])) return fail("seats");
            if (p[F::kCount] > 25 || p[F::kTurnSeconds] < 2) return fail("count or countdown");
            if (p[F::kStep] != 0 && p[F::kStep] != F::kNewTrick && p[F::kStep] != F::kFailedThrow &&
                p[F::kStep] != F::kLastTrick)
                return fail("byte 15");
            if (p[F::kType] < 1 || p[F::kType] > 4) return fail("type");
            const auto cards = PlayedCards(p);
            // A list cut short by an unknown group byte or by the countdown offset fails this
            // comparison.
            const std::size_t expect = p[F::kStep] == F::kFailedThrow ? p[F::kForcedCount] : p[F::kCount];
            if (cards.size() != expect) return fail("card list does not decode to its count");
            for (auto [f, s] : cards)
                if (!FaceSuit(f, s)) return fail("card");
            if (p[F::kRedFive] != 0 && p[F::kRedFive] != F::kRedFiveLost) return fail("byte 216");
            return {};
        }
        case cmd::RoundEnd: {
            using F = SettleFields;
            using B = SettleBlock;
            if (p[F::kBottomCount] != 8) return fail("bottom count");
            for (std::size_t j = 0; j < 8; ++j)
                if (!FaceSuit(p[F::BottomCard(j)], p[F::BottomCard(j) + 1])) return fail("bottom card");
            int winners = 0;
            // Each of the four settle blocks is read at its offset from F::Block(h). The highlight
            // bytes of all four are summed and must total 2.
            for (std::size_t h = 0; h < 4; ++h) {
                const std::size_t b = F::Block(h);
                if (p[b + B::kTotal] >= 128) return fail("total");
                if (p[b + B::kLevel] < 1 || p[b + B::kLevel] > 40) return fail("level");
                if (p[b + B::kResult] > 1 || p[b + B::kDealerStatus] > 2) return fail("result or dealer status");
                if (!OneHot(p[b + B::kSeat])) return fail("seat");
                winners += p[F::Highlight(h)];
            }
            return winners == 2 ? std::string{} : fail("highlights");
        }
        // These commands have no field check, so they always pass.
        case cmd::Table: case cmd::Login: case cmd::Chat: case cmd::PlayerLeft: case cmd::TableClosed:
        case cmd::ReconnectResult:
            return {};
        case cmd::PlayerInfo: {
            using F = PlayerInfoFields;
            if (!OneHot(p[F::kReceiver]) || !OneHot(p[F::kSeat])) return fail("seats");
            // The avatar is read as a NUL-terminated string: 'm' or 'w' followed by a number from
            // 1 to 10. For example, m7 and w10 pass, while m0, m11 and x3 fail.
            const std::string avatar(reinterpret_cast<const char*>(&p[F::kAvatar]));
            if (avatar.size() < 2 || avatar.size() > 3 || (avatar[0] != 'm' && avatar[0] != 'w')) return fail("avatar");
            const int n = std::stoi(avatar.substr(1));
            if (n < 1 || n > 10) return fail("avatar number");
            if (p[F::kAccount] == 0 || p[F::kNickname] == 0) return fail("account or nickname empty");
            if (p[F::kReady] > 1 || p[F::kNoProps] != 0) return fail("flags");
            return {};
        }
        case cmd::PlayerReady:
            // Passes only with a ready byte of exactly 1 and a non-zero first account byte.
            return p[PlayerReadyFields::kReady] == 1 && p[PlayerReadyFields::kAccount] ? std::string{} : fail("ready");
        case cmd::PropMessage: case cmd::PropAction: case cmd::PropScoreInfo:
            // Prop messages: relayed with the sender's seat, or the server's box prizes (seat 0).
            return OneHot(p[PropFields::kSender]) || (command == cmd::PropScoreInfo && p[PropFields::kSender] == 0)
                       ? std::string{}
                       : fail("prop message sender");
        default:
            // Any command not listed in the switch is reported, so a newly sent command needs a
            // case here.
            return fail("unexpected command");
    }
}

}  // namespace zorvan::server::test
