/*
 * Implements the platform on Qt for Linux: timers, a nested wait, posted calls, a TCP socket,
 * window messages, message boxes, screen queries, a single-copy lock, tracing and downloads, all
 * gathered into one operating-system record for the core. Every call from the toolkit into the
 * core passes through Delivery::run. That call turns any escaping exception into an immediate
 * exit, then runs the after-event hook that makes the windows follow the model. Waits run nested
 * event loops, so deliveries can arrive inside a handler. The socket guards against this by
 * ignoring signals from stale sockets, and the window bus by collecting messages before delivering
 * any.
 */
#include "qt_platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHostInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScreen>
#include <QSocketNotifier>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <xcb/xcb.h>


namespace zorvan::qt {

// ---------------------------------------------------------------------------------------------
// Delivery

namespace {
// The one hook run after each delivery and before each wait; it is empty until setAfterEvent is
// called, and then both places skip it.
std::function<void()> g_afterEvent;
}  // namespace

void Delivery::setAfterEvent(std::function<void()> fn) { g_afterEvent = std::move(fn); }

// The hook runs only when fn returns normally, because both catch branches end the process with
// code 70, and ::_exit runs no destructors or atexit handlers.
void Delivery::run(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        // The core routes its own errors to the fatal path; anything else must still not unwind
        // through the toolkit.
        std::fprintf(stderr, "zorvan: unexpected error: %s\n", e.what());
        ::_exit(70);
    } catch (...) {
        std::fprintf(stderr, "zorvan: unexpected error\n");
        ::_exit(70);
    }
    // A handler that waits runs nested deliveries, which sync on their own; the outer one syncs
    // what the handler did after the wait.
    if (g_afterEvent) g_afterEvent();
}

// ---------------------------------------------------------------------------------------------
// Timers and the event loop

QtTimer::QtTimer(std::function<void()> tick) : tick_(std::move(tick)) {
    // A precise timer keeps the interval to the millisecond rather than letting the toolkit
    // coarsen it.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        auto tick = tick_;  // the timer may be destroyed by its own tick
        Delivery::run(tick);
    });
}

// The timer runs only when it is enabled and its interval is positive; an interval of zero or less
// stops it. start() begins a full interval afresh.
void QtTimer::restart() {
    if (enabled_ && interval_ > 0) timer_.start(interval_);
    else timer_.stop();
}

// While the timer is disabled the interval is only recorded, and it takes effect when the timer is
// next enabled.
void QtTimer::setInterval(int ms) {
    interval_ = ms;
    if (enabled_) restart();
}

// Enabling a timer that is already on does not restart it, so its current period runs on.
// Disabling always stops it.
void QtTimer::setEnabled(bool on) {
    bool was = enabled_;
    enabled_ = on;
    if (!on) timer_.stop();
    else if (!was) restart();
}

std::unique_ptr<platform::Timer> QtLoop::makeTimer(std::function<void()> tick) {
    return std::make_unique<QtTimer>(std::move(tick));
}

// The single shot belongs to the nested loop, so it dies with the loop. A negative wait is clamped
// to 0. During the wait, timers, socket data and posted calls are delivered inside the caller's
// handler.
void QtLoop::waitMs(int ms) {
    // What the handler did before its wait is on the screen during the wait (the last card of
    // a trick during the pause that follows it).
    if (g_afterEvent) g_afterEvent();
    QEventLoop nested;
    QTimer::singleShot(std::max(0, ms), Qt::PreciseTimer, &nested, &QEventLoop::quit);
    nested.exec();
}

// The call is queued to the application object, so fn runs on a later pass of the event loop,
// after the current handler has returned, and goes through Delivery::run like any event.
void QtLoop::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [fn = std::move(fn)] { Delivery::run(fn); },
                              Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Socket

