// Trace replay: a trace written with ZORVAN_TRACE=1 (zorvan.log) is played into a client core on
// the simulated platform, in virtual time, so that a supporter sees the screen the player saw.
//
// What the trace gives: the command line (key and proxy password masked), the screen size, every
// packet the client handled with the time it was handled, the window messages it received, and
// the moments it lost its connection. Packets are delivered just before the moment they were
// handled, so the replayed client handles them on the same tick; after a lost connection they
// wait until the replayed client is connected again.
#pragma once
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "protocol/commands.h"

namespace zorvan::replay {

struct TraceEvent {
    enum class Kind { Packet, WindowMessage, LinkLost };
    Kind kind = Kind::Packet;
    std::int64_t ms = 0;  // trace time, milliseconds
    Packet packet{};
    int msg = 0;
    long wParam = 0, lParam = 0;
};

// One run of the program in a trace (a log may hold several; the last is taken).
struct Trace {
    std::string commandLine;
    int screenWidth = 1280, screenHeight = 1024;
    bool screenOpacity = true;  // the window system can make windows semi-transparent
    std::optional<std::int64_t> firstSendMs;  // the login or reconnect packet left
    std::vector<TraceEvent> events;
};

// Reads a trace. Throws std::runtime_error when it holds no run (no command line line).
Trace ParseTrace(std::istream& in);

struct Options {
    // Stop once this many packets have been handled (1-based); the screen is taken at that point.
    std::optional<int> atPacket;
};

struct Result {
    std::string finalDump;                                  // the screen at the end (or at atPacket)
    std::vector<std::pair<long, std::string>> traceDumps;   // the screens where the trace asked for one (32769)
    int packetsHandled = 0;
    bool ended = false;  // the replayed program ended
};

Result Replay(const Trace& trace, const Options& options = {});

// The first difference between two screen dumps, "" when they show the same screen. The dump's
// time and the forms' keyboard focus (the window system's, which no trace holds) are not
// compared, nor the controls named in `ignore` (the countdown digits, for instance,
// which change with the second the dump was asked in). Throws json::ParseError for a file that
// is not JSON.
std::string FirstDifference(const std::string& expectedJson, const std::string& actualJson,
                            const std::vector<std::string>& ignore = {});

}  // namespace zorvan::replay
