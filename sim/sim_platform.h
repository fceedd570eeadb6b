// The simulated platform: virtual time, in-memory sockets, recording window bus, dialogs and audio.
// Tests (and in-process tables) drive whole rounds in milliseconds with the same result every run.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "zorvan/embedded_resources.h"

namespace zorvan::sim {

class SimTimer;

class SimLoop : public platform::EventLoop {
public:
    std::int64_t nowMs() const override { return now_; }
    std::unique_ptr<platform::Timer> makeTimer(std::function<void()> tick) override;
    void waitMs(int ms) override { runFor(ms); }
    void post(std::function<void()> fn) override { at(now_, std::move(fn)); }

    // Schedules fn at absolute virtual time t (not before now).
    void at(std::int64_t t, std::function<void()> fn);
    // Advances virtual time by ms, running everything that falls due, in time order.
    void runFor(std::int64_t ms);
    // Runs until pred() holds (checked after every event) or maxMs passed; returns pred().
    bool runUntil(const std::function<bool()>& pred, std::int64_t maxMs);
    // Runs what is due now without advancing the clock.
    void runDue() { runFor(0); }
    // Called after every event at any depth, inside nested waits too (a test acting as a player
    // who clicks while an animation runs). Not re-entered.
    std::function<void()> afterEvent;

private:
    friend class SimTimer;
    bool step(std::int64_t limit);
    void notify();
    bool notifying_ = false;
    std::int64_t now_ = 0;
    std::uint64_t seq_ = 0;
    struct Event { std::int64_t t; std::uint64_t seq; std::function<void()> fn; };
    std::deque<Event> events_;
    std::vector<SimTimer*> timers_;
    std::vector<SimTimer*> enabled_;  // the timers that may fall due, for step()
};

class SimTimer : public platform::Timer {
public:
    SimTimer(SimLoop& loop, std::function<void()> tick) : loop_(loop), tick_(std::move(tick)) {}
    ~SimTimer() override;
    void setInterval(int ms) override;
    int interval() const override { return interval_; }
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }

private:
    friend class SimLoop;
    void restart();
    SimLoop& loop_;
    std::function<void()> tick_;
    int interval_ = 0;
    bool enabled_ = false;
    std::int64_t due_ = 0;
    std::uint64_t seq_ = 0;
};

// The far end of a simulated connection. A test or an in-process server sets the handlers.
class SimSocket : public platform::Socket {
public:
    explicit SimSocket(SimLoop& loop) : loop_(loop) {}
    void connect(const std::string& host, int port) override;
    int state() const override { return state_; }
    void send(std::span<const std::uint8_t> bytes) override;
    void close() override;
    void abort() override { close(); }
    // Names the test's network knows; any other name has no address.
    std::map<std::string, std::string> hostAddresses;
    std::string resolveIPv4(const std::string& name) override {
        auto it = hostAddresses.find(name);
        return it == hostAddresses.end() ? std::string() : it->second;
    }

    // --- the far end ---
    // Decides whether a connect succeeds (default: it does); called at connect time.
    std::function<bool(const std::string& host, int port)> acceptConnect;
    // Receives what the client wrote, as written.
    std::function<void(std::span<const std::uint8_t>)> farEndReceives;
    int connectDelayMs = 5;
    std::string host;
    int port = 0;
    std::vector<std::uint8_t> written;  // everything the client sent on this socket
    int connectCount = 0;
    // Delivers bytes to the client as one receive event (after delayMs).
    void deliver(std::vector<std::uint8_t> bytes, int delayMs = 0);
    // The far end closes the connection.
    void farClose(int delayMs = 0);

private:
    SimLoop& loop_;
    int state_ = kClosed;
    std::uint64_t generation_ = 0;
};

// A desktop of top-level windows found by caption, shared by every client of a test.
struct SimDesktop {
    struct Posted { std::int64_t t; std::string from, to; int msg; platform::MsgParam w, l; };
    std::map<std::string, std::function<platform::MsgParam(int, platform::MsgParam, platform::MsgParam)>> windows;
    std::vector<Posted> log;
    // Windows that exist but record only (a lobby that listens and does nothing else).
    void addRecorder(const std::string& caption) { windows[caption] = [](int, platform::MsgParam, platform::MsgParam) { return platform::MsgParam{0}; }; }
    std::vector<Posted> to(const std::string& caption) const;
};

class SimWindowBus : public platform::WindowBus {
public:
    SimWindowBus(SimLoop& loop, SimDesktop& desk) : loop_(loop), desk_(desk) {}
    bool exists(const std::string& caption) override { return desk_.windows.count(caption) != 0; }
    void post(const std::string& caption, int msg, platform::MsgParam w, platform::MsgParam l) override;
    bool listen(const std::string& ownCaption,
                std::function<platform::MsgParam(int, platform::MsgParam, platform::MsgParam)> procedure,
                std::string* error) override;
    void stopListening() override;
    const std::string& ownCaption() const { return own_; }

private:
    SimLoop& loop_;
    SimDesktop& desk_;
    std::string own_;
};

class SimDialogs : public platform::Dialogs {
public:
    struct Box { std::string title, text; };
    std::vector<Box> shown;
    void messageBox(const std::string& text, const std::string& title) override { shown.push_back({title, text}); }
};

class SimScreen : public platform::Screen {
public:
    int width = 1280, height = 1024;
    bool opacity = true;
    int widthPx() const override { return width; }
    int heightPx() const override { return height; }
    bool supportsOpacity() const override { return opacity; }
};

