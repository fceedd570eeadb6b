/*
 * Carries the platform's event plumbing for Windows on one hidden message-only window. Timer
 * ticks, closures posted to the loop and socket notifications all arrive there as messages, and
 * MessageProc routes them through global tables. Every callback passes through Delivery::run,
 * which ends the process on any exception and otherwise runs the after-event hook. The same file
 * also holds the window message bus, dialogs, system services and local-file downloads.
 * WinPlatform wires their trace hooks into the system log.
 */
#include "win_platform.h"

#include <ws2tcpip.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>


#include "win_renderer.h"
#include "win_text.h"

namespace zorvan::win {
namespace {

// Private message numbers above WM_APP, so they cannot collide with system messages.
constexpr UINT kPostMessage = WM_APP + 1;
constexpr UINT kSocketMessage = WM_APP + 2;

std::function<void()> g_afterEvent;
// Maps SetTimer ids to their live timers. Ids start at 1 and only grow, so one id is never reused
// for another timer.
std::map<UINT_PTR, WinTimer*> g_timers;
UINT_PTR g_nextTimer = 1;
// Only one socket receives events: the most recently constructed one.
WinSocket* g_socket = nullptr;

LRESULT CALLBACK MessageProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_TIMER: {
        // A tick for an id no longer in the table, from a timer destroyed after the message was
        // queued, is ignored.
        auto it = g_timers.find(w);
        if (it != g_timers.end()) it->second->fire();
        return 0;
    }
    case kPostMessage: {
        // Takes ownership of the closure that post allocated, so it is deleted once this case
        // returns.
        std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(l));
        Delivery::run(*fn);
        return 0;
    }
    case kSocketMessage:
        // wParam carries the socket; lParam packs the event and its error code.
        if (g_socket) g_socket->event(static_cast<SOCKET>(w), WSAGETSELECTEVENT(l), WSAGETSELECTERROR(l));
        return 0;
    default: return DefWindowProcW(hwnd, msg, w, l);
    }
}

void Stderr(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Delivery

void Delivery::setAfterEvent(std::function<void()> fn) { g_afterEvent = std::move(fn); }

void Delivery::afterEvent() {
    if (g_afterEvent) g_afterEvent();
}

// Any exception ends the process with code 70. The after-event hook runs only after a normal
// return.
void Delivery::run(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        // The core routes its own errors to the fatal path; anything else must still not unwind
        // through the system's window procedures.
        Stderr(std::string("zorvan: unexpected error: ") + e.what() + "\n");
        ExitProcess(70);
    } catch (...) {
        Stderr("zorvan: unexpected error\n");
        ExitProcess(70);
    }
    afterEvent();
}

HWND MessageWindow() {
    // Built once on first use. HWND_MESSAGE gives a window that only receives messages and is
    // never shown.
    static HWND hwnd = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = MessageProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZorvanMessages";
        RegisterClassW(&wc);
        return CreateWindowExW(0, L"ZorvanMessages", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }();
    return hwnd;
}

// ---------------------------------------------------------------------------------------------
// Timers and the event loop

WinTimer::WinTimer(std::function<void()> tick) : id_(g_nextTimer++), tick_(std::move(tick)) { g_timers[id_] = this; }

WinTimer::~WinTimer() {
    // The system timer is killed before the id is dropped from the table, so no tick can arrive
    // for a deleted object.
    if (running_) KillTimer(MessageWindow(), id_);
    g_timers.erase(id_);
}

void WinTimer::restart() {
    if (enabled_ && interval_ > 0) {
        // SetTimer with an id already in use replaces that timer, so a running timer starts a new
        // period from now.
        SetTimer(MessageWindow(), id_, static_cast<UINT>(interval_), nullptr);
        running_ = true;
    } else if (running_) {
        KillTimer(MessageWindow(), id_);
        running_ = false;
    }
}

void WinTimer::setInterval(int ms) {
    interval_ = ms;
    // While the timer is disabled, the interval is only stored and takes effect when it is
    // enabled.
    if (enabled_) restart();
}

void WinTimer::setEnabled(bool on) {
    bool was = enabled_;
    enabled_ = on;
    // Enabling an already enabled timer does not restart it, so its current period runs on;
    // disabling always goes through restart and kills it.
    if (!on) restart();
    else if (!was) restart();
}

void WinTimer::fire() {
    // A tick queued before the timer was disabled is dropped.
    if (!enabled_) return;
    auto tick = tick_;  // the timer may be destroyed by its own tick
    Delivery::run(tick);
}

WinLoop::WinLoop() {
    QueryPerformanceFrequency(&freq_);
    QueryPerformanceCounter(&start_);
}

