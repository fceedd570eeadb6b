// zorvan-lobby.exe: a small Win32 lobby to try the Windows client with, and the tests' lobby.
//
//   zorvan-lobby.exe [--caption C] [--client PATH] [--server HOST:PORT] [--name N] [--key K]
//                    [--room R] [--command-line LINE] [--no-client]
//
// It opens a top-level window under the lobby's caption (default Quenlo山庄), starts the client
// (qelt\zorvan.exe beside the lobby) with the fifteen-field command line, lists every message
// the client posts, and posts the lobby's requests from its buttons: query (1125), leave when
// idle (771), leave now (1024), connect to a new table (22), restore (system command 61728).
// Every line it lists also goes to standard output. Lines on standard input drive it:
//   post CAPTION MSG [W [L]]    post a window message to the window with that caption
//   start                       start the client again (with the same command line)
//   close                       close the lobby window (the process stays to report)
//   quit                        end the lobby (and the clients it started that still run)
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "win_text.h"

namespace {

using zorvan::win::Utf8;
using zorvan::win::Wide;

// Posted by the standard-input thread; CommandProc takes ownership of the string and frees it
// after running the command.
constexpr UINT kCommand = WM_APP + 1;    // lParam: a heap std::string, one line of standard input
// Posted by the watcher thread of WatchEnd when a started client ends.
constexpr UINT kEnded = WM_APP + 2;      // wParam: process id, lParam: exit code
// Button i gets control id kFirstButton + i, which LobbyProc maps back to kButtons[i] on
// WM_COMMAND.
constexpr int kFirstButton = 100;

struct Button { const wchar_t* label; UINT msg; WPARAM w; };
const Button kButtons[] = {
    {L"查询 1125", 1125, 0},
    {L"空闲时离开 771", 771, 0},
    {L"立即离开 1024", 1024, 0},
    {L"连接新桌 22", 22, 0},
    {L"恢复", WM_SYSCOMMAND, 61728},
};

// One global state shared by the window procedures and the helper threads; the threads only read
// g.commands and post to it, so all other fields change on the window thread.
struct Lobby {
    std::wstring caption = L"Quenlo\u5c71\u5e84";
    std::wstring client;
    std::string commandLine;
    std::string clientCaption = "qelt";
    HWND window = nullptr, list = nullptr, commands = nullptr;
    std::vector<HANDLE> clients;
} g;

// Ends the clients this lobby started that still run.
void StopClients() {
    // The handles here are duplicates, still valid after the watcher thread closes its own; a zero
    // wait that times out means the client still runs, so it is ended with exit code 1.
    for (HANDLE h : g.clients) {
        if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) TerminateProcess(h, 1);
        CloseHandle(h);
    }
    g.clients.clear();
}

void Say(const std::string& line) {
    // Flushed at once so a test reading the lobby through a pipe sees each line as it happens.
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    // After the close command g.list is null and lines go only to standard output.
    if (g.list) {
        int at = static_cast<int>(SendMessageW(g.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(line).c_str())));
        // Scrolls so the line just added is at the top of the visible part.
        SendMessageW(g.list, LB_SETTOPINDEX, at, 0);
    }
}

std::string Describe(UINT msg, WPARAM w) {
    switch (msg) {
    case 22: return "connecting";
    case 771: return "login under way or accepted";
    case 1024: return "not in a game";
    case 1125: return "in a game";
    case 1126: return "login pending";
    case 1127: return "dealt";
    case WM_SYSCOMMAND: return w == 61728 ? "restore the lobby" : w == 61472 ? "minimise the lobby" : "system command";
    default: return "";
    }
}

