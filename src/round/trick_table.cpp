/*
 * Gives each of the four screen positions its card pictures and shows or hides the pictures that a
 * trick table names. Clearing the table rotates the trick histories and hides the table pictures.
 */
#include "round/trick_table.h"

#include "core/client.h"

namespace zorvan {

// Any q other than 0, 1 or 2 falls through to cardImage3, so an out-of-range position never fails
// here.
ui::ControlArray<ui::Image>& CardArray(Client& c, int q) {
    switch (q) {
    case 0: return c.main.cardImage0;
    case 1: return c.main.cardImage1;
    case 2: return c.main.cardImage2;
    default: return c.main.cardImage3;
    }
}

void HideEntries(Client& c, TrickTable& t, int limit) {
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < TableCount(t, q) && k < 27; ++k) {
            int e = TableEntry(t, q, k);
            // Negative entries are skipped. Entries of `limit` or more stay as they are, so with
            // limit 25 an entry of 25 keeps its visibility.
            if (e >= 0 && e < limit) CardArray(c, q)[e].Visible = false;
        }
}

void ShowEntries(Client& c, TrickTable& t) {
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < TableCount(t, q) && k < 27; ++k) {
            int e = TableEntry(t, q, k);
            // Entries outside 0..32 are skipped.
            if (e < 0 || e >= 33) continue;
            CardArray(c, q)[e].Visible = true;
            CardArray(c, q)[e].ZOrder(0);
        }
}

namespace {
// The last three tricks move back by one; the newest starts empty.
void ShiftHistories(RoundState& r) {
    r.g_TrickHist2 = r.g_TrickHist1;
    r.g_TrickHist1 = r.g_TrickHist0;
    for (int q = 0; q < 4; ++q) TableCount(r.g_TrickHist0, q) = 0;
}
}  // namespace

void ClearTable(Client& c) {
    auto& r = c.round;
    ShiftHistories(r);
    // The pictures are hidden only after the histories shift. Pictures 25 and above stay as they
    // are.
    HideEntries(c, r.g_TablePics, 25);
    r.g_TrickPlays = 0;
}

}  // namespace zorvan