QtSocket::QtSocket() { newSocket(); }
// The current socket is a child of this object; abort drops its connection before the toolkit
// deletes it.
QtSocket::~QtSocket() {
    if (sock_) sock_->abort();
}

// Each handler captures its own socket and does nothing once sock_ points elsewhere. A retired or
// aborted socket's late signals therefore never reach the core. A fresh socket also clears the
// error flag.
void QtSocket::newSocket() {
    sock_ = new QTcpSocket(this);
    failed_ = false;
    QTcpSocket* s = sock_;
    QObject::connect(s, &QTcpSocket::connected, this, [this, s] {
        if (s == sock_ && onConnected) Delivery::run(onConnected);
    });
    QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
        if (s != sock_) return;
        // The span points into bytes, which lives only until the delivery returns, so onData must
        // copy anything it keeps.
        QByteArray bytes = s->readAll();
        if (bytes.isEmpty() || !onData) return;
        std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size()));
        Delivery::run([&] { onData(view); });
    });
    QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
        if (s == sock_ && onClose) Delivery::run(onClose);
    });
    QObject::connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
        // A close by the remote end is not an error here; it arrives as disconnected, through
        // onClose.
        if (s != sock_ || e == QAbstractSocket::RemoteHostClosedError) return;
        failed_ = true;
        if (onError) Delivery::run(onError);
    });
}

// The socket in use is set aside: it finishes sending what it holds, and is dropped after 2 s.
void QtSocket::retire() {
    // Disconnecting old from this object cuts its handlers first. If the socket is already
    // unconnected it is deleted at once. Otherwise it is deleted on disconnection or after the
    // forced abort, whichever comes first; the single shot's context is old, so the abort is
    // dropped if old is gone by then.
    QTcpSocket* old = sock_;
    sock_ = nullptr;
    old->disconnect(this);
    if (old->state() == QAbstractSocket::UnconnectedState) {
        old->deleteLater();
    } else {
        QObject::connect(old, &QTcpSocket::disconnected, old, &QObject::deleteLater);
        QTimer::singleShot(2000, old, [old] {
            old->abort();
            old->deleteLater();
        });
        old->disconnectFromHost();
    }
    newSocket();
}

// Any earlier connection is dropped without a goodbye, and the new one starts on a fresh socket
// that uses IPv4 only.
void QtSocket::connect(const std::string& host, int port) {
    abort();
    sock_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port), QIODevice::ReadWrite,
                         QAbstractSocket::IPv4Protocol);
}

// The error flag outranks the toolkit's state until the next fresh socket. Host lookup and closing
// map to codes of their own, and any other state counts as connecting.
int QtSocket::state() const {
    if (failed_) return kError;
    switch (sock_->state()) {
    case QAbstractSocket::UnconnectedState: return kClosed;
    case QAbstractSocket::HostLookupState: return 4;
    case QAbstractSocket::ConnectingState: return kConnecting;
    case QAbstractSocket::ConnectedState: return kConnected;
    case QAbstractSocket::ClosingState: return 8;
    default: return kConnecting;
    }
}

// Bytes are dropped silently unless the socket is connected; write only queues them, and the event
// loop sends them.
void QtSocket::send(std::span<const std::uint8_t> bytes) {
    if (sock_->state() != QAbstractSocket::ConnectedState) return;
    sock_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void QtSocket::close() { retire(); }

// Unlike close, this discards any unsent data at once instead of letting the socket finish
// sending.
void QtSocket::abort() {
    QTcpSocket* old = sock_;
    sock_ = nullptr;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
    newSocket();
}

// The lookup blocks until it resolves. The first IPv4 address is returned, or an empty string when
// there is none.
std::string QtSocket::resolveIPv4(const std::string& host) {
    const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) return a.toString().toStdString();
    return {};
}

// ---------------------------------------------------------------------------------------------
// Window messages

