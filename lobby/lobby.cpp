#include "lobby.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <cerrno>
#include <cstring>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvan::lobby {
namespace {

// Values of the system-command message and its wParam, which Describe and received match.
constexpr int kSysCommand = 274;
constexpr long kScRestore = 61728, kScMinimize = 61472, kScMove = 61458;

// Splits a command line at "$" into at most 15 fields. For example, "a$b$c$" loses its trailing
// "$" and gives a, b and c. A blank line gives one empty field.
std::vector<std::string> SplitFields(std::string line) {
    // Trimmed of blanks; a trailing "$" marks a spectator and is not a field separator.
    auto b = line.find_first_not_of(' ');
    // Only spaces are trimmed here, not tabs or newlines.
    line = b == std::string::npos ? std::string() : line.substr(b, line.find_last_not_of(' ') - b + 1);
    if (!line.empty() && line.back() == '$') line.pop_back();
    std::vector<std::string> fields;
    std::size_t start = 0;
    // At most 14 cuts are made, so any further "$" stays inside the fifteenth field.
    while (fields.size() < 14) {
        auto d = line.find('$', start);
        if (d == std::string::npos) break;
        fields.push_back(line.substr(start, d - start));
        start = d + 1;
    }
    // The rest after the last cut is always pushed, so the result never has fewer than one field.
    fields.push_back(line.substr(start));
    return fields;
}

// Field 10 is the own-caption flag. atoi reads "1x" as 1 and any non-numeric text as 0.
bool OwnCaptionFlag(const std::vector<std::string>& f) {
    return f.size() > 10 && std::atoi(f[10].c_str()) == 1;
}

// Control characters below 0x20 are refused along with bytes of 0x80 and above, so a tab fails. An
// empty string passes.
bool IsAscii(const std::string& s) {
    for (unsigned char ch : s)
        if (ch >= 0x80 || ch < 0x20) return false;
    return true;
}

void RequireNoDollar(const std::string& what, const std::string& s) {
    if (s.find('$') != std::string::npos) throw std::invalid_argument(what + " must not contain \"$\"");
}

// Unlike SplitFields, this also trims tabs, carriage returns and newlines.
std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The whole string must be a decimal number. strtol accepts a sign and leading whitespace, so "
// 12" and "+5" pass, while "12x" and "" fail. errno is cleared so that an out-of-range value
// (ERANGE) is refused.
bool ParseLong(const std::string& s, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(s.c_str(), &end, 10);
    return errno == 0 && end && *end == 0;
}

}  // namespace

std::string Usage() {
    return "usage: zorvan-lobby [options]                 listen, start the client, log every message\n"
           "       zorvan-lobby post CAPTION MSG [W [L]]  post one message to a window\n"
           "       zorvan-lobby exists CAPTION            exit status 0 when the window listens\n"
           "options:\n"
           "  --caption TEXT         the lobby's caption (default \"Quenlo山庄\")\n"
           "  --name NAME            account name (default $USER)\n"
           "  --key KEY              login key (default \"key\")\n"
           "  --server HOST:PORT     game server (default 127.0.0.1:5000)\n"
           "  --room NAME            room shown on the table (default 一号房)\n"
           "  --client-caption TEXT  caption for the client's window (default qelt)\n"
           "  --props N              field 14, prop plug-in allowed (default 0)\n"
           "  --spectator            watch the table instead of taking a seat\n"
           "  --command-line LINE    the client's 15-field command line, used as given\n"
           "  --client PATH          the client program (default: qelt/zorvan beside the lobby)\n"
           "  --no-client            only listen; start nothing\n"
           "  --window, --no-window  show the lobby window (default: when a display is available)\n"
           "  -h, --help             this text\n"
           "standard input: 22 | 771 | 1024 | 1125 [W L], post MSG [W L], post-to CAPTION MSG [W L],\n"
           "                again, start, stop, status, help, quit\n";
}

// The value lambda consumes the next argument by advancing i. An option given last without its
// value throws, and so does any unknown option.
Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        if (a == "--caption") o.caption = value();
        else if (a == "--name") o.name = value();
        else if (a == "--key") o.key = value();
        else if (a == "--server") o.server = value();
        else if (a == "--room") o.room = value();
        else if (a == "--client-caption") o.clientCaption = value();
        else if (a == "--props") {
            long v;
            // --props must be a whole number from 0 to 32767.
            if (!ParseLong(value(), v) || v < 0 || v > 32767) throw std::invalid_argument("--props needs a number");
            o.props = static_cast<int>(v);
        } else if (a == "--spectator") o.spectator = true;
        else if (a == "--command-line") o.commandLine = value();
        else if (a == "--client") o.client = value();
        else if (a == "--no-client") o.startClient = false;
        else if (a == "--window") o.window = true;
        else if (a == "--no-window") o.window = false;
        else if (a == "--windows-dir") o.windowsDir = value();
        else throw std::invalid_argument("unknown option " + a);
    }
    // The caption is checked only after all options are read, so an empty caption given anywhere
    // is refused.
    if (o.caption.empty()) throw std::invalid_argument("--caption must not be empty");
    return o;
}

