// The seam between the program and the engine module (zorvan-webengine.so). The program links no
// browser engine: it loads the module at the first navigation, so that a table that is never sent
// an address pays nothing for the engine.
#pragma once
#include <QString>
#include <QWidget>

#include <functional>

namespace zorvan::qt {

// One page of the module: a widget that shows it, under the module's safety rules (http and https
// only, an off-the-record profile, no windows, downloads, local files or permissions).
class EnginePage {
public:
    virtual ~EnginePage() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const QString& url) = 0;
    // After every load of the main page: ok false for a navigation error. Runs from the event loop.
    std::function<void(bool ok)> finished;
};

}  // namespace zorvan::qt

// The module's one entry: a new page whose widget has the given parent (may be null).
#define ZORVAN_WEBENGINE_ENTRY "zorvan_webengine_new_page"
extern "C" {
using ZorvanWebEngineNewPage = zorvan::qt::EnginePage* (*)(QWidget* parent);
}