UnixWindowBus::UnixWindowBus() {
    // The single-shot reserve timer re-reads peers whose line has not fully arrived.
    reserve_.setSingleShot(true);
    QObject::connect(&reserve_, &QTimer::timeout, [this] { serve(); });
}
UnixWindowBus::~UnixWindowBus() { stopListening(); }

bool UnixWindowBus::exists(const std::string& caption) { return winmsg::Exists(caption); }

// A failed post is only traced; the caller gets no result.
void UnixWindowBus::post(const std::string& caption, int msg, long w, long l) {
    std::string why;
    if (!winmsg::Post(caption, {msg, w, l}, &why) && trace) trace("window message not posted: " + why);
}

// Any earlier listener is closed first. The call returns false, with the reason in error, when the
// listening socket cannot be opened; otherwise the notifier calls serve whenever its descriptor
// becomes readable.
bool UnixWindowBus::listen(const std::string& ownCaption, std::function<long(int, long, long)> procedure,
                           std::string* error) {
    stopListening();
    if (!listener_.open(ownCaption, error)) return false;
    listener_.trace = [this](const std::string& line) {
        if (trace) trace(line);
    };
    procedure_ = std::move(procedure);
    notifier_ = new QSocketNotifier(listener_.fd(), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { serve(); });
    return true;
}

// This can be called when nothing is listening, because deleting a null notifier does nothing; the
// destructor and endProgram both call it.
void UnixWindowBus::stopListening() {
    reserve_.stop();
    delete notifier_;
    notifier_ = nullptr;
    listener_.close();
}

void UnixWindowBus::serve() {
    // Collected first and delivered afterwards: a procedure may wait in a nested event loop, where
    // this notifier fires again, or stop listening altogether.
    std::vector<winmsg::Message> got;
    listener_.serve([&](const winmsg::Message& m) { got.push_back(m); });
    // A peer that connected without its line yet is read again shortly, never waited for.
    if (listener_.hasOpenConnections() && !reserve_.isActive()) reserve_.start(listener_.msUntilNextServe());
    // A copy keeps the procedure alive even if a delivery calls listen again and replaces
    // procedure_.
    auto proc = procedure_;
    if (!proc) return;
    for (const auto& m : got) Delivery::run([&] { proc(m.msg, m.wParam, m.lParam); });
}

// ---------------------------------------------------------------------------------------------
// Dialogs, screen, system, resources

