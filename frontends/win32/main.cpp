// zorvan.exe: the client core on Windows, with the Win32 front-end.
#include <objbase.h>

#include <cstdio>
#include <string>

#include "core/client.h"
#include "app/startup.h"
#include "win_platform.h"
#include "win_renderer.h"

namespace {
constexpr const char* kUsageLine =
    "usage: zorvan.exe ACCOUNT$KEY$HOST$PORT$ROOM$MODE$PROXYHOST$PROXYPORT$PROXYUSER$PROXYPASS$OWNCAPTIONFLAG$LOBBYCAPTION$OWNCAPTION$PROPS$PARAM[$]\n"
    "\n";
// After the fields' paragraph: how the client meets its lobby, and the environment.
constexpr const char* kUsageRest =
    "The client finds the lobby's window by its caption and talks to it with window messages\n"
    "(zorvan-lobby.exe is a lobby to try it with).\n"
    "\n"
    "Environment:\n"
    "  ZORVAN_TRACE=1        log packets, window messages and message boxes to zorvan.log\n"
    "                        in the program folder\n"
    "  ZORVAN_HEADLESS=1     message boxes go to standard error and are answered at once\n"
    "  ZORVAN_DUMP_DIR       the folder of screen dumps (window message 32769)\n"
    "\n"
    "  -h, --help            this text\n";
}  // namespace

int main() {
    zorvan::win::WinPlatform platform;
    const auto& args = platform.system.args();
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsageLine, stdout);
        std::fputs(zorvan::kCommandLineHelp, stdout);
        std::fputs(kUsageRest, stdout);
        return 0;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    zorvan::Client client(platform.os);
    // Every event into the core runs guarded, and the windows follow the model right after it.
    zorvan::win::Renderer renderer(client.forms, client.main, platform.resources,
                                   [&client](const std::function<void()>& fn) {
                                       zorvan::win::Delivery::run([&] { zorvan::RunGuarded(client, fn); });
                                   });
    zorvan::win::Delivery::setAfterEvent([&renderer] { renderer.sync(); });

    // The main window's load event: start-up (it ends the program itself when it must).
    zorvan::win::Delivery::run([&client] { zorvan::StartUp(client); });
    renderer.sync();
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
