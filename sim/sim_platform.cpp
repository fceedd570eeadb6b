/*
 * Runs a deterministic virtual clock and the simulated devices that schedule work on it. SimLoop
 * keeps one-shot events in a deque sorted by time and then sequence number, while enabled timers
 * keep their own due time and sequence number. step() runs whichever of the two is due first, and
 * afterEvent is called after each run. Sockets and web views schedule their outcomes as events and
 * use a generation count or a liveness token, so outcomes that arrive after a close, a reconnect
 * or a destruction are dropped.
 */
#include "sim/sim_platform.h"

#include <algorithm>
#include <fstream>
#include <iterator>


namespace zorvan::sim {

// The timer registers itself here and leaves in its destructor; step() only considers it once it
// is enabled.
std::unique_ptr<platform::Timer> SimLoop::makeTimer(std::function<void()> tick) {
    auto t = std::make_unique<SimTimer>(*this, std::move(tick));
    timers_.push_back(t.get());
    return t;
}

void SimLoop::at(std::int64_t t, std::function<void()> fn) {
    // A past time is clamped to now; the sequence number makes equal times run in the order they
    // were scheduled, since upper_bound places the event after its equals.
    Event e{std::max(t, now_), seq_++, std::move(fn)};
    auto it = std::upper_bound(events_.begin(), events_.end(), e, [](const Event& a, const Event& b) {
        return a.t != b.t ? a.t < b.t : a.seq < b.seq;
    });
    events_.insert(it, std::move(e));
}

// Runs the earliest thing due at or before limit; false when nothing is.
bool SimLoop::step(std::int64_t limit) {
    SimTimer* timer = nullptr;
    // Picks the earliest-due enabled timer with a positive interval within limit; on equal due
    // times, the lower sequence number wins.
    for (SimTimer* t : enabled_) {
        if (!t->enabled_ || t->interval_ <= 0 || t->due_ > limit) continue;
        if (!timer || t->due_ < timer->due_ || (t->due_ == timer->due_ && t->seq_ < timer->seq_)) timer = t;
    }
    // An event wins a tie with a timer due at the same time.
    bool eventFirst = !events_.empty() && events_.front().t <= limit &&
                      (!timer || events_.front().t <= timer->due_);
    if (eventFirst) {
        // Moved out and popped before running, so fn may schedule further events without
        // disturbing the deque.
        Event e = std::move(events_.front());
        events_.pop_front();
        now_ = std::max(now_, e.t);
        e.fn();
        notify();
        return true;
    }
    if (!timer) return false;
    now_ = std::max(now_, timer->due_);
    // The next due time is counted from now, so a late timer fires once rather than catching up:
    // with interval 50, due 100 and now 130, it next falls due at 180.
    timer->due_ = now_ + timer->interval_;
    // A fresh sequence number puts a timer that just fired behind others due at the same time.
    timer->seq_ = seq_++;
    // Copied because the tick may destroy the timer that owns it.
    auto tick = timer->tick_;  // the timer may be destroyed by its own tick
    tick();
    notify();
    return true;
}

void SimLoop::notify() {
    if (!afterEvent || notifying_) return;
    notifying_ = true;
    // The flag is cleared even if afterEvent throws; steps run inside afterEvent don't call it
    // again.
    struct Reset { bool& b; ~Reset() { b = false; } } reset{notifying_};
    afterEvent();
}

void SimLoop::runFor(std::int64_t ms) {
    std::int64_t target = now_ + ms;
    while (step(target)) {}
    // The clock reaches the target even when nothing was due.
    now_ = std::max(now_, target);
}

bool SimLoop::runUntil(const std::function<bool()>& pred, std::int64_t maxMs) {
    std::int64_t target = now_ + maxMs;
    // pred is checked before any step and after each one; on timeout the clock moves to the target
    // and pred is checked once more.
    if (pred()) return true;
    while (step(target))
        if (pred()) return true;
    now_ = std::max(now_, target);
    return pred();
}

SimTimer::~SimTimer() {
    auto& v = loop_.timers_;
    // Leaves both lists, so step() never reaches a destroyed timer.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    auto& e = loop_.enabled_;
    e.erase(std::remove(e.begin(), e.end(), this), e.end());
}

void SimTimer::restart() {
    due_ = loop_.now_ + interval_;
    seq_ = loop_.seq_++;
}

void SimTimer::setInterval(int ms) {
    interval_ = ms;
    if (enabled_) restart();
}

void SimTimer::setEnabled(bool on) {
    // Enabling an enabled timer neither restarts it nor adds it twice.
    if (on && !enabled_) {
        restart();
        loop_.enabled_.push_back(this);
    } else if (!on && enabled_) {
        auto& e = loop_.enabled_;
        e.erase(std::find(e.begin(), e.end(), this));
    }
    enabled_ = on;
}

void SimSocket::connect(const std::string& h, int p) {
    host = h;
    port = p;
    ++connectCount;
    state_ = kConnecting;
    // A new generation voids outcomes scheduled earlier; connecting and then closing within
    // connectDelayMs leaves the state closed, with no handler called.
    auto gen = ++generation_;
    // Decided now and reported after connectDelayMs.
    bool ok = !acceptConnect || acceptConnect(h, p);
    loop_.at(loop_.nowMs() + connectDelayMs, [this, gen, ok] {
        if (gen != generation_) return;
        if (ok) {
            state_ = kConnected;
            if (onConnected) onConnected();
        } else {
            state_ = kError;
            if (onError) onError();
        }
    });
}

void SimSocket::send(std::span<const std::uint8_t> bytes) {
    // Dropped unless connected; written accumulates across connections.
    if (state_ != kConnected) return;
    written.insert(written.end(), bytes.begin(), bytes.end());
    if (farEndReceives) farEndReceives(bytes);
}

void SimSocket::close() {
    // The client's own close calls no onClose.
    ++generation_;
    state_ = kClosed;
}

void SimSocket::deliver(std::vector<std::uint8_t> bytes, int delayMs) {
    auto gen = generation_;
    loop_.at(loop_.nowMs() + delayMs, [this, gen, b = std::move(bytes)] {
        // The generation is taken when deliver is called, so a close or reconnect before delivery
        // drops the bytes.
        if (gen != generation_ || state_ != kConnected) return;
        if (onData) onData(b);
    });
}

void SimSocket::farClose(int delayMs) {
    auto gen = generation_;
    loop_.at(loop_.nowMs() + delayMs, [this, gen] {
        if (gen != generation_ || state_ != kConnected) return;
        state_ = kClosed;
        if (onClose) onClose();
    });
}

std::vector<SimDesktop::Posted> SimDesktop::to(const std::string& caption) const {
    std::vector<Posted> out;
    for (const auto& p : log)
        if (p.to == caption) out.push_back(p);
    return out;
}

void SimWindowBus::post(const std::string& caption, int msg, platform::MsgParam w, platform::MsgParam l) {
    // Logged at once with the sender's caption; delivery is a separate loop event, dropped if the
    // window is gone by then, and the procedure's result is discarded.
    desk_.log.push_back({loop_.nowMs(), own_, caption, msg, w, l});
    loop_.post([this, caption, msg, w, l] {
        auto it = desk_.windows.find(caption);
        if (it != desk_.windows.end()) it->second(msg, w, l);
    });
}

bool SimWindowBus::listen(const std::string& ownCaption,
                          std::function<platform::MsgParam(int, platform::MsgParam, platform::MsgParam)> procedure,
                          std::string*) {
    stopListening();
    own_ = ownCaption;
    // Replaces any procedure already registered under this caption.
    desk_.windows[own_] = std::move(procedure);
    return true;
}

void SimWindowBus::stopListening() {
    if (!own_.empty()) desk_.windows.erase(own_);
}

bool SimAudio::open() {
    opened = !deviceFails;
    return opened;
}

bool SimAudio::dropEffect() {
    if (failing) return false;
    // A Stop is recorded only if a loaded buffer was playing.
    if (!buffer_.empty() && !playing.empty()) events.push_back({loop_.nowMs(), Kind::Stop, buffer_});
    buffer_.clear();
    playing.clear();
    looping = false;
    return true;
}

bool SimAudio::loadEffect(const std::string& path) {
    // The old buffer goes even when the new file is missing, leaving no buffer.
    dropEffect();
    if (missing.count(path)) return false;
    buffer_ = path;
    volume = 0;
    return true;
}

bool SimAudio::playEffect(bool loop) {
    if (buffer_.empty()) return false;
    playing = buffer_;
    looping = loop;
    // playEffect ignores failing and records the current volume.
    events.push_back({loop_.nowMs(), Kind::Play, buffer_, loop, volume});
    return true;
}

bool SimAudio::stopEffect() {
    if (failing) return false;
    if (!playing.empty()) events.push_back({loop_.nowMs(), Kind::Stop, playing});
    playing.clear();
    looping = false;
    return true;
}

bool SimAudio::setEffectVolume(int centibels) {
    if (failing) return false;
    volume = centibels;
    events.push_back({loop_.nowMs(), Kind::Volume, buffer_, looping, centibels});
    return true;
}

bool SimAudio::playVoice(int position, const std::string& path, int centibels) {
    if (position < 0 || position > 3) return false;
    // Stops the old clip first, so a missing file leaves this player silent with a VoiceStop
    // recorded.
    stopVoice(position);
    if (missing.count(path)) return false;
    voices[static_cast<std::size_t>(position)] = path;
    events.push_back({loop_.nowMs(), Kind::Voice, path, false, centibels, position});
    return true;
}

void SimAudio::stopVoice(int position) {
    if (position < 0 || position > 3) return;
    auto& v = voices[static_cast<std::size_t>(position)];
    if (!v.empty()) events.push_back({loop_.nowMs(), Kind::VoiceStop, v, false, 0, position});
    v.clear();
}

// `from` indexes events, not plays.
std::vector<std::string> SimAudio::played(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < events.size(); ++i)
        if (events[i].kind == Kind::Play) out.push_back(events[i].file);
    return out;
}

