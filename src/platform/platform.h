// What the client core needs from the outside world, one small interface a facility.
// The Qt/Linux backend lives in frontends/qt, the simulated one (virtual time) in sim/.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct ZvPluginApi;  // include/zorvan/plugin.h

namespace zorvan::platform {

// Thrown by the simulated backend's EndProgram so that a test unwinds; the Qt backend exits instead.
struct ProgramEnded : std::exception {
    const char* what() const noexcept override { return "program ended"; }
};

// A timer in the style the client expects: enabling (re)starts the interval.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
};

class EventLoop {
public:
    virtual ~EventLoop() = default;
    virtual std::int64_t nowMs() const = 0;
    // The timer is created disabled with interval 0; the callback runs on every expiry while enabled.
    virtual std::unique_ptr<Timer> makeTimer(std::function<void()> tick) = 0;
    // Returns once the clock has advanced by ms; other timers, socket events and input keep coming.
    virtual void waitMs(int ms) = 0;
    // Runs the callback as soon as the loop is idle (used for posted window messages).
    virtual void post(std::function<void()> fn) = 0;
};

// The table's one TCP connection.
class Socket {
public:
    static constexpr int kClosed = 0;
    static constexpr int kConnecting = 6;
    static constexpr int kConnected = 7;
    static constexpr int kError = 9;
    virtual ~Socket() = default;
    virtual void connect(const std::string& host, int port) = 0;
    virtual int state() const = 0;
    virtual void send(std::span<const std::uint8_t> bytes) = 0;
    // Graceful close: what was written still goes out.
    virtual void close() = 0;
    // Drops the connection at once.
    virtual void abort() = 0;
    // The IPv4 address of a host name, dotted ("" when the name has none).
    virtual std::string resolveIPv4(const std::string& host) {
        (void)host;
        return {};
    }
    std::function<void(std::span<const std::uint8_t>)> onData;
    std::function<void()> onClose;
    std::function<void()> onConnected;
    std::function<void()> onError;
};

// A window message's parameters and result: pointer-sized, as on 64-bit Windows (where long has
// 32 bits); the same type as long on Linux.
using MsgParam = std::intptr_t;

// Top-level windows found by caption, and the client's own message procedure.
class WindowBus {
public:
    static constexpr int kSysCommand = 274;
    static constexpr MsgParam kScRestore = 61728;
    static constexpr MsgParam kScMinimize = 61472;
    static constexpr MsgParam kScMove = 61458;
    virtual ~WindowBus() = default;
    virtual bool exists(const std::string& caption) = 0;
    virtual void post(const std::string& caption, int msg, MsgParam w = 0, MsgParam l = 0) = 0;
    // Listens under the caption (replacing an earlier listen); returns false with a reason when it cannot.
    virtual bool listen(const std::string& ownCaption,
                        std::function<MsgParam(int msg, MsgParam w, MsgParam l)> procedure,
                        std::string* error = nullptr) = 0;
    virtual void stopListening() = 0;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal message box with one OK button; returns when answered.
    virtual void messageBox(const std::string& text, const std::string& title) = 0;
};

class Screen {
public:
    virtual ~Screen() = default;
    virtual int widthPx() const = 0;
    virtual int heightPx() const = 0;
    // Whether the window system can show semi-transparent windows.
    virtual bool supportsOpacity() const = 0;
};

// Process-level facilities.
class System {
public:
    virtual ~System() = default;
    // The program's own folder (where chat.ini, info.qn and zorvan.log live).
    virtual std::string programDir() const = 0;
    // The command line: the program's arguments joined by single spaces.
    virtual std::string commandLine() const = 0;
    // True when another copy already runs (the check also claims the copy for this process).
    virtual bool anotherCopyRunning() = 0;
    virtual std::string getEnv(const std::string& name) const = 0;
    // Appends a line to the trace log (zorvan.log) when tracing is on.
    virtual void trace(const std::string& line) = 0;
    virtual bool tracing() const = 0;
    virtual void openUrl(const std::string& url) = 0;
};