class SimSystem : public platform::System {
public:
    std::string dir = ".";
    std::string cmdline;
    bool secondCopy = false;
    std::map<std::string, std::string> env;
    std::vector<std::string> traceLines;
    // Whether the trace is on (it is kept in traceLines); a long run that measures the client's own
    // time and memory turns it off.
    bool traceOn = true;
    std::vector<std::string> openedUrls;
    std::string programDir() const override { return dir; }
    std::string commandLine() const override { return cmdline; }
    bool anotherCopyRunning() override { return secondCopy; }
    std::string getEnv(const std::string& name) const override {
        auto it = env.find(name);
        return it == env.end() ? std::string() : it->second;
    }
    // Also called with every trace line, when set (a test writing a trace file as the program does).
    std::function<void(const std::string&)> onTrace;
    void trace(const std::string& line) override {
        if (!traceOn) return;
        traceLines.push_back(line);
        if (onTrace) onTrace(line);
    }
    bool tracing() const override { return traceOn; }
    void openUrl(const std::string& url) override { openedUrls.push_back(url); }
};

// Records what the client plays: every start, stop and volume, in virtual time, and what sounds now.
// Files in `missing` fail to load; `deviceFails` makes open fail; `failing` makes stop and volume
// calls report a device error.
class SimAudio : public platform::Audio {
public:
    explicit SimAudio(SimLoop& loop) : loop_(loop) {}
    enum class Kind { Play, Stop, Volume, Voice, VoiceStop };
    struct Event {
        std::int64_t t;
        Kind kind;
        std::string file;  // the file of the buffer or the voice clip
        bool loop = false;
        int centibels = 0;
        int position = -1;  // voice player, -1 for the effect channel
    };
    std::vector<Event> events;
    std::set<std::string> missing;
    bool deviceFails = false;
    bool failing = false;
    bool opened = false;

    // What the effect channel plays now: its file ("" when silent; a sound played once counts until
    // it is stopped or replaced), looping or not, its volume.
    std::string playing;
    bool looping = false;
    int volume = 0;
    std::array<std::string, 4> voices;  // the clip each voice player plays ("" when none)

    // The files played on the effect channel since event `from`, in order.
    std::vector<std::string> played(std::size_t from = 0) const;

    bool open() override;
    bool dropEffect() override;
    bool loadEffect(const std::string& path) override;
    bool playEffect(bool loop) override;
    bool stopEffect() override;
    bool setEffectVolume(int centibels) override;
    bool playVoice(int position, const std::string& path, int centibels) override;
    void stopVoice(int position) override;

private:
    SimLoop& loop_;
    std::string buffer_;  // the loaded file, "" when there is no buffer
};

// Downloads served from a table the test fills (by address), else from the real file system for a
// plain path; every request is recorded. Results arrive after delayMs of virtual time.
class SimDownloads : public platform::Downloads {
public:
    explicit SimDownloads(SimLoop& loop) : loop_(loop) {}
    bool start(const std::string& url, std::function<void(bool, std::vector<std::uint8_t>)> done) override;
    // An address that answers with these bytes, or fails (nullopt).
    std::map<std::string, std::optional<std::vector<std::uint8_t>>> served;
    std::vector<std::string> requests;
    int delayMs = 30;
    bool refuseAll = false;  // every start fails (no network facility)

private:
    SimLoop& loop_;
};

// Embedded browser views that record what they are asked and answer each load as the test says:
// an address in `outcome` finishes after delayMs (true: loaded, false: a navigation error), any
// other address stays loading until the test calls answer().
class SimWebViews : public platform::WebViews {
public:
    explicit SimWebViews(SimLoop& loop) : loop_(loop) {}
    ~SimWebViews() override;
    struct View : platform::WebView {
        SimWebViews* owner = nullptr;
        std::weak_ptr<int> ownerAlive;
        std::string url;       // the address last navigated to
        bool loading = false;
        int left = 0, top = 0, width = 0, height = 0;
        bool visible = false;
        int raised = 0;
        ~View() override;
        void navigate(const std::string& address) override;
        void setGeometry(int l, int t, int w, int h) override { left = l, top = t, width = w, height = h; }
        void setVisible(bool on) override { visible = on; }
        void raise() override { ++raised; }
        // The page finishes loading now (a load the test answers, or a page that navigated itself).
        void finish(bool ok);
    };
    std::unique_ptr<platform::WebView> create() override;
    std::map<std::string, bool> outcome;
    int delayMs = 40;
    int created = 0;
    std::vector<std::string> navigations;  // every address navigated, by any view, in order
    std::vector<View*> views;              // the live views, in the order they were made
    // Finishes every view that is loading this address; returns how many there were.
    int answer(const std::string& url, bool ok);

private:
    SimLoop& loop_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The plug-in host of the simulated platform: hands out the table it is given (null: the file is
// missing, broken or of another version) and counts the loads.
class SimPluginHost : public platform::PluginHost {
public:
    const ZvPluginApi* api = nullptr;
    std::string failure = "plugin/tools/libPropDll.so: no such file";
    int loads = 0;
    const ZvPluginApi* load(std::string* why) override {
        ++loads;
        if (!api && why) *why = failure;
        return api;
    }
};

// One client's whole simulated world. Several clients of a test share the loop and the desktop.
struct SimPlatform {
    SimLoop& loop;
    SimDesktop& desktop;
    SimSocket socket{loop};
    SimWindowBus windows{loop, desktop};
    SimDialogs dialogs;
    SimScreen screen;
    SimSystem system;
    assets::EmbeddedResources resources;
    SimAudio audio{loop};
    SimDownloads downloads{loop};
    SimWebViews webViews{loop};
    SimPluginHost plugins;
    bool ended = false;
    platform::Platform os{loop, socket, windows, dialogs, screen, system, resources, audio, [this] { ended = true; },
                          &downloads, &webViews, &plugins};
    SimPlatform(SimLoop& l, SimDesktop& d) : loop(l), desktop(d) {}
};

}  // namespace zorvan::sim
