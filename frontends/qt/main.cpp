// The zorvan program: the client core on the Qt/Linux platform.
#include <QApplication>

#include <cstdint>
#include <string>
#include <vector>

#include "core/client.h"
#include "core/startup.h"
#include "qt_platform.h"
#include "renderer.h"

int main(int argc, char** argv) {
    // The lobby's command line, taken before the toolkit looks at the arguments.
    std::vector<std::string> args(argv, argv + argc);
    if (args.empty()) args.emplace_back("zorvan");
    std::vector<char*> argvCopy;
    for (auto& a : args) argvCopy.push_back(a.data());

    // The command line belongs to the lobby's protocol: the toolkit sees only the program's name,
    // so that a field such as "-platform" is never taken as one of its options.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argvCopy[0], nullptr};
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