void WatchEnd(HANDLE process, DWORD pid) {
    // The thread owns the original process handle and closes it; the end is reported by posting to
    // the message-only window, so Say runs on the window thread.
    std::thread([process, pid] {
        WaitForSingleObject(process, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
        PostMessageW(g.commands, kEnded, pid, static_cast<LPARAM>(code));
    }).detach();
}

void StartClient() {
    // The whole command line becomes one quoted argument after the quoted client path, e.g.
    // "C:\x\qelt\zorvan.exe" "player$key$...".
    std::wstring line = L"\"" + g.client + L"\" \"" + Wide(g.commandLine) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_ERROR_HANDLE);  // the client's words go to the lobby's error stream
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    // Inheritance must be on for the standard handles in si to reach the client.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        Say("cannot start " + Utf8(g.client) + ": error " + std::to_string(GetLastError()));
        return;
    }
    CloseHandle(pi.hThread);
    // A second handle is kept for StopClients because WatchEnd closes pi.hProcess when the client
    // ends.
    HANDLE kept = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), pi.hProcess, GetCurrentProcess(), &kept, 0, FALSE, DUPLICATE_SAME_ACCESS))
        g.clients.push_back(kept);
    Say("started " + std::to_string(pi.dwProcessId));
    WatchEnd(pi.hProcess, pi.dwProcessId);
}

void Post(const std::string& caption, UINT msg, WPARAM w, LPARAM l) {
    // Finds a top-level window by exact caption; PostMessageW does not wait for the target to
    // handle the message.
    HWND target = FindWindowW(nullptr, Wide(caption).c_str());
    if (!target) {
        Say("no window " + caption);
        return;
    }
    PostMessageW(target, msg, w, l);
    Say("posted " + std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l) + " to " + caption);
}

void Command(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    // Splits on single spaces and drops empty pieces, so runs of spaces count as one: "post  qelt
    // 1125" gives post, qelt, 1125.
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    if (words.empty()) return;
    if (words[0] == "post" && words.size() >= 3) {
        // A missing argument is 0 and so is a word strtoll cannot read, so "post qelt 1125" posts
        // 1125 with wParam 0 and lParam 0.
        auto num = [&](std::size_t i) { return i < words.size() ? std::strtoll(words[i].c_str(), nullptr, 10) : 0; };
        Post(words[1], static_cast<UINT>(num(2)), static_cast<WPARAM>(num(3)), static_cast<LPARAM>(num(4)));
    } else if (words[0] == "start") {
        StartClient();
    } else if (words[0] == "close") {
        // DestroyWindow sends no WM_CLOSE, so the loop keeps running and the message-only window
        // still takes commands and end reports.
        if (g.window) DestroyWindow(g.window);
        g.window = nullptr;
        g.list = nullptr;
        Say("lobby window closed");
    } else if (words[0] == "quit") {
        // Ends the message loop in main, which then stops the clients still running.
        PostQuitMessage(0);
    } else {
        Say("unknown command: " + line);
    }
}

LRESULT CALLBACK CommandProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == kCommand) {
        std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(l));
        Command(*line);
        return 0;
    }
    if (msg == kEnded) {
        Say("ended " + std::to_string(w) + " " + std::to_string(static_cast<DWORD>(l)));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

LRESULT CALLBACK LobbyProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case 22: case 771: case 1024: case 1125: case 1126: case 1127:
        Say("received " + std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l) + " " + Describe(msg, w));
        return 0;
    case WM_SYSCOMMAND:
        // Only restore and minimise are listed; the break hands every system command on to
        // DefWindowProcW, so the lobby still restores or minimises.
        if (w == 61728 || w == 61472)
            Say("received " + std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l) + " " + Describe(msg, w));
        break;
    case WM_COMMAND:
        if (LOWORD(w) >= kFirstButton && LOWORD(w) < kFirstButton + static_cast<int>(std::size(kButtons))) {
            const Button& b = kButtons[LOWORD(w) - kFirstButton];
            Post(g.clientCaption, b.msg, b.w, 0);
            return 0;
        }
        break;
    case WM_CLOSE:
        // Closing the lobby window ends the whole program, unlike the close command.
        PostQuitMessage(0);
        return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

void ReadStdin() {
    std::thread([] {
        char buf[1024];
        // Reads on its own thread so the message loop never waits for input.
        while (std::fgets(buf, sizeof buf, stdin)) {
            std::string line(buf);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            PostMessageW(g.commands, kCommand, 0, reinterpret_cast<LPARAM>(new std::string(line)));
        }
    }).detach();
}