std::string BuildCommandLine(const Options& o) {
    // A line given with --command-line is returned as it is, without any of the checks below.
    if (!o.commandLine.empty()) return o.commandLine;
    std::string name = o.name;
    if (name.empty()) {
        const char* user = std::getenv("USER");
        name = user && *user ? user : "player";
    }
    if (!IsAscii(name) || !IsAscii(o.key))
        throw std::invalid_argument("the account name and the key must be single-byte (ASCII) characters");
    // None of these values may contain "$", because a "$" would move every later field.
    for (auto [what, s] : {std::pair{"the account name", name}, {"the key", o.key}, {"the room", o.room},
                           {"the lobby caption", o.caption}, {"the client caption", o.clientCaption}})
        RequireNoDollar(what, s);
    // The last colon splits host from port, so the host may hold colons itself. ":5000" is refused
    // as an empty host, and "host:0" is refused as out of range.
    auto colon = o.server.rfind(':');
    long port = 0;
    if (colon == std::string::npos || colon == 0 || !ParseLong(o.server.substr(colon + 1), port) || port < 1 ||
        port > 65535)
        throw std::invalid_argument("--server needs HOST:PORT with a port from 1 to 65535, not \"" + o.server + "\"");
    std::string host = o.server.substr(0, colon);
    RequireNoDollar("the server", host);
    // Captions are written only when the lobby caption differs from the default or a client
    // caption was given. Otherwise the flag is 0 and fields 11 and 12 stay empty, so
    // ClientCaptionOf and LobbyCaptionOf fall back to the defaults.
    bool ownCaption = o.caption != kDefaultCaption || !o.clientCaption.empty();
    std::string clientCaption = o.clientCaption.empty() ? kDefaultClientCaption : o.clientCaption;
    std::ostringstream s;
    s << name << '$' << o.key << '$' << host << '$' << port << '$' << o.room << "$0$$0$$$"
      << (ownCaption ? 1 : 0) << '$' << (ownCaption ? o.caption : "") << '$' << (ownCaption ? clientCaption : "")
      << '$' << o.props << "$0" << (o.spectator ? "$" : "");
    return s.str();
}

// Field 12 is read only when the own-caption flag is 1. Otherwise the default client caption is
// returned.
std::string ClientCaptionOf(const std::string& commandLine) {
    auto f = SplitFields(commandLine);
    if (OwnCaptionFlag(f) && f.size() > 12) return f[12];
    return kDefaultClientCaption;
}

// Field 11 is read the same way, under the same flag.
std::string LobbyCaptionOf(const std::string& commandLine) {
    auto f = SplitFields(commandLine);
    if (OwnCaptionFlag(f) && f.size() > 11) return f[11];
    return kDefaultCaption;
}

// The same number means different things by direction. For example, 771 received means the login
// was accepted, while 771 sent asks the client to leave when idle.
std::string Describe(const winmsg::Message& m, bool received) {
    if (m.msg == kSysCommand) {
        std::string what = m.wParam == kScRestore ? "restore" : m.wParam == kScMinimize ? "minimise"
                           : m.wParam == kScMove ? "move" : "system command";
        return what + (received ? " (asked of the lobby's window)" : "");
    }
    if (received) {
        switch (m.msg) {
            case 22: return "client: connecting to the table, or login refused";
            case 771: return "client: connection up / login accepted";
            case 1127: return "client: cards dealt";
            case 1125: return "client reply: a game is in progress";
            case 1024: return "client reply: idle, left the table";
            case 1126: return "client reply: login pending";
            default: return "unknown message";
        }
    }
    switch (m.msg) {
        case 22: return "connect to the table";
        case 771: return "leave when idle";
        case 1024: return "leave now";
        case 1125: return "query the game state";
        case 32769: return "write a screen dump";
        default: return "message";
    }
}

// The milliseconds since the epoch taken modulo 1000 give the fraction of the same second as t.
// localtime_r fills a local tm instead of a shared one.
std::string TimeStamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

