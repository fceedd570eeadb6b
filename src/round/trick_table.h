// The trick tables of the round (cards played, pictures on the table, the last three tricks)
// and the card pictures they index: shared by the plays arriving from the server, the player's
// own turn and the previous-trick view.
#pragma once
#include <cstdint>

#include "state/round.h"
#include "ui/controls.h"

namespace zorvan {
struct Client;

// Entry k of position q, and the count of entries kept in entry 27.
inline std::int32_t& TableCount(TrickTable& t, int q) { return t[static_cast<std::size_t>(q)][27]; }
inline std::int32_t& TableEntry(TrickTable& t, int q, int k) {
    return t[static_cast<std::size_t>(q)][static_cast<std::size_t>(k)];
}

// The card pictures of screen position q (cardImage0..3).
ui::ControlArray<ui::Image>& CardArray(Client& c, int q);
// Hides, or shows in front, the pictures a trick table names (pictures from `limit` on are left alone).
void HideEntries(Client& c, TrickTable& t, int limit);
void ShowEntries(Client& c, TrickTable& t);
// The trick on the table becomes the previous one and its pictures go.
void ClearTable(Client& c);

}  // namespace zorvan
