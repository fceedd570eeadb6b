/*
 * Exercises the Qt backends against real loopback servers and files: downloads, the event loop's
 * timers and posted calls, and the TCP socket. All of them deliver results through Qt's event
 * loop, and nothing in a test runs that loop on its own. Each asynchronous check therefore goes
 * through Until, which pumps events until a condition holds or time runs out. The servers are
 * created inside each test and listen on ports the system chooses, so tests do not depend on any
 * fixed port.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qt_platform.h"

namespace zorvan::qt {
namespace {

// Pumps Qt events in slices of at most 20 ms until pred holds or ms (3000 by default) have passed.
bool Until(const std::function<bool()>& pred, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Evaluated once more after the loop, so a condition that became true during the last slice
    // still counts as success.
    return pred();
}

// A one-shot HTTP server on the loopback interface: answers every request with `response`.
struct TinyHttp {
    QTcpServer server;
    QByteArray response;
    explicit TinyHttp(QByteArray r) : response(std::move(r)) {
        // Port 0 lets the system choose a free port, and url reads it back through serverPort.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // Each readyRead drains what has arrived, and the server answers only once a chunk
                // holds the blank line that ends the request headers.
                if (!s->readAll().contains("\r\n\r\n")) return;
                s->write(response);
                // Closing after the write ends the HTTP/1.0 exchange; the Content-Length header
                // also bounds the body.
                s->disconnectFromHost();
            });
        });
    }
    std::string url(const char* path) const {
        return "http://127.0.0.1:" + std::to_string(server.serverPort()) + path;
    }
};

TEST(QtDownloads, FetchesLoopbackHttpAndLocalFilesAndReportsFailures) {
    QtDownloads d;
    TinyHttp ok("HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nGIF89a");
    TinyHttp missing("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    // The table below expects a failure here, so a redirect is not followed to its Location.
    TinyHttp moved("HTTP/1.0 302 Found\r\nLocation: http://example.com/x.gif\r\nContent-Length: 0\r\n\r\n");
    // TempDir ends in a path separator, so the name can be appended directly.
    const std::string file = ::testing::TempDir() + "zorvan-download.bin";
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("abc", f);
        std::fclose(f);
    }
    struct Case { std::string url; bool ok; std::string bytes; };
    // Every failing case expects empty bytes, whether the cause is an HTTP error, a redirect or a
    // path that does not exist.
    const Case cases[] = {
        {ok.url("/a.gif"), true, "GIF89a"}, {missing.url("/b.gif"), false, ""},
        {moved.url("/c.gif"), false, ""},   {file, true, "abc"},
        {"file://" + file, true, "abc"},    {"/nonexistent/zorvan.gif", false, ""},
    };
    for (const auto& k : cases) {
        int calls = 0;
        bool got = false;
        std::string bytes;
        // start succeeds even for the path that does not exist; such a failure is reported only
        // through the callback.
        ASSERT_TRUE(d.start(k.url, [&](bool okay, std::vector<std::uint8_t> b) {
            ++calls;
            got = okay;
            bytes.assign(b.begin(), b.end());
        })) << k.url;
        // Even local files must not call back from inside start.
        EXPECT_EQ(calls, 0) << k.url << ": the result arrives later";
        ASSERT_TRUE(Until([&] { return calls > 0; })) << k.url;
        EXPECT_EQ(got, k.ok) << k.url;
        EXPECT_EQ(bytes, k.bytes) << k.url;
    }
    std::remove(file.c_str());
}

TEST(QtLoop, WaitKeepsDeliveringTimersAndPostedCalls) {
    QtLoop loop;
    int ticks = 0, posted = 0;
    // A new timer starts disabled and needs both an interval and setEnabled before it ticks.
    auto timer = loop.makeTimer([&] { ++ticks; });
    EXPECT_FALSE(timer->enabled());
    timer->setInterval(20);
    timer->setEnabled(true);
    loop.post([&] { ++posted; });
    auto start = loop.nowMs();
    loop.waitMs(150);
    EXPECT_GE(loop.nowMs() - start, 150);
    // At a 20 ms interval, 150 ms allows up to 7 ticks; requiring only 4 leaves room for
    // scheduling delays.
    EXPECT_GE(ticks, 4);
    EXPECT_EQ(posted, 1);
    timer->setEnabled(false);
    int before = ticks;
    loop.waitMs(60);
    EXPECT_EQ(ticks, before);
}

TEST(QtLoop, ATimerMayDestroyItselfInItsTick) {
    QtLoop loop;
    std::unique_ptr<platform::Timer> timer;
    int ticks = 0;
    // The tick destroys the timer that is running it. The loop must survive this and must not tick
    // that timer again.
    timer = loop.makeTimer([&] { ++ticks; timer.reset(); });
    timer->setInterval(10);
    timer->setEnabled(true);
    loop.waitMs(60);
    EXPECT_EQ(ticks, 1);
}

// The server side records every byte the client sends in fromClient, and each socket callback
// increments its own counter.
struct SocketTest : ::testing::Test {
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    QByteArray fromClient;
    QtSocket socket;
    std::vector<std::uint8_t> received;
    int closes = 0, errors = 0, connects = 0;
    void SetUp() override {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            // Appends rather than assigns, because one send can arrive over several readyRead
            // signals.
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { fromClient += peer->readAll(); });
        });
        socket.onData = [this](std::span<const std::uint8_t> b) { received.insert(received.end(), b.begin(), b.end()); };
        socket.onClose = [this] { ++closes; };
        socket.onError = [this] { ++errors; };
        socket.onConnected = [this] { ++connects; };
    }
};

TEST_F(SocketTest, ConnectSendReceiveAndThePeerClosing) {
    EXPECT_EQ(socket.state(), platform::Socket::kClosed);
    socket.connect("127.0.0.1", server.serverPort());
    // Waits for the server to have accepted as well, because peer is dereferenced further on.
    ASSERT_TRUE(Until([&] { return socket.state() == platform::Socket::kConnected && peer; }));
    EXPECT_EQ(connects, 1);
    std::vector<std::uint8_t> packet(272, 0);
    packet[3] = 18;
    socket.send(packet);
    ASSERT_TRUE(Until([&] { return fromClient.size() == 272; }));
    EXPECT_EQ(fromClient[3], 18);
    // 544 bytes is two 272-byte packets; the test only waits for the total to arrive.
    peer->write(QByteArray(544, '\x06'));
    ASSERT_TRUE(Until([&] { return received.size() == 544; }));
    peer->disconnectFromHost();
    ASSERT_TRUE(Until([&] { return closes == 1; }));
    EXPECT_EQ(socket.state(), platform::Socket::kClosed);
    EXPECT_EQ(errors, 0);
}

TEST_F(SocketTest, GracefulCloseStillDeliversWhatWasWritten) {
    socket.connect("127.0.0.1", server.serverPort());
    ASSERT_TRUE(Until([&] { return socket.state() == platform::Socket::kConnected && peer; }));
    // 272 × 50 = 13,600 bytes are queued and the socket is closed at once. The state becomes
    // kClosed immediately, yet the peer still receives every byte.
    socket.send(std::vector<std::uint8_t>(272 * 50, 0x16));
    socket.close();
    EXPECT_EQ(socket.state(), platform::Socket::kClosed);
    ASSERT_TRUE(Until([&] { return fromClient.size() == 272 * 50; }));
    EXPECT_EQ(closes, 0);  // our own close is no close event
}

TEST_F(SocketTest, ARefusedConnectionReportsAnError) {
    // The port is read before the server closes, so the connect targets a port where nobody
    // listens and is refused.
    quint16 port = server.serverPort();
    server.close();
    socket.connect("127.0.0.1", port);
    ASSERT_TRUE(Until([&] { return errors == 1; }));
    EXPECT_EQ(socket.state(), platform::Socket::kError);
    // close also resets the state from kError back to kClosed.
    socket.close();
    EXPECT_EQ(socket.state(), platform::Socket::kClosed);
}

}  // namespace
}  // namespace zorvan::qt
