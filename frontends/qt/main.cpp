// The zorvan program: the client core on the Qt/Linux platform.
#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/client.h"
#include "app/startup.h"
#include "qt_platform.h"
#include "renderer.h"

namespace {
constexpr const char* kUsageLine =
    "usage: zorvan 'ACCOUNT$KEY$HOST$PORT$ROOM$MODE$PROXYHOST$PROXYPORT$PROXYUSER$PROXYPASS$OWNCAPTIONFLAG$LOBBYCAPTION$OWNCAPTION$PROPS$PARAM[$]'\n"
    "\n";
// After the fields' paragraph: how the client meets its lobby, and the environment.
constexpr const char* kUsageRest =
    "The client and the lobby talk through window messages (zorvan-lobby provides a lobby).\n"
    "\n"
    "Environment:\n"
    "  ZORVAN_TRACE=1        log packets, window messages, message boxes and sounds to zorvan.log\n"
    "                        in the program folder (zorvan-replay plays it back)\n"
    "  ZORVAN_HEADLESS=1     message boxes go to standard error and are answered at once\n"
    "  ZORVAN_WINDOWS_DIR    the folder of the window-message sockets\n"
    "  ZORVAN_DUMP_DIR       the folder of screen dumps (window message 32769)\n"
    "  SDL_AUDIODRIVER=dummy play sound into nothing\n"
    "\n"
    "  -h, --help            this text\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsageLine, stdout);
        std::fputs(zorvan::kCommandLineHelp, stdout);
        std::fputs(kUsageRest, stdout);
        return 0;
    }
    // The lobby's command line, taken before the toolkit looks at the arguments.
    std::vector<std::string> args(argv, argv + argc);
    if (args.empty()) args.emplace_back("zorvan");
    std::vector<char*> argvCopy;
    for (auto& a : args) argvCopy.push_back(a.data());

    // The command line belongs to the lobby's protocol: the toolkit sees only the program's name,
    // so that a field such as "-platform" is never taken as one of its options.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argvCopy[0], nullptr};
    // The web engine, loaded at the first navigation, shares the toolkit's graphics contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(toolkitArgc, toolkitArgv);
    QApplication::setApplicationName("zorvan");
    QApplication::setQuitOnLastWindowClosed(false);

    zorvan::qt::QtPlatform platform(static_cast<int>(argvCopy.size()), argvCopy.data());
    zorvan::Client client(platform.os);
    // Every event into the core runs guarded, and the windows follow the model right after it.
    zorvan::qt::Renderer renderer(client.forms, platform.resources, [&client](const std::function<void()>& fn) {
        zorvan::qt::Delivery::run([&] { zorvan::RunGuarded(client, fn); });
    });
    zorvan::qt::Delivery::setAfterEvent([&renderer, &platform, &client] {
        renderer.sync();
        // The plug-in gets the main window's native id as its opaque handle once the window exists.
        if (!platform.plugins.window)
            if (auto* w = renderer.window(client.main))
                platform.plugins.window = reinterpret_cast<void*>(static_cast<std::uintptr_t>(w->winId()));
    });

    // The main window's load event: start-up (it ends the program itself when it must).
    zorvan::qt::Delivery::run([&client] { zorvan::StartUp(client); });
    renderer.sync();
    return QApplication::exec();
}
