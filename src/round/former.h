// The previous-trick view: the "previous trick" button shows the trick before the one on the
// table for a second and a half (Timerformer), or until it is pressed again.
#pragma once

namespace zorvan {
struct Client;
// The button: shows the previous trick, or, while it shows, brings the current one back.
void ToggleFormerView(Client& c);
void EndFormerView(Client& c);  // the Timerformer tick: the current trick is back
// Creates Timerformer once.
void BuildFormerViewTimer(Client& c);
}  // namespace zorvan
