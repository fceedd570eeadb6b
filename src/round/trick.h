// Trick play (command 6): the plays arriving from the server shown at the seats that made them.
// The player's own turn is in round/turn.h, the previous-trick view in round/former.h; both
// come with this header for the callers of the trick.
#pragma once

#include "protocol/commands.h"
#include "round/former.h"
#include "round/turn.h"

namespace zorvan {
struct Client;
void HandlePlay(Client& c, const Packet& p);
void DaPai(Client& c, const Packet& p);      // shows one play at the seat that made it
void DaPaiFail(Client& c, const Packet& p);  // a failed throw: the forced play, cards back
}  // namespace zorvan
