// Lists of cards as the table keeps them (a hand, a trick, the bottom): membership, removal,
// identifiers, and the names the log gives cards and suits.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/decide.h"

namespace zorvan::server {

bool Holds(const Cards& hand, CardValue v);
void RemoveCards(Cards& hand, const Cards& cards);
// The cards of a list of identifiers, all distinct and all in `hand`; nullopt otherwise.
std::optional<Cards> HeldCards(const Cards& hand, const std::vector<int>& ids);
std::vector<int> Ids(const Cards& cards);

// The colour partner of a suit: hearts and diamonds, spades and clubs (0 for the jokers).
int ColourPartner(int suit);

std::string CardsText(const Cards& cards);
const char* SuitName(int suit);

}  // namespace zorvan::server
