// The web views of the Windows program: the system's browser control, embedded by in-place
// activation in a child window of the form's window. The control is made at the first navigation;
// where it cannot be made (no such control, no browser engine) every load of that view fails.
// Only http and https main pages load: a main-frame navigation to anything else is cancelled and
// is a failed load, as is a navigation error (no connection, an HTTP status of 400 or more) and a
// page that ends on a non-web address. No new windows, no downloads, no context menu, no dialogs,
// and a page that takes the keyboard on loading gives it back.
#pragma once
#include <windows.h>
#include <exdisp.h>
#include <ole2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace zorvan::win {

class WebSite;

class WinWebView : public platform::WebView {
public:
    // host: the window the view shows in until the renderer names one; post: runs a call on a
    // later turn of the message loop (the load reports arrive that way, never inside a call).
    WinWebView(HWND host, std::function<void(std::function<void()>)> post,
               std::function<void(const std::string&)> trace);
    ~WinWebView() override;
    WinWebView(const WinWebView&) = delete;
    WinWebView& operator=(const WinWebView&) = delete;

    void navigate(const std::string& url) override;
    void setGeometry(int left, int top, int width, int height) override;
    void setVisible(bool on) override;
    void raise() override;
    // The window the view shows in (the renderer's form window).
    void setHost(HWND host);

    // The child window holding the control; null until the control is made (tests, the renderer).
    HWND window() const { return window_; }
    // Whether the browser control is in place (false: it could not be made, every load fails).
    bool live() const { return browser_ != nullptr; }
    // Why the control could not be made, when it could not.
    const std::string& why() const { return why_; }

    // From the control's events (the site object calls these).
    bool beforeNavigate(bool mainFrame, const std::string& url);
    void navigateError(bool mainFrame, const std::string& url, long status);
    void documentComplete(bool mainFrame, const std::string& url);
    bool isMainFrame(IUnknown* frame) const;

private:
    bool make();
    void finish(bool ok);
    void apply();
    bool inside(HWND w) const;
    std::function<void(std::function<void()>)> post_;
    std::function<void(const std::string&)> trace_;
    HWND host_ = nullptr;
    HWND window_ = nullptr;
    WebSite* site_ = nullptr;
    IOleObject* object_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    DWORD cookie_ = 0;
    bool tried_ = false;
    std::string why_;
    // The main page's load: reported once, at its end or at its first error.
    bool reported_ = true;
    // Where the keyboard was when the main page's navigation began (outside the view).
    HWND focusBefore_ = nullptr;
    RECT rect_{0, 0, 0, 0};
    bool visible_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class WinWebViews : public platform::WebViews {
public:
    std::unique_ptr<platform::WebView> create() override;
    // The window new views show in (the main window) and the loop's post; set by the platform.
    std::function<HWND()> host;
    std::function<void(std::function<void()>)> post;
    std::function<void(const std::string&)> trace;
};

}  // namespace zorvan::win
