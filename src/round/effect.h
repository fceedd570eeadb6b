// The round's sound effects.
#pragma once

namespace zorvan {
struct Client;
// One effect, when the effects switch is on, at the full volume every effect of the table uses.
void RoundEffect(Client& c, const char* path);
}  // namespace zorvan
