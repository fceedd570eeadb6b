// zorvan-server: the game server over TCP. Plain POSIX sockets and poll; every game decision is
// in the socket-free core (server.h, table.h).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "server/server.h"

using namespace zorvan::server;
using zorvan::Packet;

namespace {

// Set only by OnSignal. The main loop checks it once per pass, so SIGINT or SIGTERM ends the loop
// once the current poll returns, and poll's EINTR is let through for this.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

const char* kUsage =
    "usage: zorvan-server [--port N] [--listen ADDR] [--bots N] [--seed S] [--turn-seconds T]\n"
    "                     [--fast] [--trace] [--threes] [--props] [--ad-page URL]\n"
    "  --port N          TCP port (default 5000; 0 picks a free one, printed on standard output)\n"
    "  --listen ADDR     IPv4 address to listen on (default 127.0.0.1)\n"
    "  --bots N          bots filling empty seats, 0-4 (4: one table of bots plays on its own)\n"
    "  --seed S          seed for shuffles and bot choices (default: from the clock)\n"
    "  --turn-seconds T  play countdown in seconds, 2-99 (default 20)\n"
    "  --fast            shorten every server-side wait (tests)\n"
    "  --trace           log every packet in hex\n"
    "  --threes          the 3s of the trump suit and its colour partner are trumps\n"
    "  --props           the tables play with props: box prizes (command 46) before each round end\n"
    "  --ad-page URL     the operator's page sent with every login (http or https, at most 100 characters)\n"
    "  -h, --help        this text\n";

// Status 2 marks bad command-line input and status 3 a failure to set up the listening socket, as
// main uses them.
[[noreturn]] void Fail(const std::string& message, int status) {
    std::cerr << "zorvan-server: " << message << "\n";
    std::exit(status);
}

// The whole string must be a decimal number. An empty string, trailing characters, overflow
// reported through errno, or a value outside lo..hi ends the program with status 2. Example:
// "--bots 5" fails because 5 > 4, and "12x" fails because end points at 'x'.
long Number(const std::string& option, const char* value, long lo, long hi) {
    if (!value) Fail(option + " needs a value\n" + kUsage, 2);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(value, &end, 10);
    if (errno || end == value || *end || v < lo || v > hi)
        Fail(option + " expects a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" + value + "'", 2);
    return v;
}

// Counts milliseconds on the monotonic clock from the first call, which returns 0. Changing the
// wall clock therefore never moves pacing or the server's timers.
std::int64_t NowMs() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Local time as HH:MM:SS, used only to prefix log lines.
std::string Stamp() {
    const auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char buf[32];
    std::strftime(buf, sizeof buf, "%H:%M:%S", std::localtime(&t));
    return buf;
}

// One log line per event; a line repeated many times in a row (a client flooding the same
// mistake) is summarised instead of written ten thousand times.
struct Logger {
    std::string last;
    long repeats = 0;
    // For a run of identical lines, the first copy and two repeats print, the third repeat prints
    // the notice instead, and later repeats are only counted. The next different line first
    // reports the count. Example: five identical lines print three copies and the notice, then
    // "last line repeated 4 times" once a new line arrives.
    void operator()(const std::string& line) {
        if (line == last) {
            if (++repeats == 3) std::cerr << Stamp() << " (repeating; further copies counted)\n";
            if (repeats >= 3) return;
        } else {
            if (repeats >= 3) std::cerr << Stamp() << " (last line repeated " << repeats << " times)\n";
            last = line;
            repeats = 0;
        }
        std::cerr << Stamp() << " " << line << "\n";
    }
};

// Writes two lowercase hex digits per byte, high nibble first, with no separators. Only --trace
// uses it.
std::string Hex(const Packet& p) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : p) {
        s.push_back(d[b >> 4]);
        s.push_back(d[b & 15]);
    }
    return s;
}

