// Real SOCKS5 proxies on loopback between a simulated client and the in-process server.
//
// The client runs in virtual time; its socket's far end is a real TCP connection to a proxy
// process (microsocks or danted) that the test starts. The proxy connects to a listener of the
// test, which hands the bytes to the server of the LocalTable. Every crossing is synchronous: what
// one side writes is read on the other side before virtual time goes on, so a round through a real
// proxy plays exactly like one on the simulated wire.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/local_table.h"

extern char** environ;

namespace zorvan::test {

inline bool HaveProgram(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// A loopback port nobody listens on right now.
inline int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline int ConnectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

inline bool Readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

// A proxy process in a process group of its own, its output in a log file; stopped on destruction.
class ProxyProcess {
public:
    ProxyProcess() = default;
    ProxyProcess(const ProxyProcess&) = delete;
    ProxyProcess& operator=(const ProxyProcess&) = delete;
    ~ProxyProcess() { Stop(); }

    // Starts argv with extra environment entries and waits until it accepts on port.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int port,
               const std::string& log) {
        argv_ = argv;
        env_ = env;
        port_ = port;
        log_ = log;
        return Restart();
    }
    bool Restart() {
        Stop();
        std::vector<char*> args, envp;
        for (auto& a : argv_) args.push_back(a.data());
        args.push_back(nullptr);
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        for (auto& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        int rc = posix_spawn(&pid_, args[0], &files, &attr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        for (int i = 0; i < 300; ++i) {
            int fd = ConnectLoopback(port_);
            if (fd >= 0) {
                ::close(fd);
                return true;
            }
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Kills the whole group and reaps it: once this returns, the kernel has closed its sockets.
    void Kill() { Signal(SIGKILL); }
    void Stop() { Signal(SIGTERM); }
    std::string Log() const {
        std::ifstream f(log_);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

private:
    void Signal(int sig) {
        if (pid_ <= 0) return;
        ::kill(-pid_, sig);
        for (int i = 0; i < 200 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::vector<std::string> argv_, env_;
    int port_ = 0;
    std::string log_;
    pid_t pid_ = -1;
};

// The far end of one client's socket: a real connection to the proxy, and the listener the proxy
// connects to on the game server's behalf.
class ProxyBridge {
public:
    ProxyBridge(LocalTable& t, LocalClient& me) : t_(t), me_(me) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        serverPort_ = ntohs(a.sin_port);

        auto& s = me.sim.socket;
        s.acceptConnect = [this](const std::string& host, int port) {
            CloseAll();
            if (host != "127.0.0.1") return false;
            toProxy_ = ConnectLoopback(port);
            return toProxy_ >= 0;
        };
        s.farEndReceives = [this](std::span<const std::uint8_t> b) { ClientWrote(b); };
        me.toClient = [this](const Packet& p) { ServerWrote(p); };
        me.closeClient = [this] { ServerClosed(); };
        me.poll = [this] { Poll(); };
    }
    ~ProxyBridge() {
        CloseAll();
        ::close(listener_);
    }
    int serverPort() const { return serverPort_; }
    int handshakeReplies = 0;

private:
    static bool SendAll(int fd, std::span<const std::uint8_t> b) {
        while (!b.empty()) {
            auto n = ::send(fd, b.data(), b.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            b = b.subspan(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Reads exactly n bytes (a relay passes everything on); fewer when the connection ends.
    static std::vector<std::uint8_t> ReadExactly(int fd, std::size_t n) {
        std::vector<std::uint8_t> out(n);
        std::size_t got = 0;
        while (got < n && Readable(fd, 5000)) {
            auto r = ::recv(fd, out.data() + got, n - got, 0);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        out.resize(got);
        return out;
    }

    void AcceptPending() {
        if (fromProxy_ >= 0 || !Readable(listener_, 0)) return;
        fromProxy_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fromProxy_ >= 0) t_.ServerConnected(me_);
    }

    void ClientWrote(std::span<const std::uint8_t> b) {
        if (toProxy_ < 0) return;
        AcceptPending();
        if (!SendAll(toProxy_, b)) return;
        if (fromProxy_ >= 0) {
            // The stream runs: the same bytes come out at the server's end.
            auto got = ReadExactly(fromProxy_, b.size());
            if (!got.empty()) t_.FromClient(me_, got);
            return;
        }
        // A handshake message: the proxy's whole answer (it may close after it).
        std::vector<std::uint8_t> reply;
        bool closed = false;
        for (int wait = 5000; Readable(toProxy_, wait); wait = 30) {
            std::uint8_t buf[512];
            auto r = ::recv(toProxy_, buf, sizeof buf, 0);
            if (r <= 0) {
                closed = true;
                break;
            }
            reply.insert(reply.end(), buf, buf + r);
        }
        ++handshakeReplies;
        if (!reply.empty()) me_.sim.socket.deliver(reply);
        if (closed) {
            ::close(toProxy_);
            toProxy_ = -1;
            me_.sim.socket.farClose();
        }
        AcceptPending();
    }

    void ServerWrote(const Packet& p) {
        if (fromProxy_ < 0 || toProxy_ < 0) return;
        if (!SendAll(fromProxy_, p)) return;
        auto got = ReadExactly(toProxy_, p.size());
        if (!got.empty()) me_.sim.socket.deliver(got);
    }

    void ServerClosed() {
        if (fromProxy_ >= 0) {
            ::shutdown(fromProxy_, SHUT_RDWR);
            ::close(fromProxy_);
            fromProxy_ = -1;
        }
        if (toProxy_ >= 0) {
            // The proxy passes the close on.
            while (Readable(toProxy_, 2000)) {
                std::uint8_t buf[512];
                if (::recv(toProxy_, buf, sizeof buf, 0) <= 0) break;
            }
            ::close(toProxy_);
            toProxy_ = -1;
        }
        me_.sim.socket.farClose();
    }

    // What happens without anyone writing: the proxy went away, or the client closed its socket.
    void Poll() {
        int st = me_.sim.socket.state();
        if (toProxy_ >= 0 && st != platform::Socket::kConnected && st != platform::Socket::kConnecting) {
            CloseAll();
            return;
        }
        if (toProxy_ >= 0 && Readable(toProxy_, 0)) {
            std::uint8_t buf[512];
            auto r = ::recv(toProxy_, buf, sizeof buf, 0);
            if (r <= 0) {
                ::close(toProxy_);
                toProxy_ = -1;
                me_.sim.socket.farClose();
            } else {
                me_.sim.socket.deliver(std::vector<std::uint8_t>(buf, buf + r));
            }
        }
        if (fromProxy_ >= 0 && Readable(fromProxy_, 0)) {
            std::uint8_t buf[512];
            auto r = ::recv(fromProxy_, buf, sizeof buf, 0);
            if (r <= 0) {
                ::close(fromProxy_);
                fromProxy_ = -1;
                t_.server().Closed(me_.conn);
            } else {
                t_.FromClient(me_, std::span<const std::uint8_t>(buf, static_cast<std::size_t>(r)));
            }
        }
    }

    void CloseAll() {
        if (toProxy_ >= 0) ::close(toProxy_);
        toProxy_ = -1;
        if (fromProxy_ >= 0) {
            ::close(fromProxy_);
            fromProxy_ = -1;
            t_.server().Closed(me_.conn);
        }
    }

    LocalTable& t_;
    LocalClient& me_;
    int listener_ = -1, serverPort_ = 0;
    int toProxy_ = -1, fromProxy_ = -1;
};

}  // namespace zorvan::test
