// Reference runs of the trace replay: traces of a client at a table of the reference server with
// bots (a round under way, a reconnect, a settlement), recorded in virtual time
// as the program writes them with ZORVAN_TRACE=1, are kept in runs/ with the screen their replay
// showed. Replaying them must still show those screens: a change of what the client does with a
// packet shows up here. ZORVAN_WRITE_REPLAY_RUNS=1 records the runs and their screens again
// (after an intended change of the screen).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/window_proc.h"
#include "e2e/local_table.h"
#include "replay.h"

namespace zorvan::test {
namespace {

namespace fs = std::filesystem;

fs::path RunsDir() { return fs::path(std::getenv("ZORVAN_TEST_DATA")) / "replay" / "runs"; }
bool Rewriting() { return std::getenv("ZORVAN_WRITE_REPLAY_RUNS") != nullptr; }

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A trace line's time stamp for virtual time ms (from 2026-01-01 00:00:00.000 UTC).
std::string Stamp(std::int64_t ms) {
    std::time_t t = 1767225600 + static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d ", buf, static_cast<int>(ms % 1000));
    return out;
}

// A client at a table with three bots whose every trace line goes to `trace`, time-stamped.
struct RecordedTable {
    LocalTable t;
    std::ostringstream trace;
    LocalClient* me = nullptr;
    explicit RecordedTable(std::uint64_t seed) : t(Options(seed)) {
        me = &t.AddClient("alice", [this](LocalClient& lc) {
            lc.sim.system.onTrace = [this](const std::string& line) { trace << Stamp(t.loop.nowMs()) << line << '\n'; };
        });
        EXPECT_TRUE(SeatAndPressReady(t, *me));
    }
    static server::Options Options(std::uint64_t seed) {
        server::Options o = BotTable(seed);
        o.turnSeconds = 2;  // the client's countdown plays its turns: no input a trace lacks
        return o;
    }
    bool RunUntilLog(const std::string& text, std::int64_t maxMs) {
        return t.RunUntil([&] {
            return std::any_of(t.log.begin(), t.log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
        }, maxMs);
    }
};

// Writes run `name` (its trace, and the screen its replay shows) or checks it against the stored one.
void KeepOrCheck(const std::string& name, const std::string& recordedTrace) {
    const fs::path tracePath = RunsDir() / (name + ".log"), screenPath = RunsDir() / (name + ".json");
    if (Rewriting()) {
        fs::create_directories(RunsDir());
        std::ofstream(tracePath, std::ios::binary) << recordedTrace;
    }
    std::ifstream in(tracePath, std::ios::binary);
    ASSERT_TRUE(in) << tracePath << " is missing: record the runs with ZORVAN_WRITE_REPLAY_RUNS=1";
    const replay::Result r = replay::Replay(replay::ParseTrace(in));
    EXPECT_FALSE(r.ended);
    EXPECT_GT(r.packetsHandled, 20);
    if (Rewriting()) std::ofstream(screenPath, std::ios::binary) << r.finalDump;
    EXPECT_EQ(replay::FirstDifference(ReadAll(screenPath), r.finalDump), "") << name;
}

// A recorded run: seed `seed`, played until the server's log says `until`, then `after` (which may
// act on the table) and `thenMs` of play.
struct RecordedRun {
    const char* name;
    std::uint64_t seed;
    const char* until;
    std::int64_t thenMs;
    void (*after)(RecordedTable&) = nullptr;
};

void CutTheLink(RecordedTable& rt) {
    rt.t.Run(6'000);
    rt.t.server().Closed(rt.me->conn);
    rt.me->sim.socket.farClose();
    ASSERT_TRUE(rt.RunUntilLog("reconnected", 30'000));
}

TEST(ReplayRuns, RoundReconnectAndSettlement) {
    const RecordedRun runs[] = {
        {"round", 11, "leads the first trick", 15'000},
        {"reconnect", 12, "leads the first trick", 10'000, CutTheLink},
        {"settlement", 13, "round over", 4'000},
    };
    for (const RecordedRun& run : runs) {
        SCOPED_TRACE(run.name);
        std::string trace;
        if (Rewriting()) {
            RecordedTable rt(run.seed);
            ASSERT_TRUE(rt.RunUntilLog(run.until, 600'000));
            if (run.after) run.after(rt);
            ASSERT_FALSE(HasFatalFailure());
            rt.t.Run(run.thenMs);
            trace = rt.trace.str();
        }
        KeepOrCheck(run.name, trace);
    }
}

// The tool's own pieces: a trace without a run is refused, the secrets come back as stand-ins,
// and a changed control is named.
TEST(ReplayTool, TraceAndComparison) {
    std::istringstream empty("2026-01-01 00:00:00.000 end of program\n");
    EXPECT_THROW(replay::ParseTrace(empty), std::runtime_error);

    std::istringstream masked(
        "2026-01-01 00:00:00.000 command line bob$***$h$1$r$5$p$2$u$***$0$$$1$0\n"
        "2026-01-01 00:00:00.010 screen 800x600\n");
    const replay::Trace t = replay::ParseTrace(masked);
    EXPECT_EQ(t.commandLine, "bob$***$h$1$r$5$p$2$u$***$0$$$1$0");
    EXPECT_EQ(t.screenWidth, 800);
    EXPECT_FALSE(t.screenOpacity);

    const std::string a = ReadAll(RunsDir() / "round.json");
    std::string b = a;
    const auto at = b.find("\"name\":\"Number\"");
    ASSERT_NE(at, std::string::npos);
    const auto cap = b.find("\"caption\":\"", at);
    b.insert(cap + 11, "9");
    EXPECT_NE(replay::FirstDifference(a, b).find("Number"), std::string::npos) << replay::FirstDifference(a, b);
    EXPECT_EQ(replay::FirstDifference(a, b, {"Number"}), "");
}

}  // namespace
}  // namespace zorvan::test