bool SimDownloads::start(const std::string& url, std::function<void(bool, std::vector<std::uint8_t>)> done) {
    requests.push_back(url);
    // A refused request is still recorded.
    if (refuseAll) return false;
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    if (auto it = served.find(url); it != served.end()) {
        ok = it->second.has_value();
        if (ok) bytes = *it->second;
    } else if (url.find("://") == std::string::npos || url.rfind("file://", 0) == 0) {
        std::ifstream in(url.rfind("file://", 0) == 0 ? url.substr(7) : url, std::ios::binary);
        if (in) {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            ok = true;
        }
    }
    // Every result, failures included, arrives asynchronously after delayMs.
    loop_.at(loop_.nowMs() + delayMs, [done = std::move(done), ok, bytes = std::move(bytes)]() mutable {
        done(ok, std::move(bytes));
    });
    return true;
}

SimWebViews::~SimWebViews() {
    // Detached views don't touch this object when they navigate or are destroyed.
    for (View* v : views) v->owner = nullptr;
}

SimWebViews::View::~View() {
    if (owner && !ownerAlive.expired()) std::erase(owner->views, this);
}

std::unique_ptr<platform::WebView> SimWebViews::create() {
    auto v = std::make_unique<View>();
    v->owner = this;
    v->ownerAlive = alive_;
    views.push_back(v.get());
    ++created;
    return v;
}

void SimWebViews::View::navigate(const std::string& address) {
    url = address;
    loading = true;
    if (!owner) return;
    owner->navigations.push_back(address);
    auto it = owner->outcome.find(address);
    if (it == owner->outcome.end()) return;
    const bool ok = it->second;
    std::weak_ptr<int> alive = ownerAlive;
    SimWebViews* o = owner;
    o->loop_.at(o->loop_.nowMs() + o->delayMs, [o, alive, this, address, ok] {
        // The view may be gone, or sent elsewhere meanwhile.
        if (alive.expired() || std::find(o->views.begin(), o->views.end(), this) == o->views.end()) return;
        if (loading && url == address) finish(ok);
    });
}

void SimWebViews::View::finish(bool ok) {
    loading = false;
    if (onLoadFinished) onLoadFinished(ok);
}

int SimWebViews::answer(const std::string& url, bool ok) {
    int n = 0;
    // Iterates a copy, so a callback that creates views does not disturb the loop.
    for (View* v : std::vector<View*>(views))
        if (v->loading && v->url == url) {
            v->finish(ok);
            ++n;
        }
    return n;
}

}  // namespace zorvan::sim
