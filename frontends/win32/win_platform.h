// The Windows backends of the platform interfaces: timers and waits on the message loop, the
// table's socket over Winsock with WSAAsyncSelect, the lobby's window messages for real
// (FindWindowW, PostMessageW and the main window's own procedure), a named mutex for the second
// copy, MessageBoxW, ShellExecuteW, the program folder from the module path.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "win_audio.h"
#include "win_webview.h"
#include "zorvan/embedded_resources.h"

namespace zorvan::win {

// Runs after every event delivered into the core (timer, socket, window message, posted call,
// input), also inside nested waits: the renderer hangs its sync here.
class Delivery {
public:
    static void setAfterEvent(std::function<void()> fn);
    // Runs fn, then the after-event hook.
    static void run(const std::function<void()>& fn);
    static void afterEvent();
};

// A hidden message-only window that receives the timers, posted calls and socket events.
HWND MessageWindow();

class WinTimer : public platform::Timer {
public:
    explicit WinTimer(std::function<void()> tick);
    ~WinTimer() override;
    void setInterval(int ms) override;
    int interval() const override { return interval_; }
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    void fire();

private:
    void restart();
    UINT_PTR id_;
    std::function<void()> tick_;
    int interval_ = 0;
    bool enabled_ = false;
    bool running_ = false;
};

class WinLoop : public platform::EventLoop {
public:
    WinLoop();
    std::int64_t nowMs() const override;
    std::unique_ptr<platform::Timer> makeTimer(std::function<void()> tick) override;
    // Pumps the message loop until the time has passed (MsgWaitForMultipleObjects).
    void waitMs(int ms) override;
    void post(std::function<void()> fn) override;

private:
    LARGE_INTEGER freq_{}, start_{};
};

// The table's TCP connection (IPv4) with its events on the message window.
class WinSocket : public platform::Socket {
public:
    WinSocket();
    ~WinSocket() override;
    void connect(const std::string& host, int port) override;
    int state() const override { return state_; }
    void send(std::span<const std::uint8_t> bytes) override;
    // Graceful: what was written still goes out.
    void close() override;
    void abort() override;
    std::string resolveIPv4(const std::string& host) override;
    void event(SOCKET s, int what, int error);

private:
    void flush();
    void fail();
    SOCKET sock_ = INVALID_SOCKET;
    int state_ = kClosed;
    std::vector<std::uint8_t> pending_;
};

// Window messages between top-level windows: the main window is found by its caption.
class WinWindowBus : public platform::WindowBus {
public:
    ~WinWindowBus() override;
    bool exists(const std::string& caption) override;
    void post(const std::string& caption, int msg, platform::MsgParam w, platform::MsgParam l) override;
    bool listen(const std::string& ownCaption,
                std::function<platform::MsgParam(int, platform::MsgParam, platform::MsgParam)> procedure,
                std::string* error) override;
    void stopListening() override;
    // The main window: made at the first listen, adopted by the renderer for the main form.
    HWND window() const { return hwnd_; }
    // Whether the main window's procedure takes this message (the rest goes to DefWindowProc).
    static bool Ours(UINT msg, WPARAM w);
    // Runs the core's procedure on a message of the main window.
    LRESULT deliver(UINT msg, WPARAM w, LPARAM l);
    std::function<void(const std::string&)> trace;

private:
    HWND hwnd_ = nullptr;
    std::function<platform::MsgParam(int, platform::MsgParam, platform::MsgParam)> procedure_;
};

class WinDialogs : public platform::Dialogs {
public:
    void messageBox(const std::string& text, const std::string& title) override;
    std::function<void(const std::string&)> trace;
};

class WinScreen : public platform::Screen {
public:
    int widthPx() const override { return GetSystemMetrics(SM_CXSCREEN); }
    int heightPx() const override { return GetSystemMetrics(SM_CYSCREEN); }
    // Layered windows carry the secondary windows' opacity.
    bool supportsOpacity() const override { return true; }
};

class WinSystem : public platform::System {
public:
    WinSystem();
    ~WinSystem() override;
    std::string programDir() const override { return dir_; }
    std::string commandLine() const override { return commandLine_; }
    bool anotherCopyRunning() override;
    std::string getEnv(const std::string& name) const override;
    void trace(const std::string& line) override;
    bool tracing() const override { return tracing_; }
    void openUrl(const std::string& url) override;
    void releaseLock();
    // The program's arguments (UTF-8), without the program's name.
    const std::vector<std::string>& args() const { return args_; }

private:
    std::string dir_, commandLine_;
    std::vector<std::string> args_;
    bool tracing_ = false;
    std::FILE* log_ = nullptr;
    HANDLE mutex_ = nullptr;
};

// No sound device is opened: every sound stays silent, without an error (for tests and tools).
class SilentAudio : public platform::Audio {
public:
    bool open() override { return false; }
    bool dropEffect() override { return true; }
    bool loadEffect(const std::string&) override { return false; }
    bool playEffect(bool) override { return false; }
    bool stopEffect() override { return true; }
    bool setEffectVolume(int) override { return true; }
    bool playVoice(int, const std::string&, int) override { return false; }
    void stopVoice(int) override {}
};

// Local files only, read on the next turn of the loop; any other address fails.
class WinDownloads : public platform::Downloads {
public:
    explicit WinDownloads(platform::EventLoop& loop) : loop_(loop) {}
    bool start(const std::string& url, std::function<void(bool, std::vector<std::uint8_t>)> done) override;

private:
    platform::EventLoop& loop_;
};

struct WinPlatform {
    WinPlatform();
    WinLoop loop;
    WinSocket socket;
    WinWindowBus windows;
    WinDialogs dialogs;
    WinScreen screen;
    WinSystem system;
    assets::EmbeddedResources resources;
    // DirectSound on the main window; MP3 voices through the system's codec.
    WinAudio audio;
    WinDownloads downloads{loop};
    // The system's browser control, in the main window.
    WinWebViews webViews;
    platform::Platform os;
    // Stop listening, drop the connection, release the second-copy mutex, then end the process.
    [[noreturn]] void endProgram(int code = 0);
};

}  // namespace zorvan::win
