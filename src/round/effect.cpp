/*
 * Plays one sound effect at volume 3000, and nothing while effects are off.
 */
#include "round/effect.h"

#include "media/effects.h"

namespace zorvan {

void RoundEffect(Client& c, const char* path) {
    if (!EffectsOn(c)) return;
    PlayEffect(c, path, false);
    SetEffectVolume(c, 3000);
}

}  // namespace zorvan
