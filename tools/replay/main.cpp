// zorvan-replay: plays a trace (zorvan.log written with ZORVAN_TRACE=1) into a client core in
// virtual time and shows the screen the player saw.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "replay.h"

namespace {

constexpr const char* kUsage =
    "usage: zorvan-replay TRACE [--at N] [-o DUMP.json] [--png OUT.png] [--compare DUMP.json]\n"
    "\n"
    "Plays the last run of the client in TRACE (zorvan.log written with ZORVAN_TRACE=1) into a\n"
    "client core on the simulated platform, in virtual time, and takes its screen at the end.\n"
    "\n"
    "  --at N              take the screen once the N-th packet has been handled\n"
    "  -o DUMP.json        write the screen as a screen dump\n"
    "  --png OUT.png       render the screen with zorvan-dump-view\n"
    "  --compare DUMP.json report the first control that differs from DUMP.json (a screen dump the\n"
    "                      live client wrote); zorvan-dump-<n>.json is compared with the screen at\n"
    "                      the moment the trace asked for dump n, when it did\n"
    "  --ignore NAME       leave the controls named NAME out of the comparison (repeatable)\n"
    "  -h, --help          this text\n"
    "\n"
    "Exit status: 0 done (and the screens agree), 1 the screens differ, 2 bad usage or input.\n";

// Prints the reason and the usage text to standard error and returns 2, the status the usage text
// gives for bad usage or input.
int Usage(const std::string& why) {
    std::cerr << "zorvan-replay: " << why << "\n" << kUsage;
    return 2;
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Reads the folder from /proc/self/exe. When that link cannot be read, the current folder is used
// instead, and zorvan-dump-view is then looked for there.
std::filesystem::path ProgramFolder() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    std::string tracePath, dumpOut, pngOut, compareWith;
    std::vector<std::string> ignore;
    zorvan::replay::Options options;
    // An option that needs a value but comes last has hasValue false, so it falls through to the
    // unknown-option branch.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--at" && hasValue) {
            char* end = nullptr;
            // strtol must consume the whole argument and give at least 1. "3x" and "0" are
            // refused, and an empty argument parses as 0 and is refused too.
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end || n < 1) return Usage("--at needs a packet number from 1");
            options.atPacket = static_cast<int>(n);
        } else if (a == "-o" && hasValue) {
            dumpOut = argv[++i];
        } else if (a == "--png" && hasValue) {
            pngOut = argv[++i];
        } else if (a == "--ignore" && hasValue) {
            ignore.push_back(argv[++i]);
        } else if (a == "--compare" && hasValue) {
            compareWith = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a);
        } else if (tracePath.empty()) {
            tracePath = a;
        } else {
            return Usage("one trace at a time");
        }
    }
    if (tracePath.empty()) return Usage("no trace given");

    std::ifstream in(tracePath, std::ios::binary);
    if (!in) return Usage("cannot read " + tracePath);
    zorvan::replay::Trace trace;
    try {
        trace = zorvan::replay::ParseTrace(in);
    } catch (const std::exception& e) {
        std::cerr << "zorvan-replay: " << tracePath << ": " << e.what() << "\n";
        return 2;
    }
    const auto result = zorvan::replay::Replay(trace, options);
    // The count comes from the recv lines the client itself traced, not from the events that were
    // delivered.
    std::cout << "packets handled: " << result.packetsHandled << (result.ended ? " (the program ended)" : "") << "\n";

    // The screen compared and written is the one at the end of the replay, unless the comparison
    // below picks a dump the trace asked for.
    std::string screen = result.finalDump;
    int status = 0;
    if (!compareWith.empty()) {
        std::string expected;
        if (!ReadFile(compareWith, expected)) return Usage("cannot read " + compareWith);
        std::smatch m;
        const std::string name = std::filesystem::path(compareWith).filename().string();
        // For a file named zorvan-dump-7.json, the screen becomes the dump recorded when the trace
        // asked for dump 7. The loop does not stop at a match, so of several dumps with that
        // number the last wins, and with none the final screen stays.
        if (std::regex_match(name, m, std::regex(R"(zorvan-dump-(-?\d+)\.json)")))
            for (const auto& [n, dump] : result.traceDumps)
                if (std::to_string(n) == m[1].str()) screen = dump;
        try {
            // Parsing either screen can throw, which is reported as bad input with status 2 rather
            // than as a difference.
            const std::string diff = zorvan::replay::FirstDifference(expected, screen, ignore);
            if (diff.empty()) {
                std::cout << "same screen as " << compareWith << "\n";
            } else {
                std::cout << "first difference: " << diff << "\n";
                status = 1;
            }
        } catch (const std::exception& e) {
            std::cerr << "zorvan-replay: " << compareWith << ": " << e.what() << "\n";
            return 2;
        }
    }
    std::string dumpFile = dumpOut;
    // Rendering needs a dump on disk. Without -o, a temporary file named after the process id is
    // written here and removed after rendering.
    if (!pngOut.empty() && dumpFile.empty())
        dumpFile = (std::filesystem::temp_directory_path() / ("zorvan-replay-" + std::to_string(::getpid()) + ".json")).string();
    if (!dumpFile.empty()) {
        std::ofstream out(dumpFile, std::ios::binary);
        out << screen;
        if (!out) {
            std::cerr << "zorvan-replay: cannot write " << dumpFile << "\n";
            return 2;
        }
    }
    if (!pngOut.empty()) {
        const auto viewer = ProgramFolder() / "zorvan-dump-view";
        // Each path is wrapped in single quotes for the shell. Names that themselves hold a quote
        // are refused before the command runs.
        const std::string cmd = "'" + viewer.string() + "' '" + dumpFile + "' -o '" + pngOut + "'";
        if (dumpFile.find('\'') != std::string::npos || pngOut.find('\'') != std::string::npos)
            return Usage("file names with a single quote are not supported");
        // A failed render sets status 2, which replaces a 1 from a differing comparison.
        if (std::system(cmd.c_str()) != 0) {
            std::cerr << "zorvan-replay: rendering with " << viewer << " failed\n";
            status = 2;
        }
        if (dumpOut.empty()) std::filesystem::remove(dumpFile);
    }
    return status;
}
