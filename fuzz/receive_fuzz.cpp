// The client's receive path and dispatcher: a logged-in client on the simulated platform gets an
// arbitrary byte stream from the server, cut into segments; it handles it or ends on its fatal
// path, and never breaks.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/packets.h"
#include "fuzz/sim_world.h"

namespace {
// A client that logged in: the login result has been handled.
struct World : zorvan::fuzz::SimWorld {
    World() : SimWorld("alice$key1$127.0.0.1$5000$一号房$0$$0$$$0$$$1$0") {
        zorvan::Packet r{};
        r[3] = 18;
        r[15] = 1;
        sim.socket.deliver(std::vector<std::uint8_t>(r.begin(), r.end()));
        loop.runFor(200);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        World w;
        // The input is the stream as the server sent it (a recorded round is a seed); it arrives
        // in segments of lengths from a fixed sequence, the pump running between them.
        zorvan::fuzz::FeedInSegments(w.sim, w.loop, data, size, 700, 60, 200);
        w.loop.runFor(2000);
    } catch (const zorvan::platform::ProgramEnded&) {
    }
    return 0;
}