// The search order is the ZORVAN_CLIENT variable, then the first executable one of these paths
// beside the lobby's own program, then the bare name, which execvp looks up on PATH.
std::string FindClient() {
    if (const char* c = std::getenv("ZORVAN_CLIENT"); c && *c) return c;
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const char* rel : {"qelt/zorvan", "../stage/qelt/zorvan", "stage/qelt/zorvan", "zorvan"}) {
            auto p = self.parent_path() / rel;
            if (::access(p.c_str(), X_OK) == 0) return std::filesystem::weakly_canonical(p, ec).string();
        }
    }
    return "zorvan";
}

Lobby::Lobby(Options o) : o_(std::move(o)) {
    cmdline_ = BuildCommandLine(o_);
    clientCaption_ = ClientCaptionOf(cmdline_);
    auto f = SplitFields(cmdline_);
    account_ = f.empty() ? std::string() : f[0];
    if (f.size() > 4) table_ = f[4] + " (" + f[2] + ":" + (f.size() > 3 ? f[3] : "") + ")";
}

// The destructor stops a running child, first with SIGTERM and then with SIGKILL after the grace
// time.
Lobby::~Lobby() { stopClient(); }

// The warning covers a given command line that names another lobby caption: the client would then
// post its messages to another window.
bool Lobby::open(std::string* error) {
    if (!listener_.open(o_.caption, error, o_.windowsDir)) return false;
    if (LobbyCaptionOf(cmdline_) != o_.caption)
        log("warning: the command line makes the client look for the lobby \"" + LobbyCaptionOf(cmdline_) +
            "\", not \"" + o_.caption + "\"");
    log("listening as \"" + o_.caption + "\" at " + listener_.path());
    return true;
}

// Output is flushed at once so that a pipe reading it sees each line when it happens.
void Lobby::log(const std::string& line) {
    std::string stamped = TimeStamp() + " " + line;
    std::printf("%s\n", stamped.c_str());
    std::fflush(stdout);
    if (onLog) onLog(stamped);
}

// onChange is called on every call, even when the status does not change.
void Lobby::setStatus(std::string s, bool left) {
    status_ = std::move(s);
    left_ = left;
    if (onChange) onChange();
}

void Lobby::received(const winmsg::Message& m) {
    log("<- " + std::to_string(m.msg) + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam) + "  " +
        Describe(m, true));
    // 1127 and 1125 both mean "playing". 1024 is the only received message that sets the left flag
    // directly.
    switch (m.msg) {
        case 22: setStatus("connecting", false); break;
        case 771: setStatus("at the table", false); break;
        case 1127: setStatus("playing", false); break;
        case 1125: setStatus("playing", false); break;
        case 1024: setStatus("left the table", true); break;
        case kSysCommand:
            // The client brings the lobby forward when it has left a table.
            // (At start-up the client restores the lobby before it connects: that is no leave.)
            if (m.wParam == kScRestore &&
                (status_ == "connecting" || status_ == "at the table" || status_ == "playing"))
                setStatus("left the table", true);
            // onSysCommand is told of every system command, whether or not the status changed.
            if (onSysCommand) onSysCommand(m.wParam);
            break;
        default: break;
    }
}

void Lobby::serve() {
    listener_.serve([this](const winmsg::Message& m) { received(m); });
    // The counter is reset after it is logged, so each refusal is reported once.
    if (listener_.refusedPeers > 0) {
        log("refused " + std::to_string(listener_.refusedPeers) + " connection(s) from another user");
        listener_.refusedPeers = 0;
    }
}

// The log line records the failure text when the post fails. The result is Post's own result.
bool Lobby::postToClient(int msg, long w, long l) {
    std::string error;
    winmsg::Message m{msg, w, l};
    bool ok = winmsg::Post(clientCaption_, m, &error, o_.windowsDir);
    log("-> " + clientCaption_ + " " + std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l) +
        "  " + Describe(m, false) + (ok ? "" : "  FAILED: " + error));
    return ok;
}

// reap comes first so that a client that has died is not counted as running. The status becomes
// "connecting" only when the post of 22 succeeded.
void Lobby::sendToTable() {
    reap();
    if (winmsg::Exists(clientCaption_, o_.windowsDir)) {
        if (postToClient(22)) setStatus("connecting", false);
    } else if (!clientRunning()) {
        startClient();
    } else {
        // A child that runs but has no listening window yet may still be starting, so nothing is
        // posted or started.
        log("the client runs but does not listen as \"" + clientCaption_ + "\" yet");
    }
}

