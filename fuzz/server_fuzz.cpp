// The reference server's packet handling: a logged-in connection (and a second one that is not)
// sends arbitrary packets while virtual time runs; the server never breaks and only ever sends
// whole packets to connections it knows.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "server/server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvan::server;
    using zorvan::Packet;
    Options o;
    o.bots = 3;
    o.fast = true;
    Server server(o, nullptr);
    std::int64_t now = 0;
    server.Connected(1);
    server.Connected(2);
    Packet login{};
    login[3] = 18;
    login[14] = 1;
    std::memcpy(&login[16], "fuzz", 4);
    server.Received(1, login);
    for (std::size_t at = 0; at < size; at += 273) {
        Packet p{};
        const std::size_t n = std::min<std::size_t>(272, size - at);
        std::memcpy(p.data(), data + at, n);
        const int conn = at + 272 < size && data[at + 272] % 5 == 0 ? 2 : 1;
        server.Received(conn, p);
        now += 50 + (at % 7) * 500;
        server.Advance(now);
        for (const auto& out : server.TakeOutput())
            if (out.conn != 1 && out.conn != 2) std::abort();
        (void)server.TakeCloses();
    }
    return 0;
}