// Embedded pictures by GIF resource id or by design-time name.
class Resources {
public:
    virtual ~Resources() = default;
    virtual std::span<const std::uint8_t> gif(int id) const = 0;
    virtual std::span<const std::uint8_t> named(const std::string& name) const = 0;
};

// Sound output. One effect channel holds one buffer at a time (the WAV effects and the looping
// background: loading a new sound cuts the current one); one voice player per screen position 0..3
// plays MP3 clips, each cutting only its own previous clip. Volumes are attenuations in hundredths
// of a decibel (0 = full, -10000 = silent). No call ever shows anything to the user.
class Audio {
public:
    virtual ~Audio() = default;
    // Opens the sound device; false when no device could be opened (everything then stays silent).
    virtual bool open() = 0;
    // Stops and frees the effect buffer (nothing when there is none); false on a device error.
    virtual bool dropEffect() = 0;
    // Loads a WAV file into the effect buffer; false when it cannot be loaded (no buffer then).
    virtual bool loadEffect(const std::string& path) = 0;
    // Plays the buffer from its current position, once or looping.
    virtual bool playEffect(bool loop) = 0;
    // Stops the buffer and rewinds it to the start.
    virtual bool stopEffect() = 0;
    virtual bool setEffectVolume(int centibels) = 0;
    // Stops the position's clip, then plays the file there; false when it cannot be played.
    virtual bool playVoice(int position, const std::string& path, int centibels) = 0;
    virtual void stopVoice(int position) = 0;
};

// Whole-resource downloads (the animated view's remote loads): a local file path or an http address.
class Downloads {
public:
    virtual ~Downloads() = default;
    // Starts fetching; false when the download cannot be started. Otherwise `done` runs once, later,
    // with ok false when the fetch failed (no connection, an error status, a file that cannot be read).
    virtual bool start(const std::string& url,
                       std::function<void(bool ok, std::vector<std::uint8_t> bytes)> done) = 0;
};

// An embedded browser view for the operator's pages, shown inside the window of a form. Creating a
// view costs nothing: the engine behind it starts with the first navigation.
class WebView {
public:
    virtual ~WebView() = default;
    // Starts loading an http or https address (the caller refuses every other scheme). The outcome
    // arrives later through onLoadFinished.
    virtual void navigate(const std::string& url) = 0;
    // The place in the host window's pixels.
    virtual void setGeometry(int left, int top, int width, int height) = 0;
    virtual void setVisible(bool on) = 0;
    // In front of the other windowed controls of its window.
    virtual void raise() = 0;
    // After every load of the view's main page: ok false for a navigation error (no connection, an
    // HTTP status of 400 or more, a page that navigated itself to an address that is refused).
    std::function<void(bool ok)> onLoadFinished;
};

class WebViews {
public:
    virtual ~WebViews() = default;
    virtual std::unique_ptr<WebView> create() = 0;
};

// The prop plug-in, a shared library in the program folder's plugin/tools/ (include/zorvan/plugin.h).
class PluginHost {
public:
    virtual ~PluginHost() = default;
    // Loads the plug-in and, when present, its two companion libraries; the plug-in's table of
    // members, or null (with the reason) when the file is missing, cannot be loaded, lacks the entry
    // or speaks another version. A second load returns the table already loaded.
    virtual const ZvPluginApi* load(std::string* why) = 0;
    // The main window as the plug-in's opaque handle (null when there is none to give).
    virtual void* mainWindowHandle() { return nullptr; }
};

struct Platform {
    EventLoop& loop;
    Socket& socket;
    WindowBus& windows;
    Dialogs& dialogs;
    Screen& screen;
    System& system;
    Resources& resources;
    Audio& audio;
    // Ends the program: the Qt backend cleans up and exits, the simulated one throws ProgramEnded.
    std::function<void()> endProgram;
    // Remote picture loads; none: every remote load fails.
    Downloads* downloads = nullptr;
    // Embedded browser views; none: every navigation fails.
    WebViews* webViews = nullptr;
    // The prop plug-in's loader; none: every table plays without props.
    PluginHost* plugins = nullptr;
    [[noreturn]] void EndProgram() {
        endProgram();
        throw ProgramEnded{};
    }
};

}  // namespace zorvan::platform