std::int64_t WinLoop::nowMs() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Milliseconds since the loop was made. At 10,000,000 counts per second, 25,000,000 counts
    // give 2500.
    return (now.QuadPart - start_.QuadPart) * 1000 / freq_.QuadPart;
}

std::unique_ptr<platform::Timer> WinLoop::makeTimer(std::function<void()> tick) {
    return std::make_unique<WinTimer>(std::move(tick));
}

void WinLoop::waitMs(int ms) {
    // What the handler did before its wait is on the screen during the wait.
    Delivery::afterEvent();
    // A negative wait is treated as zero, so the loop returns after the after-event hook.
    const std::int64_t end = nowMs() + std::max(0, ms);
    for (;;) {
        std::int64_t left = end - nowMs();
        if (left <= 0) return;
        // Sleeps until input arrives or the time left runs out; MWMO_INPUTAVAILABLE also wakes it
        // for input already in the queue.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // WM_QUIT is posted again so that the outer message loop still sees it and ends.
                PostQuitMessage(static_cast<int>(m.wParam));
                return;
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
            // Messages still queued once time is up are left for the caller's loop.
            if (nowMs() >= end) return;
        }
    }
}

void WinLoop::post(std::function<void()> fn) {
    auto* p = new std::function<void()>(std::move(fn));
    // The closure is freed by MessageProc after it runs, or here when the post fails.
    if (!PostMessageW(MessageWindow(), kPostMessage, 0, reinterpret_cast<LPARAM>(p))) delete p;
}

// ---------------------------------------------------------------------------------------------
// Socket

WinSocket::WinSocket() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    g_socket = this;
}

WinSocket::~WinSocket() {
    abort();
    g_socket = nullptr;
}

void WinSocket::connect(const std::string& host, int port) {
    abort();
    sock_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (sock_ == INVALID_SOCKET) {
        fail();
        return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(port));
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        std::string ip = resolveIPv4(host);
        if (ip.empty() || inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) {
            fail();
            return;
        }
    }
    // Asynchronous notification is set up before connect, so FD_CONNECT cannot be missed; it also
    // makes the socket non-blocking, which is why WSAEWOULDBLOCK counts as a connect still in
    // progress.
    WSAAsyncSelect(sock_, MessageWindow(), kSocketMessage, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE);
    state_ = kConnecting;
    if (::connect(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == SOCKET_ERROR &&
        WSAGetLastError() != WSAEWOULDBLOCK)
        fail();
}

void WinSocket::fail() {
    if (sock_ != INVALID_SOCKET) closesocket(sock_);
    sock_ = INVALID_SOCKET;
    pending_.clear();
    state_ = kError;
    // Reported from the loop, as a connection error is on every other platform.
    WinLoop().post([this] { if (onError) onError(); });
}

void WinSocket::send(std::span<const std::uint8_t> bytes) {
    // Bytes sent before the connection is up are dropped, not queued.
    if (state_ != kConnected) return;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    flush();
}

void WinSocket::flush() {
    while (!pending_.empty() && sock_ != INVALID_SOCKET) {
        int n = ::send(sock_, reinterpret_cast<const char*>(pending_.data()), static_cast<int>(pending_.size()), 0);
        if (n == SOCKET_ERROR) return;  // WSAEWOULDBLOCK: FD_WRITE comes; an error: FD_CLOSE comes
        // A partial send removes only the bytes sent: sending 1000 of 1500 leaves 500 queued.
        pending_.erase(pending_.begin(), pending_.begin() + n);
    }
}

void WinSocket::event(SOCKET s, int what, int error) {
    // Notifications for an older, already closed socket arrive with a different handle and are
    // ignored.
    if (s != sock_ || sock_ == INVALID_SOCKET) return;
    switch (what) {
    case FD_CONNECT:
        if (error) {
            closesocket(sock_);
            sock_ = INVALID_SOCKET;
            state_ = kError;
            if (onError) Delivery::run(onError);
            return;
        }
        state_ = kConnected;
        if (onConnected) Delivery::run(onConnected);
        flush();
        return;
    case FD_WRITE: flush(); return;
    case FD_READ:
    case FD_CLOSE: {
        std::vector<std::uint8_t> bytes;
        char buf[65536];
        for (;;) {
            // On close, the loop drains everything left; on read it takes one piece.
            int n = ::recv(sock_, buf, sizeof buf, 0);
            if (n <= 0) break;
            bytes.insert(bytes.end(), buf, buf + n);
            if (what == FD_READ) break;  // the next FD_READ comes for what is left
        }
        if (!bytes.empty() && onData) {
            std::span<const std::uint8_t> view(bytes);
            // The view points into this local vector and is valid only during the callback.
            Delivery::run([&] { onData(view); });
        }
        // onData may have closed or replaced the socket, so the handle is checked again before
        // closing.
        if (what == FD_CLOSE && s == sock_) {
            closesocket(sock_);
            sock_ = INVALID_SOCKET;
            pending_.clear();
            state_ = kClosed;
            if (onClose) Delivery::run(onClose);
        }
        return;
    }
    default: return;
    }
}

