/*
 * Rebuilds the last client run from a trace, plays it into a Client on the simulated platform, and
 * compares screen dumps. ParseTrace turns timestamped lines into the command line, screen
 * settings, first send time and a list of received packets, window messages and link losses.
 * Replay starts the client and waits for its first send. It then fires the events from the loop,
 * each timed from the last handled packet, and returns the packet count, the requested dumps and a
 * final dump. FirstDifference names the first mismatch between two dumps.
 */
#include "replay.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "core/client.h"
#include "app/startup.h"
#include "app/window_proc.h"
#include "shell/dump.h"
#include "shell/dump_json.h"
#include "sim/sim_platform.h"

namespace zorvan::replay {
namespace {

// "YYYY-MM-DD HH:MM:SS.mmm " at the start of a trace line, as milliseconds since 1970.
std::optional<std::int64_t> LineTime(const std::string& line) {
    // The line must hold at least 24 characters because ParseTrace takes the body after the stamp.
    // Replay uses only differences between stamps, so no time zone is applied.
    int y, mo, d, h, mi, s, ms;
    if (line.size() < 24 || std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d", &y, &mo, &d, &h, &mi, &s, &ms) != 7)
        return std::nullopt;
    // Days from the civil date (proleptic Gregorian calendar).
    y -= mo <= 2;
    // Worked for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 x
    // 146097 + 135080 - 719468 gives day 0.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    return ((days * 24 + h) * 60 + mi) * 60000LL + s * 1000LL + ms;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "cmd=N HEX" after the direction: the packet, when the hex is whole.
std::optional<Packet> PacketOf(const std::string& body) {
    // The search starts at 9, past "recv cmd=", so the space found is the one after the command
    // number. At least 2 x kPacketSize hex digits must follow it, and any beyond that are ignored.
    const auto space = body.find(' ', 9);
    if (space == std::string::npos || body.size() - space - 1 < 2 * kPacketSize) return std::nullopt;
    Packet p{};
    for (std::size_t i = 0; i < kPacketSize; ++i) {
        const std::string byte = body.substr(space + 1 + 2 * i, 2);
        char* end = nullptr;
        const long v = std::strtol(byte.c_str(), &end, 16);
        // Each pair must parse as exactly two hex digits. A line cut short, or one holding a
        // non-hex character, yields no packet rather than a partial one.
        if (end != byte.c_str() + 2) return std::nullopt;
        p[i] = static_cast<std::uint8_t>(v);
    }
    return p;
}

// The traced command line made playable: the masked secrets get a stand-in and the connection
// is direct (the simulated socket is the server).
std::string PlayableCommandLine(const std::string& masked) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Splitting on '$' keeps empty fields, so "a$$b" stays three fields and the join below
    // restores it exactly, apart from the replaced fields.
    for (std::size_t i = 0; i <= masked.size(); ++i)
        if (i == masked.size() || masked[i] == '$') {
            fields.push_back(masked.substr(start, i - start));
            start = i + 1;
        }
    // Every field that is exactly "***" becomes "replay". A sixth field, when there is one, is set
    // to "0", and shorter lines keep all their fields.
    for (auto& f : fields)
        if (f == "***") f = "replay";
    if (fields.size() > 5) fields[5] = "0";
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "$" : "") + fields[i];
    return out;
}

// Renders a JSON value as compact text for messages and for Same. Objects keep their member order,
// so two objects with the same members in a different order are not Same.
std::string Show(const json::Value& v) {
    switch (v.type) {
        case json::Value::Type::Null: return "null";
        case json::Value::Type::Bool: return v.b ? "true" : "false";
        case json::Value::Type::Number: {
            std::string s;
            json::AppendNumber(s, v.num);
            return s;
        }
        case json::Value::Type::String: {
            std::string s;
            json::AppendString(s, v.str);
            return s;
        }
        case json::Value::Type::Array: {
            std::string s = "[";
            for (std::size_t i = 0; i < v.arr.size(); ++i) s += (i ? ", " : "") + Show(v.arr[i]);
            return s + "]";
        }
        case json::Value::Type::Object: {
            std::string s = "{";
            for (std::size_t i = 0; i < v.obj.size(); ++i) s += (i ? ", " : "") + v.obj[i].first + ": " + Show(v.obj[i].second);
            return s + "}";
        }
    }
    return "";
}

bool Same(const json::Value& a, const json::Value& b) { return Show(a) == Show(b); }

// Controls that share a name are told apart by index. A control named Card with index 3 gets the
// key Card(3), and one without an index gets just its name.
std::string ControlKey(const json::Value& c) {
    std::string key = c.string("name");
    if (c.has("index")) key += "(" + std::to_string(static_cast<long>(c.number("index"))) + ")";
    return key;
}

// The members of two objects, in the expected one's order, skipping `skip`.
std::string FirstMemberDifference(const std::string& where, const json::Value& expected, const json::Value& actual,
                                  const std::vector<std::string>& skip) {
    // Members of the expected object are checked first, reporting missing ones before differing
    // ones. Members only the actual object has come after that, and the result is empty when
    // nothing differs.
    for (const auto& [key, ev] : expected.obj) {
        if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
        const json::Value* av = actual.find(key);
        if (!av) return where + ": " + key + " is missing";
        if (!Same(ev, *av)) return where + ": " + key + " " + Show(*av) + ", expected " + Show(ev);
    }
    for (const auto& [key, av] : actual.obj)
        if (!expected.has(key) && std::find(skip.begin(), skip.end(), key) == skip.end())
            return where + ": " + key + " is new (" + Show(av) + ")";
    return "";
}

}  // namespace

Trace ParseTrace(std::istream& in) {
    Trace run;
    bool started = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto t = LineTime(line);
        if (!t) continue;
        const std::string body = line.substr(24);
        // Each "command line" line starts a fresh run and discards the one before, so only the
        // last run in the file is returned. Lines before it, and lines without a stamp, are
        // skipped.
        if (StartsWith(body, "command line ")) {
            run = Trace{};
            run.commandLine = body.substr(13);
            started = true;
            continue;
        }
        if (!started) continue;
        TraceEvent ev;
        ev.ms = *t;
        int w = 0, h = 0;
        long msg = 0, wp = 0, lp = 0;
        if (std::sscanf(body.c_str(), "screen %dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            run.screenWidth = w;
            run.screenHeight = h;
            run.screenOpacity = body.find(" opacity") != std::string::npos;
        } else if (StartsWith(body, "send cmd=")) {
            // Sent packets are not events. Only the time of the first one is kept, as the starting
            // point for timing.
            if (!run.firstSendMs) run.firstSendMs = *t;
        } else if (StartsWith(body, "recv cmd=")) {
            if (auto p = PacketOf(body)) {
                ev.packet = *p;
                run.events.push_back(ev);
            }
        } else if (std::sscanf(body.c_str(), "window message %ld %ld %ld", &msg, &wp, &lp) == 3) {
            ev.kind = TraceEvent::Kind::WindowMessage;
            ev.msg = static_cast<int>(msg);
            ev.wParam = wp;
            ev.lParam = lp;
            run.events.push_back(ev);
        } else if (StartsWith(body, "connection lost during a game")) {
            ev.kind = TraceEvent::Kind::LinkLost;
            run.events.push_back(ev);
        }
    }
    if (!started) throw std::runtime_error("the trace holds no run of the client (no \"command line\" line)");
    return run;
}

Result Replay(const Trace& trace, const Options& options) {
    sim::SimLoop loop;
    sim::SimDesktop desk;
    sim::SimPlatform sim{loop, desk};
    sim.system.cmdline = PlayableCommandLine(trace.commandLine);
    sim.screen.width = trace.screenWidth;
    sim.screen.height = trace.screenHeight;
    sim.screen.opacity = trace.screenOpacity;
    // A recorder is added for the default lobby title and one for the title the command line
    // names. A command line that does not parse leaves only the default recorder.
    desk.addRecorder(kDefaultLobbyTitle);
    try {
        const CommandLine cl = ParseCommandLine(sim.system.cmdline);
        if (!cl.lobbyTitle.empty()) desk.addRecorder(cl.lobbyTitle);
    } catch (const std::exception&) {
    }
    std::optional<std::int64_t> firstSend;
    sim.socket.farEndReceives = [&](std::span<const std::uint8_t>) {
        if (!firstSend) firstSend = loop.nowMs();
    };
    auto client = std::make_unique<Client>(sim.os);
    Client& c = *client;

    Result result;
    std::size_t traceSeen = 0;
    // Counts the recv lines the client has traced since the last call, so each line is counted
    // once however often this runs.
    auto handled = [&] {
        for (; traceSeen < sim.system.traceLines.size(); ++traceSeen)
            if (StartsWith(sim.system.traceLines[traceSeen], "recv ")) ++result.packetsHandled;
        return result.packetsHandled;
    };
    auto reachedStop = [&] { return options.atPacket && handled() >= *options.atPacket; };

    // The events run from the loop itself (not between its steps), so that a window message the
    // live client got while a handler waited (the deal animation) comes inside that wait here too.
    // Each event is placed after the last packet handled (or the login) by the time between them
    // in the trace: the live client's timers drift from wall time, so distances from one fixed
    // origin would drift too.
    const auto& events = trace.events;
    std::size_t next = 0;
    bool finished = events.empty();
    std::int64_t anchorTrace = 0, anchorVirtual = 0;
    int awaitedHandled = -1;  // a delivered packet whose handling places the next event
    std::int64_t waitingSince = 0;
    std::function<void()> fire, scheduleNext;
    // Schedules events[next] at the anchor plus its trace distance from the anchor event, never
    // earlier than now. With the anchor at virtual 1000 and trace 5000, an event at trace 5300 is
    // due at 1300, or 1275 if it is a packet.
    scheduleNext = [&] {
        if (next >= events.size() || reachedStop()) {
            finished = true;
            return;
        }
        const TraceEvent& ev = events[next];
        std::int64_t due = anchorVirtual + (ev.ms - anchorTrace);
        if (ev.kind == TraceEvent::Kind::Packet) due -= 25;  // handled on the tick it was handled on live
        if (ev.kind == TraceEvent::Kind::LinkLost) due -= 50;
        waitingSince = loop.nowMs();
        loop.at(std::max(due, loop.nowMs()), fire);
    };
    fire = [&] {
        const TraceEvent& ev = events[next];
        switch (ev.kind) {
            case TraceEvent::Kind::Packet:
                // A packet of a resumed connection waits until the replay has reconnected.
                if (sim.socket.state() != platform::Socket::kConnected && loop.nowMs() - waitingSince < 60000) {
                    loop.at(loop.nowMs() + 10, fire);
                    return;
                }
                sim.socket.deliver(std::vector<std::uint8_t>(ev.packet.begin(), ev.packet.end()));
                // The next event is placed only once this packet is handled, through afterEvent.
                // Until then the anchor is provisionally 25 ms after delivery.
                awaitedHandled = handled() + 1;
                anchorTrace = ev.ms;
                anchorVirtual = loop.nowMs() + 25;
                ++next;
                // Should the packet never be handled, the replay goes on after 5 s anyway.
                loop.at(loop.nowMs() + 5000, [&, n = next] {
                    if (awaitedHandled >= 0 && next == n) {
                        awaitedHandled = -1;
                        scheduleNext();
                    }
                });
                return;
            case TraceEvent::Kind::WindowMessage:
                ++next;
                // Message 32769 is not passed to the window. Instead, the screen at that moment is
                // recorded under its wParam, which main matches against zorvan-dump-<wParam>.json.
                if (ev.msg == 32769) result.traceDumps.emplace_back(ev.wParam, ScreenDumpJson(c));
                else MainWindowProc(c, ev.msg, ev.wParam, ev.lParam);
                break;
            case TraceEvent::Kind::LinkLost:
                ++next;
                sim.socket.farClose();
                break;
        }
        scheduleNext();
    };
    // Runs after each loop event. Once the handled count reaches the awaited one, the anchor moves
    // to the actual handling time and the next event is scheduled.
    loop.afterEvent = [&] {
        if (awaitedHandled < 0 || handled() < awaitedHandled) return;
        awaitedHandled = -1;
        anchorVirtual = loop.nowMs();
        scheduleNext();
    };

    try {
        StartUp(c);
        // Events are timed from the client's first send, which is waited for up to 20 s. The trace
        // anchor is the traced first send, else the first event, else 0.
        loop.runUntil([&] { return firstSend.has_value(); }, 20000);
        anchorTrace = trace.firstSendMs.value_or(events.empty() ? 0 : events.front().ms);
        anchorVirtual = loop.nowMs();
        scheduleNext();
        const std::int64_t span = events.empty() ? 0 : events.back().ms - events.front().ms;
        // The run is limited to the trace's span plus 120 s. Afterwards, unless it stopped at a
        // packet, 2 more seconds run so that pending timers can act before the final dump.
        loop.runUntil([&] { return finished || reachedStop(); }, span + 120000);
        if (!reachedStop()) loop.runFor(2000);
    } catch (const platform::ProgramEnded&) {
        result.ended = true;
    }
    loop.afterEvent = nullptr;
    // The hook is cleared here, and handled() picks up any recv lines traced since its last call,
    // so packetsHandled is complete when the dump is taken.
    handled();
    result.finalDump = ScreenDumpJson(c);
    return result;
}

// Forms are matched by name and controls by ControlKey, in the expected dump's order. Form members
// other than controls and focus are compared, then each control, then the controls and forms only
// the actual dump has. Ignored control names are skipped on both sides, and parse errors reach the
// caller.
std::string FirstDifference(const std::string& expectedJson, const std::string& actualJson,
                            const std::vector<std::string>& ignore) {
    auto ignored = [&](const json::Value& control) {
        return std::find(ignore.begin(), ignore.end(), control.string("name")) != ignore.end();
    };
    const json::Value expected = json::Parse(expectedJson), actual = json::Parse(actualJson);
    const json::Value* ef = expected.find("forms");
    const json::Value* af = actual.find("forms");
    if (!ef || !af || !ef->isArray() || !af->isArray()) return "not a screen dump (no forms)";
    for (const json::Value& form : ef->arr) {
        const std::string name = form.string("name");
        const auto other = std::find_if(af->arr.begin(), af->arr.end(),
                                        [&](const json::Value& f) { return f.string("name") == name; });
        if (other == af->arr.end()) return "form " + name + " is missing";
        if (auto d = FirstMemberDifference("form " + name, form, *other, {"controls", "focus"}); !d.empty()) return d;
        const json::Value* ec = form.find("controls");
        const json::Value* ac = other->find("controls");
        if (!ec || !ac) continue;
        for (const json::Value& control : ec->arr) {
            if (ignored(control)) continue;
            const std::string key = ControlKey(control);
            const auto match = std::find_if(ac->arr.begin(), ac->arr.end(),
                                            [&](const json::Value& x) { return ControlKey(x) == key; });
            if (match == ac->arr.end()) return name + " / " + key + " is missing";
            if (auto d = FirstMemberDifference(name + " / " + key, control, *match, {}); !d.empty()) return d;
        }
        for (const json::Value& control : ac->arr) {
            const std::string key = ControlKey(control);
            if (!ignored(control) && std::none_of(ec->arr.begin(), ec->arr.end(), [&](const json::Value& x) { return ControlKey(x) == key; }))
                return name + " / " + key + " is new";
        }
    }
    for (const json::Value& form : af->arr) {
        const std::string name = form.string("name");
        if (std::none_of(ef->arr.begin(), ef->arr.end(), [&](const json::Value& f) { return f.string("name") == name; }))
            return "form " + name + " is new";
    }
    return "";
}

}  // namespace zorvan::replay
