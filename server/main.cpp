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

#include "protocol/commands.h"
#include "server/server.h"

using namespace zorvan::server;
using zorvan::Packet;

namespace {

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

[[noreturn]] void Fail(const std::string& message, int status) {
    std::cerr << "zorvan-server: " << message << "\n";
    std::exit(status);
}

long Number(const std::string& option, const char* value, long lo, long hi) {
    if (!value) Fail(option + " needs a value\n" + kUsage, 2);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(value, &end, 10);
    if (errno || end == value || *end || v < lo || v > hi)
        Fail(option + " expects a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" + value + "'", 2);
    return v;
}

std::int64_t NowMs() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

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
constexpr int kPaceMs = 50;
constexpr std::size_t kMaxQueued = 8192;
constexpr std::int64_t kAcceptPauseMs = 100;

struct Connection {
    int fd = -1;
    std::vector<std::uint8_t> in;
    std::deque<Packet> out;
    std::size_t sentOfFront = 0;
    double tokens = kBurst;
    std::int64_t tokenAt = 0;
    std::string peer;
    // The pacing lets the front packet go (or it is half written already).
    bool mayWrite() const { return !out.empty() && (sentOfFront > 0 || tokens >= 1); }
};

struct CommandLine {
    Options opt;
    int port = 5000;
    std::string listenAddr = "127.0.0.1";
    bool trace = false;
};

// Only an http or https address of at most 100 printable characters goes into the login result.
void CheckAdPage(const std::string& url) {
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    const bool plain = std::all_of(url.begin(), url.end(), [](unsigned char ch) { return ch > 0x20 && ch < 0x7f; });
    if (!web || !plain || url.size() > 100)
        Fail("--ad-page needs an http or https address of at most 100 printable characters", 2);
}

const char* Value(const std::string& option, const char* v) {
    if (!v) Fail(option + " needs an address\n" + kUsage, 2);
    return v;
}

// Every option but the help; false for one it does not know.
bool ParseOption(CommandLine& c, const std::string& a, const char* v, int& i, bool& seeded) {
    auto number = [&](long lo, long hi) {
        ++i;
        return Number(a, v, lo, hi);
    };
    if (a == "--port") c.port = static_cast<int>(number(0, 65535));
    else if (a == "--bots") c.opt.bots = static_cast<int>(number(0, 4));
    else if (a == "--seed") c.opt.seed = static_cast<std::uint64_t>(number(0, 0x7FFFFFFFL)), seeded = true;
    else if (a == "--turn-seconds") c.opt.turnSeconds = static_cast<int>(number(2, 99));
    else if (a == "--listen") c.listenAddr = Value(a, v), ++i;
    else if (a == "--fast") c.opt.fast = true;
    else if (a == "--trace") c.trace = true;
    else if (a == "--threes") c.opt.threes = true;
    else if (a == "--props") c.opt.props = true;
    else if (a == "--ad-page") {
        c.opt.adPage = Value(a, v);
        ++i;
        CheckAdPage(c.opt.adPage);
    } else return false;
    return true;
}

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine c;
    bool seeded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (!ParseOption(c, a, i + 1 < argc ? argv[i + 1] : nullptr, i, seeded))
            Fail("unknown option '" + a + "'\n" + kUsage, 2);
    }
    if (!seeded) c.opt.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return c;
}

// The listening socket, bound and announced on standard output (with the port --port 0 got).
int Listen(const CommandLine& c) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(c.port));
    if (inet_pton(AF_INET, c.listenAddr.c_str(), &addr.sin_addr) != 1) Fail("'" + c.listenAddr + "' is not an IPv4 address", 2);
    const int lfd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (lfd < 0) Fail(std::string("cannot create a socket: ") + std::strerror(errno), 3);
    int one = 1;
    setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        if (errno == EADDRINUSE) Fail("port " + std::to_string(c.port) + " on " + c.listenAddr + " is already in use", 3);
        Fail("cannot listen on " + c.listenAddr + ":" + std::to_string(c.port) + ": " + std::strerror(errno), 3);
    }
    if (listen(lfd, 64) < 0) Fail(std::string("listen failed: ") + std::strerror(errno), 3);
    socklen_t len = sizeof addr;
    getsockname(lfd, reinterpret_cast<sockaddr*>(&addr), &len);
    std::cout << "zorvan-server listening on " << c.listenAddr << ":" << ntohs(addr.sin_port) << std::endl;
    return lfd;
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// The connections of the listening socket, fed to the socket-free server: each turn of Run
// advances the server's clock, writes what the pacing allows, waits in poll, then accepts and reads.
class Network {
public:
    Network(const CommandLine& c, int lfd) : trace_(c.trace), lfd_(lfd), server_(c.opt, [this](const std::string& l) { logger_(l); }) {}

    void Run() {
        while (!g_stop) {
            const std::int64_t now = NowMs();
            server_.Advance(now);
            Collect();
            WritePaced(now);
            const auto fds = Poll();
            if (fds.empty()) break;
            if (fds[0].revents & POLLIN) Accept();
            for (std::size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) Read(fds[i].fd);
        }
        for (auto& [id, c] : conns_) close(c.fd);
        close(lfd_);
        Log("stopped");
    }

private:
    void Log(const std::string& line) { logger_(line); }
    void Trace(const char* way, int id, const Packet& p) {
        if (trace_) Log(std::string(way) + " " + std::to_string(id) + " cmd " + std::to_string(zorvan::CommandOf(p)) + " " + Hex(p));
    }

