// The simulated platform a test runs a client core on: a virtual clock, a desktop of windows and
// the platform over both, and a client made on it. Every fixture builds its client through these.
#pragma once
#include <memory>

#include "core/client.h"
#include "sim/sim_platform.h"

namespace zorvan::test {

struct SimWorld {
    sim::SimLoop loop;
    sim::SimDesktop desk;
    sim::SimPlatform sim{loop, desk};
};

// A client made with the world (for tests that prepare nothing before it exists).
struct SimWorldClient : SimWorld {
    Client c{sim.os};
};

// A client made later, when the test has set up the world first (a lobby, a program folder), or
// made again.
struct SimWorldLateClient : SimWorld {
    std::unique_ptr<Client> c;
    Client& make() {
        c = std::make_unique<Client>(sim.os);
        return *c;
    }
};

}  // namespace zorvan::test
