// The SOCKS5 handshake: a client in connection mode 5 on the simulated platform gets an arbitrary
// byte stream from its proxy (greeting reply, authentication reply, connect reply, then game
// packets), cut into segments. It logs in, shows a failure message or times out, and never breaks.
// The first input byte chooses whether the client has a user name to offer.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/client.h"
#include "core/startup.h"
#include "fuzz/segments.h"
#include "sim/sim_platform.h"

namespace {
constexpr const char* kLobby = "Quenlo山庄";

struct World {
    zorvan::sim::SimLoop loop;
    zorvan::sim::SimDesktop desk;
    zorvan::sim::SimPlatform sim{loop, desk};
    std::unique_ptr<zorvan::Client> c;
    explicit World(bool withUser) {
        sim.system.cmdline = withUser ? "alice$key1$10.1.2.3$8000$一号房$5$127.0.0.1$1080$用户$pw$0$$$1$0"
                                      : "alice$key1$10.1.2.3$8000$一号房$5$127.0.0.1$1080$$$0$$$1$0";
        desk.addRecorder(kLobby);
        c = std::make_unique<zorvan::Client>(sim.os);
        zorvan::StartUp(*c);
        loop.runFor(300);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    try {
        World w(data[0] & 1);
        ++data;
        --size;
        zorvan::fuzz::FeedInSegments(w.sim, w.loop, data, size, 24, 20, 100);
        // Long enough for the handshake's time-out to fire when the proxy went silent.
        w.loop.runFor(16000);
    } catch (const zorvan::platform::ProgramEnded&) {
    }
    return 0;
}