    void CloseConn(int id, bool tellServer) {
        auto it = conns_.find(id);
        if (it == conns_.end()) return;
        close(it->second.fd);
        conns_.erase(it);
        if (tellServer) server_.Closed(id);
    }

    // The server's packets into the connections' queues, its closes done, and connections that do
    // not read their packets closed.
    void Collect() {
        for (auto& o : server_.TakeOutput()) {
            auto it = conns_.find(o.conn);
            if (it == conns_.end()) continue;
            Trace("out", o.conn, o.packet);
            it->second.out.push_back(o.packet);
        }
        for (int id : server_.TakeCloses()) CloseConn(id, false);
        std::vector<int> slow;
        for (auto& [id, c] : conns_)
            if (c.out.size() > kMaxQueued) slow.push_back(id);
        for (int id : slow) {
            Log("connection " + std::to_string(id) + " does not read its packets; closed");
            CloseConn(id, true);
        }
    }

    // Each connection earns one packet per kPaceMs, up to a burst of kBurst.
    void WritePaced(std::int64_t now) {
        std::vector<int> broken;
        for (auto& [id, c] : conns_) {
            c.tokens = std::min<double>(kBurst, c.tokens + static_cast<double>(now - c.tokenAt) / kPaceMs);
            c.tokenAt = now;
            if (!WriteQueued(c)) broken.push_back(id);
        }
        for (int id : broken) CloseConn(id, true);
    }

    // False when the connection is broken.
    static bool WriteQueued(Connection& c) {
        while (c.mayWrite()) {
            const Packet& p = c.out.front();
            const ssize_t n = send(c.fd, p.data() + c.sentOfFront, p.size() - c.sentOfFront, MSG_NOSIGNAL);
            if (n < 0) return WouldBlock();
            if (c.sentOfFront == 0) c.tokens -= 1;
            c.sentOfFront += static_cast<std::size_t>(n);
            if (c.sentOfFront == p.size()) {
                c.out.pop_front();
                c.sentOfFront = 0;
            }
        }
        return true;
    }

    // Waits for input, writable connections, the server's next event or the pacing; the listening
    // socket comes first. Empty when poll failed.
    std::vector<pollfd> Poll() {
        // After a failed accept (out of descriptors) the listening socket stays readable: it is
        // left out of the poll for a moment instead of spinning on it.
        const bool accepting = NowMs() >= acceptPausedUntil_;
        std::vector<pollfd> fds{{accepting ? lfd_ : -1, POLLIN, 0}};
        bool pacing = false;
        for (auto& [id, c] : conns_) {
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.mayWrite() ? POLLOUT : 0)), 0});
            pacing = pacing || !c.out.empty();
        }
        std::int64_t wait = 1000;
        const std::int64_t wake = server_.NextWake();
        if (wake != INT64_MAX) wait = std::clamp<std::int64_t>(wake - NowMs(), 0, 1000);
        if (pacing) wait = std::min<std::int64_t>(wait, kPaceMs);
        if (!accepting) wait = std::clamp<std::int64_t>(acceptPausedUntil_ - NowMs(), 0, wait);
        if (poll(fds.data(), fds.size(), static_cast<int>(wait)) < 0 && errno != EINTR) return {};
        return fds;
    }

    void Accept() {
        for (;;) {
            sockaddr_in peer{};
            socklen_t pl = sizeof peer;
            const int fd = accept4(lfd_, reinterpret_cast<sockaddr*>(&peer), &pl, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (!WouldBlock()) {
                    Log(std::string("accept failed (") + std::strerror(errno) + ") with " +
                        std::to_string(conns_.size()) + " connections open; pausing new connections");
                    acceptPausedUntil_ = NowMs() + kAcceptPauseMs;
                }
                return;
            }
            Open(fd, peer);
        }
    }

    void Open(int fd, const sockaddr_in& peer) {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Connection c;
        c.fd = fd;
        c.tokenAt = NowMs();
        char buf[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, buf, sizeof buf);
        c.peer = std::string(buf) + ":" + std::to_string(ntohs(peer.sin_port));
        conns_[fd] = std::move(c);
        server_.Connected(fd);
        Log("connection " + std::to_string(fd) + " from " + conns_[fd].peer + " (" + std::to_string(conns_.size()) + " open)");
    }

    // What arrived, cut into whole packets for the server; a closed or broken connection is
    // closed here too.
    void Read(int id) {
        auto it = conns_.find(id);
        if (it == conns_.end()) return;
        std::uint8_t buf[65536];
        const ssize_t n = recv(id, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && !WouldBlock())) {
            if (!it->second.in.empty())
                Log("connection " + std::to_string(id) + " closed with " + std::to_string(it->second.in.size()) +
                    " bytes of an incomplete packet");
            CloseConn(id, true);
            Log("connection " + std::to_string(id) + " closed (" + std::to_string(conns_.size()) + " open)");
            Collect();
            return;
        }
        if (n < 0) return;
        auto& in = it->second.in;
        in.insert(in.end(), buf, buf + n);
        std::size_t off = 0;
        server_.Advance(NowMs());
        for (; in.size() - off >= zorvan::kPacketSize; off += zorvan::kPacketSize) {
            Packet p;
            std::memcpy(p.data(), in.data() + off, zorvan::kPacketSize);
            Trace("in", id, p);
            server_.Received(id, p);
        }
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(off));
        Collect();
    }

    bool trace_;
    int lfd_;
    Logger logger_;
    Server server_;
    std::map<int, Connection> conns_;  // by connection number (the fd)
    std::int64_t acceptPausedUntil_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const CommandLine c = ParseCommandLine(argc, argv);
    const int lfd = Listen(c);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    Network(c, lfd).Run();
    return 0;
}
