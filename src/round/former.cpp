/*
 * Swaps the table between trick histories: a press while g_FormerViewIdle holds hides all three
 * and shows g_TrickHist1, then starts Timerformer, and its tick or a second press runs
 * EndFormerView, which shows g_TrickHist0 again and sets the flag back. Outside a game a first
 * press does nothing, and without BuildFormerViewTimer no tick ends the view.
 */
#include "round/former.h"

#include "core/client.h"
#include "round/trick_table.h"

namespace zorvan {

void ToggleFormerView(Client& c) {
    auto& r = c.round;
    if (!r.g_FormerViewIdle) {
        EndFormerView(c);
        return;
    }
    if (!r.g_GameInProgress) return;
    r.g_FormerViewIdle = false;
    HideEntries(c, r.g_TrickHist0, 33);
    HideEntries(c, r.g_TrickHist1, 33);
    HideEntries(c, r.g_TrickHist2, 33);
    ShowEntries(c, r.g_TrickHist1);
    c.main.Operation[0].ZOrder(0);
    c.main.Operation[1].ZOrder(0);
    if (r.Timerformer) r.Timerformer->setEnabled(true);
}

void EndFormerView(Client& c) {
    auto& r = c.round;
    if (r.Timerformer) r.Timerformer->setEnabled(false);
    HideEntries(c, r.g_TrickHist2, 33);
    HideEntries(c, r.g_TrickHist1, 33);
    ShowEntries(c, r.g_TrickHist0);
    r.g_FormerViewIdle = true;
}

void BuildFormerViewTimer(Client& c) {
    auto& r = c.round;
    if (r.Timerformer) return;
    r.Timerformer = c.os.loop.makeTimer(Guarded(c, [&c] { EndFormerView(c); }));
    r.Timerformer->setInterval(1500);
}

}  // namespace zorvan
