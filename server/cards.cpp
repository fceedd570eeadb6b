/*
 * Operations on card lists: membership, removal, and turning identifiers into held cards and back,
 * plus a suit's colour partner and log names for cards and suits. Cards are compared by value with
 * std::find.
 */
#include "server/cards.h"

#include <algorithm>

#include "rules/notation.h"

namespace zorvan::server {

using namespace zorvan::rules;

bool Holds(const Cards& hand, CardValue v) { return std::find(hand.begin(), hand.end(), v) != hand.end(); }

// Each listed card removes one equal copy, and cards not in hand are skipped. Listing a value
// twice removes two copies.
void RemoveCards(Cards& hand, const Cards& cards) {
    for (CardValue v : cards) {
        auto it = std::find(hand.begin(), hand.end(), v);
        if (it != hand.end()) hand.erase(it);
    }
}

// A repeated id, an id outside 0..kPackSize-1 or a card not held rejects the whole list. An empty
// list gives empty Cards.
std::optional<Cards> HeldCards(const Cards& hand, const std::vector<int>& ids) {
    Cards out;
    for (int id : ids) {
        if (id < 0 || id >= kPackSize) return std::nullopt;
        const CardValue v = CardOfId(id);
        if (!Holds(hand, v) || Holds(out, v)) return std::nullopt;
        out.push_back(v);
    }
    return out;
}

std::vector<int> Ids(const Cards& cards) {
    std::vector<int> ids;
    for (CardValue v : cards) ids.push_back(ind(v));
    return ids;
}

int ColourPartner(int suit) {
    switch (suit) {
        case kDiamonds: return kHearts;
        case kHearts: return kDiamonds;
        case kClubs: return kSpades;
        case kSpades: return kClubs;
        default: return 0;
    }
}

std::string CardsText(const Cards& cards) {
    std::string s;
    for (CardValue v : cards) s += (s.empty() ? "" : " ") + CardName(v);
    return s;
}

const char* SuitName(int suit) {
    switch (suit) {
        case kDiamonds: return "diamonds";
        case kClubs: return "clubs";
        case kHearts: return "hearts";
        case kSpades: return "spades";
        // Jokers have suits 9 and 10 here; ColourPartner gives them 0.
        case 9: return "small jokers";
        case 10: return "big jokers";
        default: return "?";
    }
}

}  // namespace zorvan::server