void WinSocket::close() {
    if (sock_ == INVALID_SOCKET) {
        state_ = kClosed;
        return;
    }
    // What is still queued goes out before the connection is shut; the system finishes the
    // close in the background.
    SOCKET old = sock_;
    sock_ = INVALID_SOCKET;
    // Notifications for the old handle stop, and it returns to blocking mode so that the final
    // send waits until all queued bytes are taken.
    WSAAsyncSelect(old, MessageWindow(), 0, 0);
    u_long blocking = 0;
    ioctlsocket(old, FIONBIO, &blocking);
    if (state_ == kConnected && !pending_.empty())
        ::send(old, reinterpret_cast<const char*>(pending_.data()), static_cast<int>(pending_.size()), 0);
    pending_.clear();
    shutdown(old, SD_SEND);
    closesocket(old);
    state_ = kClosed;
}

void WinSocket::abort() {
    if (sock_ != INVALID_SOCKET) {
        linger off{1, 0};
        // Linger on with a zero timeout makes closesocket reset the connection at once and discard
        // unsent data.
        setsockopt(sock_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off);
        closesocket(sock_);
    }
    sock_ = INVALID_SOCKET;
    pending_.clear();
    state_ = kClosed;
}

std::string WinSocket::resolveIPv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    // Empty on any lookup failure; otherwise the first IPv4 address is returned.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(res);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Window messages

WinWindowBus::~WinWindowBus() { stopListening(); }

bool WinWindowBus::exists(const std::string& caption) {
    // Matches a top-level window by its exact title, the caption another process gave in listen.
    return FindWindowW(nullptr, Wide(caption).c_str()) != nullptr;
}

void WinWindowBus::post(const std::string& caption, int msg, platform::MsgParam w, platform::MsgParam l) {
    HWND target = FindWindowW(nullptr, Wide(caption).c_str());
    if (!target || !PostMessageW(target, static_cast<UINT>(msg), static_cast<WPARAM>(w), static_cast<LPARAM>(l))) {
        if (trace) trace("window message not posted: no window \"" + caption + "\"");
    }
}

bool WinWindowBus::listen(const std::string& ownCaption,
                          std::function<platform::MsgParam(int, platform::MsgParam, platform::MsgParam)> procedure,
                          std::string* error) {
    // The window is made once and reused by later listen calls, which only change its title and
    // procedure.
    if (!hwnd_) hwnd_ = NewFormWindow(this);
    if (!hwnd_) {
        if (error) *error = "the main window cannot be made";
        return false;
    }
    SetWindowTextW(hwnd_, Wide(ownCaption).c_str());
    procedure_ = std::move(procedure);
    return true;
}

void WinWindowBus::stopListening() { procedure_ = nullptr; }

bool WinWindowBus::Ours(UINT msg, WPARAM w) {
    switch (msg) {
    // True only for these message numbers and for WM_SYSCOMMAND carrying one of the three platform
    // command values.
    case 22: case 771: case 1024: case 1125: case 32769: return true;
    case WM_SYSCOMMAND:
        return w == platform::WindowBus::kScRestore || w == platform::WindowBus::kScMinimize ||
               w == platform::WindowBus::kScMove;
    default: return false;
    }
}

LRESULT WinWindowBus::deliver(UINT msg, WPARAM w, LPARAM l) {
    // A copy is called, so stopListening inside the procedure does not destroy the function while
    // it runs. Returns 0 when no procedure is set.
    auto proc = procedure_;
    if (!proc) return 0;
    platform::MsgParam result = 0;
    Delivery::run([&] {
        result = proc(static_cast<int>(msg), static_cast<platform::MsgParam>(w), static_cast<platform::MsgParam>(l));
    });
    return static_cast<LRESULT>(result);
}

// ---------------------------------------------------------------------------------------------
// Dialogs, system, resources, downloads

