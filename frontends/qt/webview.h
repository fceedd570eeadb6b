// The web views of the Qt front-end. The program links no browser engine: the first navigation
// loads the engine module (zorvan-webengine.so beside the program) and makes the page there, so a
// table that is never sent an address pays nothing for it. Without the module every load fails.
#pragma once
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace zorvan::qt {

class EnginePage;

class QtWebView : public platform::WebView {
public:
    explicit QtWebView(std::function<void(const std::string&)> trace);
    ~QtWebView() override;
    void navigate(const std::string& url) override;
    void setGeometry(int left, int top, int width, int height) override;
    void setVisible(bool on) override;
    void raise() override;
    // The window the view shows in; the renderer sets it when it places the view.
    void setHost(QWidget* host);
    // The page's widget, once the engine runs (for tests and screenshots).
    QWidget* widget() const;

private:
    void apply();
    void failLater();
    std::function<void(const std::string&)> trace_;
    std::unique_ptr<EnginePage> page_;
    QPointer<QWidget> host_;
    QRect rect_;
    bool visible_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class QtWebViews : public platform::WebViews {
public:
    std::unique_ptr<platform::WebView> create() override;
    std::function<void(const std::string&)> trace;
};

}  // namespace zorvan::qt