std::wstring BesideMe(const std::wstring& name) {
    wchar_t path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring me(path, n);
    // Keeps the folder with its trailing separator; with no separator npos + 1 is 0 and the name
    // stands alone, e.g. C:\x\lobby.exe gives C:\x\qelt\zorvan.exe.
    return me.substr(0, me.find_last_of(L"\\/") + 1) + name;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::string server = "127.0.0.1:5000", name = "player", key = "key", room = "\xe4\xb8\x80\xe5\x8f\xb7\xe6\x88\xbf";
    bool startClient = true;
    g.client = BesideMe(L"qelt\\zorvan.exe");
    for (int i = 1; i < argc; ++i) {
        std::string a = Utf8(argv[i]);
        // An option given last without a value gets an empty string.
        auto value = [&]() { return i + 1 < argc ? Utf8(argv[++i]) : std::string(); };
        if (a == "--caption") g.caption = Wide(value());
        else if (a == "--client") g.client = Wide(value());
        else if (a == "--server") server = value();
        else if (a == "--name") name = value();
        else if (a == "--key") key = value();
        else if (a == "--room") room = value();
        else if (a == "--command-line") g.commandLine = value();
        else if (a == "--no-client") startClient = false;
        else if (a == "--help" || a == "-h") {
            std::puts("usage: zorvan-lobby.exe [--caption C] [--client PATH] [--server HOST:PORT] [--name N] [--key K]\n"
                      "                        [--room R] [--command-line LINE] [--no-client]\n"
                      "A lobby window for the Windows client: starts it, lists its messages, posts the lobby's\n"
                      "requests from buttons. Standard input: post CAPTION MSG [W [L]] | start | close | quit");
            return 0;
        } else {
            std::fprintf(stderr, "zorvan-lobby: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    LocalFree(argv);
    if (g.commandLine.empty()) {
        auto colon = server.rfind(':');
        // Joins fifteen fields with $; the port comes after the last colon, e.g. host:7000 gives
        // host and 7000, and a server without a colon keeps the whole text as host with port 5000.
        g.commandLine = name + "$" + key + "$" + server.substr(0, colon) + "$" +
                        (colon == std::string::npos ? "5000" : server.substr(colon + 1)) + "$" + room + "$0$$0$$$0$$$1$0";
    }

    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSW cc{};
    cc.lpfnWndProc = CommandProc;
    cc.hInstance = inst;
    cc.lpszClassName = L"ZorvanLobbyCommands";
    RegisterClassW(&cc);
    // A message-only window, created before the lobby window because the standard-input and
    // watcher threads post to it and it outlives the close command.
    g.commands = CreateWindowExW(0, cc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, inst, nullptr);

    WNDCLASSW wc{};
    wc.lpfnWndProc = LobbyProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"ZorvanLobby";
    RegisterClassW(&wc);
    g.window = CreateWindowExW(0, wc.lpszClassName, g.caption.c_str(), WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX, 20, 20,
                               520, 360, nullptr, nullptr, inst, nullptr);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    g.list = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                             8, 8, 490, 260, g.window, nullptr, inst, nullptr);
    SendMessageW(g.list, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    for (int i = 0; i < static_cast<int>(std::size(kButtons)); ++i) {
        // Buttons stand 98 pixels apart with a width of 94, leaving 4-pixel gaps; the fifth ends
        // at 494 inside the 520-wide window.
        HWND b = CreateWindowExW(0, L"BUTTON", kButtons[i].label, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 8 + i * 98, 276,
                                 94, 28, g.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButton + i)), inst,
                                 nullptr);
        SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    // Shown without taking the focus from the window in front.
    ShowWindow(g.window, SW_SHOWNOACTIVATE);
    Say("lobby " + Utf8(g.caption) + " listening");
    ReadStdin();
    // The standard-input reader starts before the client, so commands arriving while it starts are
    // queued.
    if (startClient) StartClient();

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // Reached after quit or closing the lobby window.
    StopClients();
    return 0;
}