void QtDialogs::messageBox(const std::string& text, const std::string& title) {
    // With ZORVAN_HEADLESS exactly "1", the text goes to standard error and the call returns at
    // once, as if the box had been answered.
    if (trace) trace("message box: " + title + ": " + text);
    const char* headless = std::getenv("ZORVAN_HEADLESS");
    if (headless && std::string(headless) == "1") {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    // Plain text keeps any markup-like characters in the message from being interpreted as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The size falls back to 1024×768 when the toolkit reports no primary screen.
int QtScreen::widthPx() const {
    auto* s = QGuiApplication::primaryScreen();
    return s ? s->size().width() : 1024;
}

int QtScreen::heightPx() const {
    auto* s = QGuiApplication::primaryScreen();
    return s ? s->size().height() : 768;
}

namespace {
// Returns null when the platform is not X11 or no native connection is available; callers then
// skip the X queries.
xcb_connection_t* X11Connection() {
    if (QGuiApplication::platformName() != "xcb") return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The only-if-exists flag means a name the server does not yet know comes back as none rather than
// being created.
xcb_atom_t Atom(xcb_connection_t* conn, const std::string& name) {
    auto cookie = xcb_intern_atom(conn, 1, static_cast<uint16_t>(name.size()), name.c_str());
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(conn, cookie, nullptr);
    if (!r) return XCB_ATOM_NONE;
    xcb_atom_t a = r->atom;
    std::free(r);
    return a;
}
}  // namespace

// A window manager that follows the extended window-manager hints puts a window id on the root
// window's check property. A reply of at least 4 bytes, the size of one id, counts as present. A
// platform other than X11 is assumed to have a window manager.
bool WindowManagerPresent() {
    xcb_connection_t* conn = X11Connection();
    if (!conn) return true;
    xcb_atom_t check = Atom(conn, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return false;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    auto cookie = xcb_get_property(conn, 0, root, check, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* r = xcb_get_property_reply(conn, cookie, nullptr);
    bool present = r && xcb_get_property_value_length(r) >= 4;
    std::free(r);
    return present;
}

// Wayland always composites. On X11 a compositing manager owns the selection _NET_WM_CM_S followed
// by the screen number. That number is read from DISPLAY after a dot that follows the colon:
// ":0.1" gives 1, while "host:0" gives 0.
bool QtScreen::supportsOpacity() const {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith("wayland")) return true;
    if (platform != "xcb") return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* conn = x11->connection();
    int screen = 0;
    if (const char* d = std::getenv("DISPLAY")) {
        if (const char* dot = std::strrchr(d, '.'); dot && std::strchr(d, ':') < dot) screen = std::atoi(dot + 1);
    }
    std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    auto atomCookie = xcb_intern_atom(conn, 1, static_cast<uint16_t>(name.size()), name.c_str());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(conn, atomCookie, nullptr);
    if (!atom) return false;
    bool has = false;
    if (atom->atom != XCB_ATOM_NONE) {
        auto ownerCookie = xcb_get_selection_owner(conn, atom->atom);
        if (auto* owner = xcb_get_selection_owner_reply(conn, ownerCookie, nullptr)) {
            has = owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
    }
    std::free(atom);
    return has;
}

// The command line joins the arguments after the program name with single spaces, so zorvan a$b c
// gives "a$b c". Tracing is on only when ZORVAN_TRACE is exactly "1".
QtSystem::QtSystem(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine_ += ' ';
        commandLine_ += argv[i];
    }
    const char* t = std::getenv("ZORVAN_TRACE");
    tracing_ = t && std::string(t) == "1";
}

QtSystem::~QtSystem() {
    releaseLock();
    if (log_) std::fclose(log_);
}

std::string QtSystem::programDir() const { return QCoreApplication::applicationDirPath().toStdString(); }

// A process that already holds the lock is never its own second copy. If the folder cannot be
// prepared, the check reports no other copy, so the program still starts. tryLock(0) does not
// wait.
bool QtSystem::anotherCopyRunning() {
    if (lock_) return false;
    std::string dir = winmsg::WindowsDir();
    std::string why;
    if (!winmsg::PrepareDir(dir, &why)) {
        trace("second-copy check: " + why);
        std::fprintf(stderr, "zorvan: %s\n", why.c_str());
        return false;
    }
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(dir + "/zorvan.lock"));
    lock->setStaleLockTime(0);  // a lock whose process is gone is taken over; age alone never counts
    if (!lock->tryLock(0)) return true;
    lock_ = std::move(lock);
    return false;
}

// Unlocking before reset frees the lock for a next copy; this is called from the destructor and
// from endProgram.
void QtSystem::releaseLock() {
    if (lock_) lock_->unlock();
    lock_.reset();
}

// An unset variable and an empty one both come back as an empty string.
std::string QtSystem::getEnv(const std::string& name) const {
    const char* v = std::getenv(name.c_str());
    return v ? v : "";
}

void QtSystem::trace(const std::string& line) {
    if (!tracing_) return;
    // Opened once and kept open; each line is flushed, so a crash loses nothing already traced.
    if (!log_) {
        // The log is opened in append mode, so earlier sessions' lines are kept; if it cannot be
        // opened, the line is dropped and the next call tries again.
        log_ = std::fopen((programDir() + "/zorvan.log").c_str(), "ab");
        if (!log_) return;
    }
    std::timespec ts;
    std::timespec_get(&ts, TIME_UTC);
    std::tm tm;
    localtime_r(&ts.tv_sec, &tm);
    char stamp[40];
    std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    // The stamp gains milliseconds: tv_nsec 123456789 appends ".123 ". With 19 characters for the
    // date and time, the stamp fits in 40 bytes.
    std::snprintf(stamp + n, sizeof stamp - n, ".%03d ", static_cast<int>(ts.tv_nsec / 1000000) % 1000);
    std::fputs(stamp, log_);
    std::fwrite(line.data(), 1, line.size(), log_);
    std::fputc('\n', log_);
    std::fflush(log_);
}

void QtSystem::openUrl(const std::string& url) {
    trace("open " + url);
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

// ---------------------------------------------------------------------------------------------
// Downloads

QtDownloads::QtDownloads() = default;
QtDownloads::~QtDownloads() { delete net_; }

bool QtDownloads::start(const std::string& url, std::function<void(bool, std::vector<std::uint8_t>)> done) {
    // The cap is 16 MiB; a larger body fails the download.
    constexpr qint64 kMaxBytes = 16 << 20;
    const QString u = QString::fromStdString(url);
    const bool http = u.startsWith("http://", Qt::CaseInsensitive);
    if (!http) {
        QString path = u.startsWith("file://", Qt::CaseInsensitive) ? QUrl(u).toLocalFile() : u;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [path, done = std::move(done)] {
            std::vector<std::uint8_t> bytes;
            std::ifstream in(path.toStdString(), std::ios::binary);
            bool ok = static_cast<bool>(in);
            if (ok) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            Delivery::run([&] { done(ok && !in.bad(), std::move(bytes)); });
        }, Qt::QueuedConnection);
        return true;
    }
    QUrl target(u);
    if (!target.isValid()) return false;
    if (!net_) net_ = new QNetworkAccessManager;
    QNetworkRequest request(target);
    // Redirects are not followed, so a 3xx answer fails the 2xx check below. A transfer that
    // stalls for 15 s is aborted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply* reply = net_->get(request);
    if (!reply) return false;
    // The flag is shared by both handlers. Progress past the cap aborts the reply once, and
    // finished then reports failure even though the reply was cut short.
    auto overflow = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, overflow](qint64 got, qint64) {
        if (got > kMaxBytes && !*overflow) {
            *overflow = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, overflow, done = std::move(done)] {
        // deleteLater keeps the reply valid until this handler has finished reading it.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = !*overflow && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        std::vector<std::uint8_t> bytes;
        if (ok) {
            QByteArray b = reply->readAll();
            bytes.assign(b.begin(), b.end());
        }
        Delivery::run([&] { done(ok, std::move(bytes)); });
    });
    return true;
}

// Each component's trace hook goes to system.trace, so every trace line lands in one log file.
QtPlatform::QtPlatform(int argc, char** argv)
    : system(argc, argv),
      os{loop, socket, windows, dialogs, screen, system, resources, audio, [this] { endProgram(0); }, &downloads,
         &webViews, &plugins} {
    plugins.trace = [this](const std::string& s) { system.trace(s); };
    windows.trace = [this](const std::string& s) { system.trace(s); };
    dialogs.trace = [this](const std::string& s) { system.trace(s); };
    audio.trace = [this](const std::string& s) { system.trace(s); };
    webViews.trace = [this](const std::string& s) { system.trace(s); };
#if ZORVAN_WITH_WEBVIEW
    os.webViews = &webViews;
#endif
}

// Listening stops and the socket is dropped before the lock is released, so a next copy can start.
// The streams are flushed by hand because _exit does not flush stdio.
void QtPlatform::endProgram(int code) {
    system.trace("end of program");
    windows.stopListening();
    socket.abort();
    system.releaseLock();
    std::fflush(stdout);
    std::fflush(stderr);
    // Exiting from inside nested event loops: nothing below us may run again.
    ::_exit(code);
}

}  // namespace zorvan::qt
