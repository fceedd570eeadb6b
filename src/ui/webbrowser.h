// WebBrowser: an embedded browser view on a form, for the operator's pages. The model holds its
// place, visibility and z-order like any control; the page lives in a platform web view, created
// at the first navigation, which the front-end keeps where the model says.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "ui/controls.h"

namespace zorvan::ui {

class WebBrowser : public Control {
public:
    enum class State { Idle, Loading, Loaded, Failed };

    WebBrowser();
    ~WebBrowser() override;

    // The platform's web views (none: every navigation fails) and a wrapper that runs the view's
    // load reports (the client routes errors of event handlers there).
    void attach(platform::WebViews* views, std::function<void(const std::function<void()>&)> run = {});

    // Sends the view to an address. Only http and https addresses are loaded: any other address,
    // and a platform without web views, raises NavigateError at once.
    void Navigate(const std::string& url);

    // The address last navigated to.
    const std::string& LocationURL() const { return location_; }
    State state() const { return state_; }

    // ---- events ----
    std::function<void()> DocumentComplete;  // a page finished loading
    std::function<void()> NavigateError;     // a navigation failed

    // The platform view for the front-end; nullptr before the first navigation.
    platform::WebView* view() const { return view_.get(); }

    void copyFrom(const Control& o) override;
    // For the screen dump's viewer: the address and state a dump recorded (no page is loaded).
    void Restore(std::string url, State s) {
        location_ = std::move(url);
        state_ = s;
    }

private:
    void finished(bool ok);
    platform::WebViews* views_ = nullptr;
    std::function<void(const std::function<void()>&)> run_;
    std::unique_ptr<platform::WebView> view_;
    std::string location_;
    State state_ = State::Idle;
};

// Whether a view may load an address: http or https (any case), a host, and printable ASCII only.
bool WebAddressAllowed(const std::string& url);

const char* StateName(WebBrowser::State s);
WebBrowser::State StateFromName(const std::string& name);

}  // namespace zorvan::ui
