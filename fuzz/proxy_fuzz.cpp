// The SOCKS5 handshake: a client in connection mode 5 on the simulated platform gets an arbitrary
// byte stream from its proxy (greeting reply, authentication reply, connect reply, then game
// packets), cut into segments. It logs in, shows a failure message or times out, and never breaks.
// The first input byte chooses whether the client has a user name to offer.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/sim_world.h"

namespace {
const char* ProxyLine(bool withUser) {
    return withUser ? "alice$key1$10.1.2.3$8000$一号房$5$127.0.0.1$1080$用户$pw$0$$$1$0"
                    : "alice$key1$10.1.2.3$8000$一号房$5$127.0.0.1$1080$$$0$$$1$0";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    try {
        zorvan::fuzz::SimWorld w(ProxyLine(data[0] & 1));
        ++data;
        --size;
        zorvan::fuzz::FeedInSegments(w.sim, w.loop, data, size, 24, 20, 100);
        // Long enough for the handshake's time-out to fire when the proxy went silent.
        w.loop.runFor(16000);
    } catch (const zorvan::platform::ProgramEnded&) {
    }
    return 0;
}