// A client dispatches at most one packet per 50 ms tick and holds 128 in its receive ring: the
// server paces each connection (a burst of 32, then one packet per 50 ms) so that a burst
// (a reconnect's queued packets, say) never overflows it.
constexpr int kBurst = 32;
// The refill rate is one token per 50 ms, so once the burst is spent a connection can begin at
// most 20 packets per second.
constexpr int kPaceMs = 50;
// A queue longer than this marks a connection that does not read, and collect closes it.
constexpr std::size_t kMaxQueued = 8192;
// How long the listening socket stays out of poll after an accept fails with a hard error.
constexpr std::int64_t kAcceptPauseMs = 100;

// Per-socket state, keyed by fd in main. The in buffer holds received bytes that do not yet make a
// whole 272-byte packet. The out queue holds whole packets, and sentOfFront counts the bytes of
// the front packet already written after a partial send. tokens and tokenAt form the pacing
// bucket: a token is spent only when a packet begins, never on its continuation.
struct Connection {
    int fd = -1;
    std::vector<std::uint8_t> in;
    std::deque<Packet> out;
    std::size_t sentOfFront = 0;
    double tokens = kBurst;
    std::int64_t tokenAt = 0;
    std::string peer;
};

}  // namespace

// Parses the options and opens the listening socket, then runs one thread. Each pass advances the
// server's clock, moves its output into the per-connection queues, writes what pacing allows,
// polls, accepts new sockets and feeds whole packets to the server.
int main(int argc, char** argv) {
    Options opt;
    int port = 5000;
    std::string listenAddr = "127.0.0.1";
    bool trace = false, seeded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Each option that takes a value consumes the next argument with ++i. v is null when the
        // option comes last, and Number reports that.
        if (a == "--port") port = static_cast<int>(Number(a, v, 0, 65535)), ++i;
        else if (a == "--bots") opt.bots = static_cast<int>(Number(a, v, 0, 4)), ++i;
        else if (a == "--seed") opt.seed = static_cast<std::uint64_t>(Number(a, v, 0, 0x7FFFFFFFL)), seeded = true, ++i;
        else if (a == "--turn-seconds") opt.turnSeconds = static_cast<int>(Number(a, v, 2, 99)), ++i;
        else if (a == "--listen") {
            if (!v) Fail("--listen needs an address\n" + std::string(kUsage), 2);
            listenAddr = v;
            ++i;
        } else if (a == "--fast") opt.fast = true;
        else if (a == "--trace") trace = true;
        else if (a == "--threes") opt.threes = true;
        else if (a == "--props") opt.props = true;
        else if (a == "--ad-page") {
            if (!v) Fail("--ad-page needs an address\n" + std::string(kUsage), 2);
            opt.adPage = v;
            ++i;
            // rfind(prefix, 0) can match only at position 0, so this is a starts-with test.
            const bool web = opt.adPage.rfind("http://", 0) == 0 || opt.adPage.rfind("https://", 0) == 0;
            // Rejects spaces, control characters and every byte outside printable ASCII, which
            // includes each byte of a UTF-8 multibyte character.
            const bool plain = std::all_of(opt.adPage.begin(), opt.adPage.end(),
                                           [](unsigned char ch) { return ch > 0x20 && ch < 0x7f; });
            if (!web || !plain || opt.adPage.size() > 100)
                Fail("--ad-page needs an http or https address of at most 100 printable characters", 2);
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else Fail("unknown option '" + a + "'\n" + kUsage, 2);
    }
    if (!seeded) opt.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the kernel choose a port. getsockname then reads back the real port for the
    // startup line.
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, listenAddr.c_str(), &addr.sin_addr) != 1) Fail("'" + listenAddr + "' is not an IPv4 address", 2);
    const int lfd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (lfd < 0) Fail(std::string("cannot create a socket: ") + std::strerror(errno), 3);
    int one = 1;
    // Lets a restarted server bind the port while earlier connections still linger.
    setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        if (errno == EADDRINUSE) Fail("port " + std::to_string(port) + " on " + listenAddr + " is already in use", 3);
        Fail("cannot listen on " + listenAddr + ":" + std::to_string(port) + ": " + std::strerror(errno), 3);
    }
    if (listen(lfd, 64) < 0) Fail(std::string("listen failed: ") + std::strerror(errno), 3);
    socklen_t len = sizeof addr;
    getsockname(lfd, reinterpret_cast<sockaddr*>(&addr), &len);
    // This goes to standard output with endl, so a script waiting for it sees it at once. All
    // logging goes to standard error.
    std::cout << "zorvan-server listening on " << listenAddr << ":" << ntohs(addr.sin_port) << std::endl;

    // Ignoring SIGPIPE stops a write to a vanished peer from killing the process. Each send also
    // passes MSG_NOSIGNAL.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    Logger logger;
    auto log = [&](const std::string& line) { logger(line); };
    Server server(opt, log);
    // The fd doubles as the connection id the Server sees in Connected, Received and Closed. After
    // a close, a later accept can reuse the same number.
    std::map<int, Connection> conns;  // by connection number (the fd)
    std::int64_t acceptPausedUntil = 0;

    // tellServer is false when the Server asked for the close itself through TakeCloses, so it is
    // not told about a close it already knows of.
    auto closeConn = [&](int id, bool tellServer) {
        auto it = conns.find(id);
        if (it == conns.end()) return;
        close(it->second.fd);
        conns.erase(it);
        if (tellServer) server.Closed(id);
    };
    // Moves the server's packets and close requests into the socket layer. Packets for ids that
    // are no longer open are dropped. It runs after every step that can produce output, so the
    // queues are current before the next write pass.
    auto collect = [&] {
        for (auto& o : server.TakeOutput()) {
            auto it = conns.find(o.conn);
            if (it == conns.end()) continue;
            if (trace) log("out " + std::to_string(o.conn) + " cmd " + std::to_string(o.packet[3]) + " " + Hex(o.packet));
            it->second.out.push_back(o.packet);
        }
        for (int id : server.TakeCloses()) closeConn(id, false);
        std::vector<int> slow;
        for (auto& [id, c] : conns)
            if (c.out.size() > kMaxQueued) slow.push_back(id);
        // Ids are gathered first because closeConn erases from conns, which would break the loop
        // over it.
        for (int id : slow) {
            log("connection " + std::to_string(id) + " does not read its packets; closed");
            closeConn(id, true);
        }
    };

    while (!g_stop) {
        const std::int64_t now = NowMs();
        server.Advance(now);
        collect();
        // Write what the pacing allows.
        std::vector<int> broken;
        for (auto& [id, c] : conns) {
            // Tokens grow by elapsed time divided by 50 ms, capped at 32. Example: 120 ms after
            // the last refill, a connection holding 0.5 tokens has 2.9 and may begin two packets.
            c.tokens = std::min<double>(kBurst, c.tokens + static_cast<double>(now - c.tokenAt) / kPaceMs);
            c.tokenAt = now;
            // A partly sent packet is always finished, whatever the tokens. Packets therefore
            // never interleave on the wire, and each is charged exactly once.
            while (!c.out.empty() && (c.sentOfFront > 0 || c.tokens >= 1)) {
                const Packet& p = c.out.front();
                const ssize_t n = send(c.fd, p.data() + c.sentOfFront, p.size() - c.sentOfFront, MSG_NOSIGNAL);
                if (n < 0) {
                    // EAGAIN means the kernel buffer is full, and the rest waits for a later pass.
                    // Any other error marks the connection broken, and it is closed after this
                    // loop.
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) broken.push_back(id);
                    break;
                }
                if (c.sentOfFront == 0) c.tokens -= 1;
                c.sentOfFront += static_cast<std::size_t>(n);
                if (c.sentOfFront == p.size()) {
                    c.out.pop_front();
                    c.sentOfFront = 0;
                }
            }
        }
        for (int id : broken) closeConn(id, true);

        // After a failed accept (out of descriptors) the listening socket stays readable: it is
        // left out of the poll for a moment instead of spinning on it.
        const bool accepting = NowMs() >= acceptPausedUntil;
        // poll ignores a negative fd. The listener's slot therefore stays at index 0 in both
        // cases, and the read loop below always starts at 1.
        std::vector<pollfd> fds{{accepting ? lfd : -1, POLLIN, 0}};
        bool pacing = false;
        for (auto& [id, c] : conns) {
            short ev = POLLIN;
            // POLLOUT is requested only when a write could actually happen. Asking for it with no
            // tokens left would wake poll at once and spin.
            if (!c.out.empty() && (c.sentOfFront > 0 || c.tokens >= 1)) ev |= POLLOUT;
            if (!c.out.empty()) pacing = true;
            fds.push_back({c.fd, ev, 0});
        }
        // The timeout is at most one second. It shrinks to the server's next timer, to one pacing
        // tick while anything is queued, and to the end of an accept pause. Example: a wake 300 ms
        // away with packets queued gives 50 ms.
        std::int64_t wait = 1000;
        const std::int64_t wake = server.NextWake();
        if (wake != INT64_MAX) wait = std::clamp<std::int64_t>(wake - NowMs(), 0, 1000);
        if (pacing) wait = std::min<std::int64_t>(wait, kPaceMs);
        if (!accepting) wait = std::clamp<std::int64_t>(acceptPausedUntil - NowMs(), 0, wait);
        // EINTR, as from the stop signals, just loops back to check g_stop. Any other poll error
        // ends the server.
        if (poll(fds.data(), fds.size(), static_cast<int>(wait)) < 0 && errno != EINTR) break;

        if (fds[0].revents & POLLIN) {
            // The listener is non-blocking, so accepting repeats until EAGAIN empties the backlog.
            for (;;) {
                sockaddr_in peer{};
                socklen_t pl = sizeof peer;
                const int fd = accept4(lfd, reinterpret_cast<sockaddr*>(&peer), &pl, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                        log(std::string("accept failed (") + std::strerror(errno) + ") with " +
                            std::to_string(conns.size()) + " connections open; pausing new connections");
                        acceptPausedUntil = NowMs() + kAcceptPauseMs;
                    }
                    break;
                }
                // Packets are small and paced. Turning off Nagle's algorithm sends each one
                // without waiting for earlier data to be acknowledged.
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                Connection c;
                c.fd = fd;
                // A new connection starts with a full burst and its refill clock set to now.
                c.tokenAt = NowMs();
                char buf[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &peer.sin_addr, buf, sizeof buf);
                c.peer = std::string(buf) + ":" + std::to_string(ntohs(peer.sin_port));
                conns[fd] = std::move(c);
                server.Connected(fd);
                log("connection " + std::to_string(fd) + " from " + conns[fd].peer + " (" +
                    std::to_string(conns.size()) + " open)");
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            const int id = fds[i].fd;
            // POLLHUP and POLLERR lead to a recv as well, so that recv reports the end or the
            // error and the connection is closed.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            auto it = conns.find(id);
            if (it == conns.end()) continue;
            std::uint8_t buf[65536];
            const ssize_t n = recv(id, buf, sizeof buf, 0);
            // A return of 0 means the peer closed the connection in an orderly way.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                if (!it->second.in.empty())
                    log("connection " + std::to_string(id) + " closed with " + std::to_string(it->second.in.size()) +
                        " bytes of an incomplete packet");
                closeConn(id, true);
                log("connection " + std::to_string(id) + " closed (" + std::to_string(conns.size()) + " open)");
                // The server may have queued packets for the remaining players in response to this
                // close.
                collect();
                continue;
            }
            // A transient failure; the data is read on a later pass.
            if (n < 0) continue;
            auto& in = it->second.in;
            in.insert(in.end(), buf, buf + n);
            std::size_t off = 0;
            // Brings the server's clock up to date before it handles these packets, since poll may
            // have slept for up to a second.
            server.Advance(NowMs());
            // Packets have a fixed size of 272 bytes, and a trailing fragment stays in the buffer
            // until the rest arrives. Example: 600 buffered bytes give two packets and leave 56.
            while (in.size() - off >= 272) {
                Packet p;
                std::memcpy(p.data(), in.data() + off, 272);
                off += 272;
                if (trace) log("in " + std::to_string(id) + " cmd " + std::to_string(p[3]) + " " + Hex(p));
                server.Received(id, p);
            }
            in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(off));
            collect();
        }
    }
    // On stop, sockets are closed without telling the server.
    for (auto& [id, c] : conns) close(c.fd);
    close(lfd);
    log("stopped");
    return 0;
}
