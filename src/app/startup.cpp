/*
 * Starts the table client from the lobby's command line and carries it to a logged-in table.
 * InstallCoreEvents, run by the Client constructor, wires the socket and window events and makes
 * Load run StartUpSteps. That checks for a single copy, resets flags, builds the table, parses the
 * command line, builds the login packet and opens the connection, then shows the table and listens
 * to the lobby. The pump later calls CompleteDirectConnection to write the login packet, and
 * HandleLoginResult takes the server's answer.
 */
#include "app/startup.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "view/adviews.h"
#include "app/pump.h"
#include "core/client.h"
#include "core/connect.h"
#include "core/lobby.h"
#include "core/packets.h"
#include "core/proxy.h"
#include "core/timers.h"
#include "core/trace.h"
#include "app/window_proc.h"
#include "media/images.h"
#include "media/sound.h"
#include "props/plugin.h"
#include "protocol/table.h"
#include "records/settle.h"
#include "state/round.h"
#include "shell/skin.h"
#include "social/chat.h"
#include "table/leave.h"
#include "state/table.h"
#include "table/table.h"
#include "text/gbk.h"

namespace zorvan {
namespace {

// Blanks are space, tab, CR and LF; an empty or all-blank input gives an empty view, and " 80\r\n"
// gives "80".
std::string_view TrimBlanks(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A whole number field: optional blanks and sign, digits, nothing else, within [lo, hi].
int ParseNumber(std::string_view field, int index, long lo, long hi) {
    auto t = TrimBlanks(field);
    // std::from_chars takes no leading plus, so one is removed here: "+80" reads as 80, while
    // "++80" still fails.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    long v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The field must be consumed whole and lie in range: "80x" stops at x and "70000" exceeds a
    // port's 65535, and either throws with the 1-based field index the caller passes.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || v < lo || v > hi)
        throw StartupError("command line field " + std::to_string(index) + " is not a valid number: \"" +
                           std::string(field) + "\"");
    return static_cast<int>(v);
}

// The lenient reading of field 11: a leading number, else 0.
int LeadingNumber(std::string_view field) {
    auto t = TrimBlanks(field);
    int v = 0;
    // The result of from_chars is ignored, so v stays 0 on no digits or overflow: "1abc" gives 1,
    // while "abc" and "+1" give 0.
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

void RequireSingleByte(const std::string& s, const char* what) {
    // Any byte of 0x80 or above throws, so every multi-byte character is refused.
    for (unsigned char ch : s)
        if (ch >= 0x80) throw StartupError(std::string(what) + " has a character that is not single-byte");
}

void FitToScreen(Client& c) {
    MainForm& f = c.main;
    int sw = c.os.screen.widthPx(), sh = c.os.screen.heightPx();
    bool skin = false;
    // Sizes are in twips. A screen at most 768 pixels high is filled; a taller one gets a fixed
    // 11940-twip window with Pic1 inset for the painted skin frame, and widths work the same way
    // with 15600.
    if (sh <= 768) {
        f.Height = sh * ui::kTwipsPerPixel;
        f.Top = 0;
        f.Pic1.Height = f.Height;
        f.Pic1.Top = 0;
    } else {
        f.Height = 11940;
        f.Top = 0;
        skin = true;
        f.Pic1.Height = f.Height - 420;
        f.Pic1.Top = 300;
    }
    if (sw <= 1024) {
        f.Width = sw * ui::kTwipsPerPixel;
        f.Left = 0;
        f.Pic1.Width = f.Width;
        f.Pic1.Left = 0;
    } else {
        f.Width = 15600;
        f.Left = 0;
        skin = true;
        f.Pic1.Width = f.Width - 240;
        f.Pic1.Left = 120;
    }
    // The frame is painted once both dimensions are known.
    if (skin) PaintSkin(c);
    // Scaling applies only below 1024x768 on either side; 0.78125 is 600/768 and 800/1024, so an
    // 800x600 screen scales both ways evenly.
    if (sh < 768 || sw < 1024) {
        c.layout.g_ScaleX = c.layout.g_ScaleY = 0.78125;
        // Pic1's own picture is dropped and Pic2's picture is painted onto it at Pic2's pixel
        // size.
        f.Pic1.picture = {};
        f.Pic1.painted.push_back({f.Pic2.picture, 0, 0, f.Pic2.Width / ui::kTwipsPerPixel, f.Pic2.Height / ui::kTwipsPerPixel});
        f.Pic1.ZOrder(1);
        for (int i = 0; i < 2; ++i) f.Sysmsg[i].FontSize = 8;
        f.imgDilan.Width = 800;
        // Under the 0.78125 scale 117 becomes 91.40625 and 96 below becomes 75; Stretch lets the
        // pictures fill the smaller boxes.
        f.imgDilan.Height = 0.78125 * 117;
        f.imgDilan.Stretch = true;
        f.imgDinglan.Width = 800;
        f.imgDinglan.Height = 0.78125 * 96;
        f.imgDinglan.Stretch = true;
    } else {
        c.layout.g_ScaleX = c.layout.g_ScaleY = 1.0;
    }
    f.imgDilan.Move(0, f.Pic1.Height / ui::kTwipsPerPixel - f.imgDilan.Height);
    f.imgDinglan.Move(0, 0);
}

void ApplyCommandLine(Client& c, const CommandLine& cl) {
    auto& l = c.login;
    l.g_Spectator = cl.spectator;
    l.g_Account = cl.account;
    l.g_LoginKey = cl.loginKey;
    l.g_ServerHost = cl.serverHost;
    l.g_ServerPort = cl.serverPort;
    auto& loc = c.main.Location;
    // g_ScaleX comes from FitToScreen, which BuildTable runs before the command line is read. A
    // room name of more than 10 characters loses 2 more points: 12 becomes 10, or 10 on a scaled
    // screen becomes 8.
    if (c.layout.g_ScaleX < 1) loc.FontSize = 10;
    if (text::CharCount(cl.room) > 10) loc.FontSize -= 2;
    loc.Caption = cl.room;
    l.g_ConnectMode = cl.connectMode;
    l.g_ProxyHost = cl.proxyHost;
    l.g_ProxyPort = cl.proxyPort;
    l.g_ProxyUser = cl.proxyUser;
    l.g_ProxyPassword = cl.proxyPassword;
    l.g_LobbyTitle = cl.lobbyTitle;
    l.g_OwnCaption = cl.ownCaption;
    l.g_PropsAllowed = cl.propsAllowed;
    l.g_PluginParam = cl.pluginParam;
}

void InitTableState(Client& c) {
    // The pump's counters and flags; the round and the seats start from their defaults (start-up
    // runs once, right after the client was made).
    auto shuffle = c.pump.g_ShuffleTexts;
    // Resetting PumpState wipes every counter and flag; g_ShuffleTexts is saved around it so the
    // reset leaves it unchanged.
    c.pump = PumpState{};
    c.pump.g_ShuffleTexts = shuffle;
    c.seats.g_SeatedCount = 0;
    AllowChat(c);
    c.table.g_FreshTable = true;
}

void PrepareRandomSeatDisplay(Client& c) {
    c.main.TimerShuffle->setEnabled(false);
    for (const char* name : {"LblShuffle", "ImgShuffle"})
        if (auto* ctl = c.main.find(name)) ctl->Visible = false;
    c.pump.g_ShuffleTexts = {"正在随机换座中..", "正在随机换座中...", "正在随机换座中....", "正在随机换座中....."};
}

// One copy only; the lobby comes forward either way.
void RequireSingleCopy(Client& c) {
    if (c.os.system.anotherCopyRunning()) {
        ShowMessageBox(c, "Zorvan已经运行！", "警告");
        RestoreLobby(c);
        c.os.EndProgram();
    }
    RestoreLobby(c);
}

// Empty rings and the table's flags as a fresh program has them.
void ResetProgramFlags(Client& c) {
    auto& l = c.login;
    ResetRings(c);
    l.g_HiddenMode = false;
    l.g_ShortTurnTime = 1;
    c.table.g_Away = false;
    c.net.g_SettleHold = false;
    c.table.g_SeatShuffle = false;
    HideSeatAdPage(c);
    l.g_WebFailed1 = l.g_WebFailed2 = false;
}

// The window fitted to the screen, the table's state, sound, pictures and controls.
void BuildTable(Client& c) {
    FitToScreen(c);
    InitTableState(c);
    InitSound(c);
    InitImageTables(c);
    CreateTableControls(c);
    PlaceAdViews(c);
    PrepareRandomSeatDisplay(c);
}

// The lobby's command line: without one the program was not started by a lobby.
CommandLine ReadCommandLine(Client& c) {
    // An empty or blank command line shows a warning and ends the program.
    std::string line(TrimBlanks(c.os.system.commandLine()));
    if (line.empty()) {
        ShowMessageBox(c, "本游戏需从游戏大厅中启动！", "警告");
        c.os.EndProgram();
    }
    // ParseCommandLine throws StartupError on a bad field; StartUp runs these steps through
    // RunGuarded.
    const CommandLine cl = ParseCommandLine(line);
    // The trace shows the login key and the proxy password masked.
    Trace(c, "command line " + MaskedCommandLine(line));
    Trace(c, "screen " + std::to_string(c.os.screen.widthPx()) + "x" + std::to_string(c.os.screen.heightPx()) +
                 (c.os.screen.supportsOpacity() ? " opacity" : ""));
    ApplyCommandLine(c, cl);
    return cl;
}

// "Connecting" on the message line, the hidden mode when the command line gives the client a
// caption of its own, then the connection with the login packet to write once it is up.
void Connect(Client& c, const CommandLine& cl) {
    auto& l = c.login;
    auto& f = c.main;
    f.Sysmsg[0].Clear();
    f.Sysmsg[0].AddItem("正在连接服务器...");
    StopPump(c);
    c.net.g_DirectMode = true;
    // Only a flag of exactly 1 takes the hidden mode; any other value, including the 0 an
    // unreadable field 11 gives, replaces the command line's lobby title with kDefaultLobbyTitle.
    if (cl.ownCaptionFlag == 1) {
        f.Caption = l.g_OwnCaption;
        l.g_ShortTurnTime = 1;
        l.g_HiddenMode = true;
    } else {
        l.g_LobbyTitle = kDefaultLobbyTitle;
    }
    // The packet is only built here; CompleteDirectConnection writes it once the connection is up.
    l.g_LoginPacket = BuildLoginPacket(l.g_Account, l.g_LoginKey);
    OpenConnection(c, ConnectFor::NewTable);
}

// The table shows with its start button; from here on the lobby must exist.
void ShowTable(Client& c) {
    auto& l = c.login;
    auto& f = c.main;
    RestoreLobby(c);
    // A blank lobby title or a lobby that is not found ends the program before the table shows.
    if (TrimBlanks(l.g_LobbyTitle).empty() || !LobbyExists(c)) c.os.EndProgram();
    f.Show();
    f.AnNiu[0].Visible = true;
    f.AnNiu[0].ZOrder(0);
    CreateTableControls2(c);
    c.table.g_TableClosed = false;  // the own seat stays 0 (unknown) until the first player info
}

// The lobby's messages reach the client under its caption.
void ListenToLobby(Client& c) {
    auto& f = c.main;
    std::string why;
    if (!c.os.windows.listen(f.Caption, [&c](int msg, platform::MsgParam w, platform::MsgParam lp) {
            platform::MsgParam result = 0;
            RunGuarded(c, [&] { result = MainWindowProc(c, msg, w, lp); });
            return result;
        }, &why))
        throw StartupError("cannot receive the lobby's messages under \"" + f.Caption + "\": " + why);
}

void StartUpSteps(Client& c) {
    RequireSingleCopy(c);
    ResetProgramFlags(c);
    BuildTable(c);
    const CommandLine cl = ReadCommandLine(c);
    Connect(c, cl);
    ShowTable(c);
    ListenToLobby(c);
    c.login.startedUp = true;
}

}  // namespace

std::string MaskedCommandLine(std::string_view line) {
    // Splits on every $ and rebuilds the line with the same separators; fields 1 and 9, counted
    // from 0 (login key and proxy password), become *** only when non-empty. Example: "a$k$h$"
    // gives "a$***$h$".
    std::string out;
    int field = 0;
    std::size_t start = 0;
    // The loop runs to i == size so the text after the last $ is flushed as a final field.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != '$') continue;
        const std::string_view text = line.substr(start, i - start);
        out += (field == 1 || field == 9) && !text.empty() ? std::string("***") : std::string(text);
        if (i < line.size()) out += '$';
        ++field;
        start = i + 1;
    }
    return out;
}

CommandLine ParseCommandLine(std::string_view line) {
    CommandLine cl;
    line = TrimBlanks(line);
    // A trailing $ after trimming marks a spectator and is removed before splitting.
    if (!line.empty() && line.back() == '$') {
        cl.spectator = true;
        line.remove_suffix(1);
    }
    std::vector<std::string_view> f;
    for (int i = 0; i < 15; ++i) {
        // The fifteenth field takes all that is left, any further $ included. Missing fields are
        // empty, and an empty numeric field throws, so a line needs all fifteen fields with fields
        // 4, 6, 8, 14 and 15 filled.
        if (i == 14) { f.push_back(line); break; }
        auto cut = line.find('$');
        if (cut == std::string_view::npos) {
            f.push_back(line);
            line = {};
        } else {
            f.push_back(line.substr(0, cut));
            line.remove_prefix(cut + 1);
        }
    }
    cl.account = std::string(f[0]);
    cl.loginKey = std::string(f[1]);
    RequireSingleByte(cl.account, "the account");
    RequireSingleByte(cl.loginKey, "the login key");
    cl.serverHost = std::string(f[2]);
    cl.serverPort = ParseNumber(f[3], 4, 0, 65535);
    cl.room = std::string(f[4]);
    cl.connectMode = ParseNumber(f[5], 6, -32768, 32767);
    cl.proxyHost = std::string(f[6]);
    cl.proxyPort = ParseNumber(f[7], 8, 0, 65535);
    cl.proxyUser = std::string(f[8]);
    cl.proxyPassword = std::string(f[9]);
    // Field 11 alone is read leniently, so a bad value means 0 and the non-hidden path in Connect.
    cl.ownCaptionFlag = LeadingNumber(f[10]);
    cl.lobbyTitle = std::string(f[11]);
    cl.ownCaption = std::string(f[12]);
    cl.propsAllowed = ParseNumber(f[13], 14, -32768, 32767);
    cl.pluginParam = ParseNumber(f[14], 15, -32768, 32767);
    return cl;
}

Packet BuildLoginPacket(const std::string& account, const std::string& key) {
    RequireSingleByte(account, "the account");
    RequireSingleByte(key, "the login key");
    // Each string must fit from its offset to the end of the packet: offset plus length at most
    // kPacketSize.
    if (LoginFields::kAccount + account.size() > kPacketSize) throw StartupError("the account does not fit the login packet");
    if (LoginFields::kKey + key.size() > kPacketSize) throw StartupError("the login key does not fit the login packet");
    Packet p = MakePacket(cmd::Login);
    Put8(p, LoginFields::kLoginFlag, 1);
    PutRaw(p, LoginFields::kAccount, account.size(), account);
    PutRaw(p, LoginFields::kKey, key.size(), key);
    return p;
}

void InstallCoreEvents(Client& c) {
    CreateMainTimers(c);
    auto& s = c.os.socket;
    // The other socket events and Unload go through Guarded; onData runs RunGuarded itself around
    // each delivery.
    s.onData = [&c](std::span<const std::uint8_t> b) { RunGuarded(c, [&] { OnSocketData(c, b); }); };
    s.onClose = Guarded(c, [&c] { OnSocketClosed(c); });
    s.onConnected = Guarded(c, [&c] {
        if (ProxyHandshakeRunning(c)) {
            Trace(c, "connected to the proxy " + c.login.g_ProxyHost);
            ProxySocketConnected(c);
        } else {
            Trace(c, "connected to " + c.login.g_ServerHost);
        }
    });
    s.onError = Guarded(c, [&c] {
        Trace(c, "connection error");
        if (ProxyHandshakeRunning(c)) ProxySocketLost(c);
    });
    c.main.events.Load = [&c] { StartUp(c); };
    c.main.events.Unload = Guarded(c, [&c] { OnUnload(c); });
}

void StartUp(Client& c) { RunGuarded(c, [&c] { StartUpSteps(c); }); }

void ConnectFailed(Client& c) {
    Trace(c, "connection to " + c.login.g_ServerHost + ":" + std::to_string(c.login.g_ServerPort) + " failed");
    // Clearing g_Connecting stops PumpTick from calling CompleteDirectConnection again.
    c.os.socket.abort();
    c.login.g_Connecting = false;
    c.pump.g_ConnectTicks = 0;
    // While the silent reconnect runs, a failed attempt is only retried by its driver (every 3 s,
    // then it gives up itself): the table stays.
    if (c.leave.reconnectLoaded) return;
    LeaveTable(c);
    StopPump(c);
    StopKeepAlive(c);
    c.main.Sysmsg[0].AddItem("连接服务器失败！");
    PostToLobby(c, kMsgLobbyConnect);
    RestoreLobby(c);
}

void CompleteDirectConnection(Client& c) {
    auto& l = c.login;
    PostToLobby(c, kMsgLobbyConnect);
    // Runs from PumpTick once g_ConnectTicks reaches 4 while g_Connecting is set, so at least 200
    // ms of 50 ms ticks. A superseded wait returns with every flag left as it is.
    switch (WaitForConnection(c, kConnectTimeoutMs)) {
    case ConnectWait::Superseded: return;
    case ConnectWait::Failed: ConnectFailed(c); return;
    case ConnectWait::Connected: break;
    }
    l.g_LoginPending = true;
    PostToLobby(c, kMsgLoginSent);
    WriteDirect(c, l.g_LoginPacket);
    // Arming the watchdog with a fresh count and linkLossReported cleared makes the next loss of
    // the socket take its first-look steps again.
    c.pump.g_WatchLink = true;
    c.pump.g_WatchTicks = 0;
    c.pump.linkLossReported = false;
    l.g_Connecting = false;
    c.pump.g_ConnectTicks = 0;
    if (PluginLoaded(c)) PluginRecState(c, 3, true);
}

namespace {
[[noreturn]] void LoginRefused(Client& c, const char* message) {
    Trace(c, std::string("login refused: ") + message);
    PostToLobby(c, kMsgLobbyConnect);
    c.main.Sysmsg[0].Clear();
    c.main.Sysmsg[0].AddItem(message);
    ClearHeroTotals(c);
    RestoreLobby(c);
    c.os.EndProgram();
}
}  // namespace

void HandleLoginResult(Client& c, const Packet& p) {
    auto& l = c.login;
    auto& f = c.main;
    // Keep-alive starts and the settle hold clears for every result, accepted or not.
    StartKeepAlive(c);
    ClearSettleHold(c);
    c.round.g_RoundDealt = 0;
    c.table.g_TableOpen = true;
    c.table.g_Away = false;
    l.g_LoginPending = false;
    switch (U8(p, LoginResultFields::kResult)) {
    case LoginResultFields::kAccepted: {
        l.g_Online = true;
        PostToLobby(c, kMsgLoginSent);
        c.pump.g_TimeoutLimit = 2;
        ResetTable(c);
        f.Sysmsg[0].Clear();
        f.Sysmsg[1].Clear();
        f.Sysmsg[0].AddItem("连接服务器成功！");
        f.Sysmsg[1].AddItem(std::string("欢迎进入") + kOperatorSite);
        // Hidden mode forces the short turn time to 1 whatever the server sends.
        l.g_ShortTurnTime = l.g_HiddenMode ? 1 : U8(p, LoginResultFields::kShortTurn);
        ShowLoginAdPage(c, text::RawField(p, LoginResultFields::kAdPage, LoginResultFields::kAdPageMax));
        break;
    }
    // LoginRefused never returns, so neither case falls through; kCannotStart gets its own message
    // and every other result the second one.
    case LoginResultFields::kCannotStart: LoginRefused(c, "启动游戏失败，请重新在大厅就座后进入游戏！");
    default: LoginRefused(c, "验证错误，请重新在大厅就座后进入游戏！");
    }
}

void OnUnload(Client& c) {
    // Listening stops first so lobby messages no longer reach the window procedure during
    // shutdown; the plug-in is shut down only when loaded.
    c.os.windows.stopListening();
    StopSound(c);
    if (PluginLoaded(c)) PluginShutdown(c, 1);
    c.os.EndProgram();
}

const char* const kCommandLineHelp =
    "The table client. The lobby starts it with one argument of fifteen fields separated by $:\n"
    "account, login key, game server host and port, room name, connection mode (0 direct,\n"
    "5 through a SOCKS5 proxy), proxy host, port, user and password, own-caption flag (1: run\n"
    "hidden under its own caption), the lobby's window caption (empty: the default lobby), the own\n"
    "caption, props allowed (1) and the plug-in's parameter. A trailing $ marks a spectator.\n";

}  // namespace zorvan