bool Lobby::startClient() {
    reap();
    if (clientRunning()) {
        log("the client already runs (pid " + std::to_string(child_) + ")");
        return false;
    }
    std::string program = o_.client.empty() ? FindClient() : o_.client;
    // Output is flushed before the fork so that buffered lines are not written twice, once by the
    // child.
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid < 0) {
        log("cannot start the client: fork failed");
        return false;
    }
    if (pid == 0) {
        // The client ends with the lobby, even when the lobby is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // This covers the case where the lobby ended before prctl took effect and the child was
        // re-parented.
        if (::getppid() == 1) ::_exit(127);
        if (!o_.windowsDir.empty()) ::setenv("ZORVAN_WINDOWS_DIR", o_.windowsDir.c_str(), 1);
        // The whole command line goes to the client as one argument after the program name.
        std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(cmdline_.c_str()), nullptr};
        ::execvp(argv[0], argv.data());
        // This is reached only when execvp failed. _exit leaves the parent's stdio buffers and
        // exit handlers alone, and reap later logs status 127.
        std::fprintf(stderr, "zorvan-lobby: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
        ::_exit(127);
    }
    child_ = pid;
    log("started " + program + " (pid " + std::to_string(pid) + ") with " + cmdline_);
    setStatus("starting", false);
    return true;
}

// WNOHANG keeps this from blocking. A result of 0 (still running) or an error leaves child_ as it
// is.
void Lobby::reap() {
    if (child_ <= 0) return;
    int status = 0;
    pid_t r = ::waitpid(child_, &status, WNOHANG);
    if (r != child_) return;
    child_ = -1;
    if (WIFEXITED(status)) log("the client ended with status " + std::to_string(WEXITSTATUS(status)));
    else if (WIFSIGNALED(status)) log("the client was ended by signal " + std::to_string(WTERMSIG(status)));
    setStatus("client ended", true);
}

// SIGTERM is sent first, then the child is polled every 20 ms until graceMs runs out. Only then
// does SIGKILL and a blocking wait follow.
void Lobby::stopClient(int graceMs) {
    reap();
    if (child_ <= 0) return;
    ::kill(child_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    while (child_ > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reap();
    }
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        int status;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        log("the client did not end in time and was killed");
        setStatus("client ended", true);
    }
}

// The line is split on whitespace. An empty line is ignored, quit or exit returns false, and every
// other line returns true.
bool Lobby::command(const std::string& raw) {
    std::istringstream in(Trim(raw));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return true;
    const std::string& verb = words[0];
    // This reads between need and 3 numbers starting at word from. A missing W or L stays 0, and
    // the message must lie from 0 to 65535. For example, "post 1125" gives v = {1125, 0, 0}.
    auto numbers = [&](std::size_t from, long out[3], std::size_t need) {
        std::size_t n = words.size() - from;
        if (n < need || n > 3) return false;
        out[1] = out[2] = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (!ParseLong(words[from + i], out[i])) return false;
        return out[0] >= 0 && out[0] <= 0xFFFF;
    };
    long v[3];
    if (verb == "quit" || verb == "exit") return false;
    if (verb == "help") {
        std::printf("%s", Usage().c_str());
    } else if (verb == "again" || verb == "table") {
        sendToTable();
    } else if (verb == "start") {
        startClient();
    } else if (verb == "stop") {
        stopClient();
    } else if (verb == "status") {
        reap();
        log("status: " + status_ + ", client " +
            (clientRunning() ? "pid " + std::to_string(child_) : std::string("not running")) + ", listens as \"" +
            clientCaption_ + "\": " + (winmsg::Exists(clientCaption_, o_.windowsDir) ? "yes" : "no"));
    } else if (verb == "post" && numbers(1, v, 1)) {
        postToClient(static_cast<int>(v[0]), v[1], v[2]);
    } else if (verb == "post-to" && words.size() >= 3) {
        std::string caption = words[1];
        // Removing the caption word lets numbers read from index 1. For example, "post-to qelt 22"
        // becomes the words post-to and 22.
        words.erase(words.begin() + 1);
        if (!numbers(1, v, 1)) {
            log("post-to CAPTION MSG [W L]: bad numbers");
            return true;
        }
        std::string error;
        winmsg::Message m{static_cast<int>(v[0]), v[1], v[2]};
        bool ok = winmsg::Post(caption, m, &error, o_.windowsDir);
        log("-> " + caption + " " + std::to_string(m.msg) + " " + std::to_string(m.wParam) + " " +
            std::to_string(m.lParam) + (ok ? "" : "  FAILED: " + error));
    } else if (numbers(0, v, 1)) {
        postToClient(static_cast<int>(v[0]), v[1], v[2]);
    } else {
        log("unknown command \"" + Trim(raw) + "\" (try help)");
    }
    return true;
}

}  // namespace zorvan::lobby
