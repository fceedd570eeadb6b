// In-process figures of the client core (Google Benchmark), each beside its floor or target:
// the cost of one settlement as the record file grows, whole rounds of the reference server and
// four client cores per CPU second, the server alone, resident memory over a session, a legality
// check plus hint, and (with Qt) the paint of the whole table at both layouts.
//
// `zorvan_bench --figure=NAME` runs one figure's work once and nothing else, inside a function of
// its own (Figure_NAME), so that callgrind counts that function's instructions alone
// (scripts/bench --smoke).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "e2e/local_table.h"
#include "records/records_fixture.h"
#include "rules/play.h"
#include "rules/prompt.h"
#include "rules/support.h"

#ifdef ZORVAN_BENCH_QT
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "renderer.h"
#include "qt_platform.h"
#include "view/view.h"
#endif

namespace zorvan::bench {
namespace {

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Resident memory of this process in KB (VmRSS of /proc/self/status).
long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// ---- one settlement as the record file grows ------------------------------------------------

// A seated table (own seat 1) whose rounds end with the usual result, its program folder fresh.
struct SettleTable : testing::TableFixture {
    std::filesystem::path dir;
    SettleTable() {
        static int serial = 0;
        dir = std::filesystem::temp_directory_path() /
              ("zorvan-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        sim.system.dir = dir.string();
        int i = 0;
        for (int seat : {1, 2, 4, 8})
            HandlePlayerInfo(c, testing::PlayerInfo(1, seat, i++ == 0 ? "me" : "p" + std::to_string(seat), 1000,
                                                    "m" + std::to_string(seat % 10 + 1)));
    }
    ~SettleTable() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void TestBody() override {}
    void Settle() {
        c.round.g_GameInProgress = true;
        HandleSettlement(c, testing::RecordsFixture::Usual().Build());
    }
};

// The settlement of round `round`, the rounds before it settled first (untimed when state given).
void SettleRound(int round, benchmark::State* state) {
    SettleTable t;
    for (int n = 1; n < round; ++n) t.Settle();
    if (state) {
        for (auto _ : *state) {
            state->PauseTiming();
            SettleTable fresh;
            for (int n = 1; n < round; ++n) fresh.Settle();
            state->ResumeTiming();
            fresh.Settle();
        }
        return;
    }
    t.Settle();
}

// ---- whole rounds at one table --------------------------------------------------------------

bool MayPlay(const Client& c) { return c.round.g_PlayEnabled && !c.round.g_PlayLocked && c.main.Operation[0].Visible; }

struct TableRun {
    double cpuSeconds = 0;  // from the first deal of round 1 to the end of the last round
    int rounds = 0;
    std::map<int, long> residentKb;  // after round n
};

// Four client cores at one table of the reference server play `rounds` rounds in virtual time,
// each playing its own turns (the hint, then the play button).
TableRun PlayRounds(int rounds, const std::vector<int>& memoryAfter = {}) {
    server::Options o;
    o.seed = 2026;
    int done = 0;
    test::LocalTable t(o, [&](const server::RoundRecord&) { ++done; });
    t.keepTraffic = false;
    std::vector<test::LocalClient*> players;
    for (const char* name : {"ann", "ben", "cat", "dan"})
        players.push_back(&t.AddClient(name, [](test::LocalClient& lc) { lc.sim.system.traceOn = false; }));
    t.RunUntil([&] { return std::all_of(players.begin(), players.end(), [](auto* p) { return p->c->seats.g_SeatedCount == 4; }); },
               20'000);
    for (auto* p : players) {
        p->c->pump.g_TimeoutLimit = 0;
        test::PressReady(*p->c);
    }
    TableRun run;
    const double start = CpuSeconds();
    while (done < rounds) {
        const int before = done;
        const bool moved = t.RunUntil(
            [&] { return done > before || std::any_of(players.begin(), players.end(), [](auto* p) { return MayPlay(*p->c); }); },
            10 * 60'000);
        if (!moved || t.ended) break;
        for (auto* p : players)
            if (MayPlay(*p->c)) {
                p->c->main.Operation[1].events.Click(p->c->main.Operation[1]);
                p->c->main.Operation[0].events.Click(p->c->main.Operation[0]);
            }
        t.Run(100);
        if (done > before) {
            // What the simulated platform records for tests (bytes written, lobby messages, sounds,
            // message boxes) is the harness's, not the client's: dropped every round.
            for (auto* p : players) {
                std::vector<std::uint8_t>().swap(p->sim.socket.written);
                decltype(p->sim.audio.events)().swap(p->sim.audio.events);
                decltype(p->sim.dialogs.shown)().swap(p->sim.dialogs.shown);
            }
            decltype(t.desk.log)().swap(t.desk.log);
        }
        if (done > before && std::find(memoryAfter.begin(), memoryAfter.end(), done) != memoryAfter.end()) {
            // Let the round's settlement reach the clients before looking.
            t.Run(3000);
            run.residentKb[done] = ResidentKb();
        }
    }
    run.cpuSeconds = CpuSeconds() - start;
    run.rounds = done;
    return run;
}

// The reference server alone: one table of four bots plays on its own.
int ServerRounds(int rounds, double* cpu) {
    server::Options o;
    o.seed = 7;
    o.bots = 4;
    o.fast = true;
    int done = 0;
    server::Server s(o, [](const std::string&) {}, [&](const server::RoundRecord&) { ++done; });
    const double start = CpuSeconds();
    std::int64_t now = 0;
    while (done < rounds && now < 24LL * 3600 * 1000) {
        now += 10;
        s.Advance(now);
        s.TakeOutput();
    }
    if (cpu) *cpu = CpuSeconds() - start;
    return done;
}

// ---- legality check plus hint -----------------------------------------------------------------

struct Follow {
    rules::Hand hand = rules::test::HandOf("AS KS KS 9S 9S 8S 5S 4S 4S 3D 7H 7H 2C JD QD");
    rules::TrumpSettings trump = rules::test::Trump(2, rules::kHearts);
    rules::LeadRecord lead{2, static_cast<std::int16_t>(rules::kPair), static_cast<std::int16_t>(rules::kSpades), false, 0};
    int CheckAndHint() {
        const auto slots = rules::FollowHint(hand, rules::AllAtBaseline(), lead, rules::LeadStructure{}, trump);
        std::array<bool, rules::kHandSlots> raised{};
        for (int s : slots) raised[static_cast<std::size_t>(s)] = true;
        return static_cast<int>(rules::judgechupai(hand, raised, false, lead, trump).outcome) + static_cast<int>(slots.size());
    }
};

// ---- Google Benchmark figures -----------------------------------------------------------------

void BM_Settlement(benchmark::State& state) {
    SettleRound(static_cast<int>(state.range(0)), &state);
    state.counters["round"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Settlement)->Arg(1)->Arg(20)->Arg(40)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TableRounds(benchmark::State& state) {
    TableRun run;
    for (auto _ : state) run = PlayRounds(static_cast<int>(state.range(0)));
    state.counters["rounds_per_cpu_s"] = run.rounds / std::max(1e-9, run.cpuSeconds);
    state.counters["rounds"] = run.rounds;
}
BENCHMARK(BM_TableRounds)->Arg(5)->Arg(20)->Arg(40)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TableMemory(benchmark::State& state) {
    TableRun run;
    for (auto _ : state) run = PlayRounds(100, {1, 2, 20, 100});
    for (auto [n, kb] : run.residentKb) state.counters["rss_kb_after_" + std::to_string(n)] = static_cast<double>(kb);
    if (run.residentKb.count(2) && run.residentKb.count(100))
        state.counters["growth_kb_2_to_100"] = static_cast<double>(run.residentKb[100] - run.residentKb[2]);
}
BENCHMARK(BM_TableMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ServerRounds(benchmark::State& state) {
    double cpu = 0;
    int done = 0;
    for (auto _ : state) done = ServerRounds(static_cast<int>(state.range(0)), &cpu);
    state.counters["rounds_per_cpu_s"] = done / std::max(1e-9, cpu);
}
BENCHMARK(BM_ServerRounds)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CheckHint(benchmark::State& state) {
    Follow f;
    for (auto _ : state) benchmark::DoNotOptimize(f.CheckAndHint());
}
BENCHMARK(BM_CheckHint)->Unit(benchmark::kNanosecond);

#ifdef ZORVAN_BENCH_QT
// The whole main window painted into an image, at the full layout and at the small one.
void BM_TablePaint(benchmark::State& state) {
    test::LocalTable t(test::BotTable(11));
    auto& me = t.AddClient("pat");
    test::SeatAndPressReady(t, me);
    t.Run(8000);  // dealt and under way
    Client& c = *me.c;
    if (state.range(0) == 1) {
        // The small layout: the table window at its smaller scale.
        c.layout.g_ScaleX = c.layout.g_ScaleY = 0.8;
    }
    qt::PictureCache pictures(me.sim.resources);
    ui::Form& f = c.main;
    QImage img(std::max(1, f.Width / 15), std::max(1, f.Height / 15), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        qt::PaintForm(p, f, pictures, img.rect());
    }
    state.SetLabel(state.range(0) == 0 ? "full layout" : "small layout");
}
BENCHMARK(BM_TablePaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
}  // namespace zorvan::bench

// ---- single figures for instruction counts ---------------------------------------------------

// The work callgrind counts: only what runs inside this function (--toggle-collect=zorvan_measure).
extern "C" __attribute__((noinline)) void zorvan_measure(const std::function<void()>& work) { work(); }

namespace zorvan::bench {
namespace {

// One figure's work, once: its setup outside zorvan_measure, the figure inside.
int RunFigure(const std::string& name) {
    if (name.rfind("settle_r", 0) == 0) {
        const int round = std::max(1, std::atoi(name.c_str() + 8));
        SettleTable t;
        for (int n = 1; n < round; ++n) t.Settle();
        zorvan_measure([&] { t.Settle(); });
        return 0;
    }
    if (name.rfind("table_rounds_", 0) == 0) {
        const int rounds = std::max(1, std::atoi(name.c_str() + 13));
        zorvan_measure([rounds] { PlayRounds(rounds); });
        return 0;
    }
    if (name == "server_rounds_5") {
        zorvan_measure([] { ServerRounds(5, nullptr); });
        return 0;
    }
    if (name == "check_hint_x1000") {
        Follow f;
        int sum = 0;
        zorvan_measure([&] {
            for (int i = 0; i < 1000; ++i) sum += f.CheckAndHint();
        });
        return sum > 0 ? 0 : 1;
    }
    std::fprintf(stderr, "zorvan_bench: no figure %s\n", name.c_str());
    return 2;
}

}  // namespace
}  // namespace zorvan::bench

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--figure=", 9) == 0) return zorvan::bench::RunFigure(argv[i] + 9);
#ifdef ZORVAN_BENCH_QT
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // paints into images: no display needed
    QApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
