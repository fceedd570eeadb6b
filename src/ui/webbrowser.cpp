/*
 * Ties a WebBrowser control to a platform web view. Navigate checks the address, creates the view
 * once through the attached WebViews and starts the load. The view's load report comes back
 * through finished, routed through the run wrapper when one is set, which sets the state and
 * raises DocumentComplete or NavigateError.
 */
#include "ui/webbrowser.h"

#include <algorithm>
#include <cctype>

namespace zorvan::ui {

WebBrowser::WebBrowser() : Control(ControlType::WebBrowser) {}

WebBrowser::~WebBrowser() = default;

void WebBrowser::attach(platform::WebViews* views, std::function<void(const std::function<void()>&)> run) {
    views_ = views;
    run_ = std::move(run);
}

void WebBrowser::Navigate(const std::string& url) {
    // The address is recorded even when the navigation then fails.
    location_ = url;
    // The view is made at most once; later navigations reuse it.
    if (WebAddressAllowed(url) && views_ && !view_) {
        view_ = views_->create();
        if (view_)
            view_->onLoadFinished = [this](bool ok) {
                if (run_) run_([this, ok] { finished(ok); });
                else finished(ok);
            };
    }
    if (!WebAddressAllowed(url) || !view_) {
        state_ = State::Failed;
        if (NavigateError) NavigateError();
        return;
    }
    state_ = State::Loading;
    view_->navigate(url);
}

void WebBrowser::finished(bool ok) {
    state_ = ok ? State::Loaded : State::Failed;
    if (ok) {
        if (DocumentComplete) DocumentComplete();
    } else if (NavigateError) {
        NavigateError();
    }
}

// Copies only the base properties, so a loaded array element starts with no view, no address and
// no browser handlers.
void WebBrowser::copyFrom(const Control& o) { Control::copyFrom(o); }

bool WebAddressAllowed(const std::string& url) {
    if (!std::all_of(url.begin(), url.end(), [](unsigned char ch) { return ch > 0x20 && ch < 0x7f; })) return false;
    std::string lower(url);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    std::size_t rest;
    if (lower.rfind("http://", 0) == 0) rest = 7;
    else if (lower.rfind("https://", 0) == 0) rest = 8;
    else return false;
    // A host must follow.
    return rest < lower.size() && lower.find_first_of("/?#", rest) != rest;
}

const char* StateName(WebBrowser::State s) {
    switch (s) {
    case WebBrowser::State::Idle: return "idle";
    case WebBrowser::State::Loading: return "loading";
    case WebBrowser::State::Loaded: return "loaded";
    case WebBrowser::State::Failed: return "failed";
    }
    return "idle";
}

WebBrowser::State StateFromName(const std::string& name) {
    // Idle is not in the loop, so "idle" and any unknown name both come back as Idle.
    for (auto s : {WebBrowser::State::Loading, WebBrowser::State::Loaded, WebBrowser::State::Failed})
        if (name == StateName(s)) return s;
    return WebBrowser::State::Idle;
}

}  // namespace zorvan::ui