void WinDialogs::messageBox(const std::string& text, const std::string& title) {
    if (trace) trace("message box: " + title + ": " + text);
    // With ZORVAN_HEADLESS set to exactly 1, the text goes to stderr and nothing waits for a
    // click.
    const char* headless = std::getenv("ZORVAN_HEADLESS");
    if (headless && std::string(headless) == "1") {
        Stderr(title + ": " + text + "\n");
        return;
    }
    MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(), MB_OK | MB_ICONWARNING | MB_TASKMODAL);
}

WinSystem::WinSystem() {
    wchar_t path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring module(path, n);
    auto slash = module.find_last_of(L"\\/");
    // The program's directory is used as the base for the log file.
    dir_ = Utf8(slash == std::wstring::npos ? L"." : module.substr(0, slash));
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // Arguments skip the program name and are joined with single spaces and no quoting, so "a" and
    // "b c" become "a b c".
    for (int i = 1; argv && i < argc; ++i) {
        args_.push_back(Utf8(argv[i]));
        if (i > 1) commandLine_ += ' ';
        commandLine_ += args_.back();
    }
    if (argv) LocalFree(argv);
    tracing_ = getEnv("ZORVAN_TRACE") == "1";
}

WinSystem::~WinSystem() {
    releaseLock();
    if (log_) std::fclose(log_);
}

bool WinSystem::anotherCopyRunning() {
    if (mutex_) return false;
    HANDLE m = CreateMutexW(nullptr, FALSE, L"Local\\zorvan-qelt");
    if (!m) return false;
    // The first caller keeps the named mutex open until releaseLock. A later run finds it existing
    // and is told another copy runs.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(m);
        return true;
    }
    mutex_ = m;
    return false;
}

void WinSystem::releaseLock() {
    if (mutex_) CloseHandle(mutex_);
    mutex_ = nullptr;
}

std::string WinSystem::getEnv(const std::string& name) const {
    std::wstring wname = Wide(name);
    // The first call asks for the size including the terminator; the second returns the length
    // without it, which the resize keeps.
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::wstring v(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), v.data(), n);
    v.resize(n);
    return Utf8(v);
}

void WinSystem::trace(const std::string& line) {
    if (!tracing_) return;
    if (!log_) {
        // The log is opened on the first traced line, in append mode in the program's directory,
        // and flushed after every line.
        log_ = _wfopen(Wide(dir_ + "\\zorvan.log").c_str(), L"ab");
        if (!log_) return;
    }
    SYSTEMTIME t;
    GetLocalTime(&t);
    std::fprintf(log_, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                 t.wSecond, t.wMilliseconds);
    std::fwrite(line.data(), 1, line.size(), log_);
    std::fputc('\n', log_);
    std::fflush(log_);
}

void WinSystem::openUrl(const std::string& url) {
    trace("open " + url);
    ShellExecuteW(nullptr, L"open", Wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool WinDownloads::start(const std::string& url, std::function<void(bool, std::vector<std::uint8_t>)> done) {
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) return false;
    std::string path = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
    // The file is read on a later turn of the loop, so done never runs inside start. A file that
    // cannot be opened gives done(false) with no bytes.
    loop_.post([path, done = std::move(done)] {
        std::vector<std::uint8_t> bytes;
        std::ifstream in(Wide(path).c_str(), std::ios::binary);
        bool ok = static_cast<bool>(in);
        if (ok) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        done(ok && !in.bad(), std::move(bytes));
    });
    return true;
}

WinPlatform::WinPlatform()
    : os{loop, socket, windows, dialogs, screen, system, resources, audio, [this] { endProgram(0); }, &downloads,
         &webViews, nullptr} {
    // Windows, audio, web views and dialogs all trace into the system's log.
    windows.trace = [this](const std::string& s) { system.trace(s); };
    audio.trace = [this](const std::string& s) { system.trace(s); };
    // The sound device opens at start-up, before the lobby's messages are listened for: the main
    // form's window is there already.
    audio.window = [this] { return windows.window() ? windows.window() : MainFormWindow(); };
    webViews.host = [this] { return windows.window(); };
    webViews.post = [this](std::function<void()> fn) { loop.post(std::move(fn)); };
    webViews.trace = [this](const std::string& s) { system.trace(s); };
    dialogs.trace = [this](const std::string& s) { system.trace(s); };
}

void WinPlatform::endProgram(int code) {
    system.trace("end of program");
    // The listener goes first so no more messages reach the core, then the connection is reset and
    // the single-instance lock is freed, before output is flushed.
    windows.stopListening();
    socket.abort();
    system.releaseLock();
    std::fflush(stdout);
    std::fflush(stderr);
    // Ending from inside nested message loops: nothing below us may run again.
    ExitProcess(static_cast<UINT>(code));
}

}  // namespace zorvan::win
