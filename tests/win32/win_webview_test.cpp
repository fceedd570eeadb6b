// The Windows web view: the system's browser control in a child window, against pages served on
// loopback by the test. Where the control or its engine is missing (wine without its browser
// engine) every load fails, once, and no window asks anything.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "win_webview.h"

namespace zorvan::win {
namespace {

// A small HTTP server on loopback: /ok is a page, anything else a 404.
class PageServer {
public:
    PageServer() {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 8);
        int len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~PageServer() {
        closesocket(listener_);
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void serve() {
        for (;;) {
            SOCKET s = accept(listener_, nullptr, nullptr);
            if (s == INVALID_SOCKET) return;
            std::string req;
            char buf[2048];
            while (req.find("\r\n\r\n") == std::string::npos) {
                int n = recv(s, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<std::size_t>(n));
            }
            std::string path = req.substr(4, req.find(' ', 4) - 4);
            std::string body = "<html><body><p>page</p></body></html>", head;
            if (path == "/ok") head = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n";
            else head = "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n";
            std::string out = head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            send(s, out.data(), static_cast<int>(out.size()), 0);
            shutdown(s, SD_SEND);
            closesocket(s);
        }
    }
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
};

// Visible top-level windows of this process: a dialog of the control would be one.
std::vector<HWND> OwnWindows() {
    std::vector<HWND> out;
    EnumWindows(
        [](HWND w, LPARAM l) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == GetCurrentProcessId() && IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

struct WinWebViewTest : ::testing::Test {
    HWND host = nullptr;
    std::deque<std::function<void()>> posted;
    std::vector<bool> reports;
    std::vector<std::string> trace;

    void SetUp() override {
        host = CreateWindowExW(0, L"STATIC", L"zorvan web view test", WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                               400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(host);
    }
    void TearDown() override { DestroyWindow(host); }

    std::unique_ptr<WinWebView> make() {
        auto v = std::make_unique<WinWebView>(host, [this](std::function<void()> fn) { posted.push_back(std::move(fn)); },
                                              [this](const std::string& s) { trace.push_back(s); });
        v->onLoadFinished = [this](bool ok) { reports.push_back(ok); };
        v->setGeometry(10, 10, 240, 120);
        v->setVisible(true);
        return v;
    }

    // Pumps messages and posted calls until n reports came or the time is up, then a little more
    // (a second report would show there).
    void pump(std::size_t n, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::optional<std::chrono::steady_clock::time_point> settle;
        while (std::chrono::steady_clock::now() < (settle ? *settle : end)) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
            while (!posted.empty()) {
                auto fn = std::move(posted.front());
                posted.pop_front();
                fn();
            }
            if (reports.size() >= n && !settle) settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }
};

// Wine without its browser engine (the tests' prefix turns it off, so that wine never offers to
// fetch one) has the control but cannot show a page: each navigation fails once, on a later turn of
// the loop, and no window comes up to ask anything. The control's window still lies where the
// renderer puts it, shows and hides as told and moves to another form's window.
TEST_F(WinWebViewTest, WithoutTheEngineEveryLoadFailsOnceQuietly) {
    PageServer pages;
    const auto before = OwnWindows();
    auto view = make();
    view->navigate(pages.url("/ok"));
    EXPECT_TRUE(reports.empty()) << "the outcome arrives on a later turn of the loop";
    pump(1, 20000);
    ASSERT_EQ(reports, std::vector<bool>{false});
    EXPECT_EQ(OwnWindows(), before);
    view->navigate(pages.url("/missing"));
    pump(2, 20000);
    EXPECT_EQ(reports, (std::vector<bool>{false, false}));
    EXPECT_EQ(OwnWindows(), before);
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.front().find("navigation error"), std::string::npos) << trace.front();

    ASSERT_TRUE(view->live()) << view->why();
    HWND w = view->window();
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right - r.left, 240);
    EXPECT_EQ(r.bottom - r.top, 120);
    EXPECT_TRUE(IsWindowVisible(w));
    view->setVisible(false);  // what the client does with a failed view
    EXPECT_FALSE(IsWindowVisible(w));
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    view->setHost(other);
    EXPECT_EQ(GetParent(w), other);
    view.reset();
    EXPECT_FALSE(IsWindow(w));
    DestroyWindow(other);
}

// A view whose control cannot be made (here: nowhere to show it) fails every load the same way.
TEST_F(WinWebViewTest, WithoutAControlEveryLoadFails) {
    WinWebView view(nullptr, [this](std::function<void()> fn) { posted.push_back(std::move(fn)); }, {});
    view.onLoadFinished = [this](bool ok) { reports.push_back(ok); };
    view.setVisible(true);
    view.navigate("http://127.0.0.1:1/");
    EXPECT_TRUE(reports.empty());
    pump(1, 2000);
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_FALSE(view.live());
    EXPECT_EQ(view.window(), nullptr);
    EXPECT_FALSE(view.why().empty());
}

// What the control's events make of a load, whatever engine sends them: one report per main
// page, at its end or its first error; frames count for nothing but are kept to the web; a
// main-frame navigation to anything but http(s) is cancelled and fails; so does a page that ends
// on a non-web address (the engine's own error page).
TEST_F(WinWebViewTest, TheControlsEventsMakeOneOutcomePerMainPage) {
    enum Kind { Before, Error, Complete };
    struct Step {
        Kind kind;
        bool main;
        const char* url;
        bool allowed = true;  // Before only: whether the navigation may go on
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<bool> reports;
    };
    const std::vector<Case> cases = {
        {"a page with a frame",
         {{Before, true, "http://ads.example/a"}, {Before, false, "https://frames.example/f"},
          {Complete, false, "https://frames.example/f"}, {Complete, true, "http://ads.example/a"}},
         {true}},
        {"an HTTP error and the engine's error page after it",
         {{Before, true, "http://ads.example/missing"}, {Error, true, "http://ads.example/missing"},
          {Complete, true, "res://ieframe.dll/http_404.htm"}},
         {false}},
        {"a frame's error is the frame's",
         {{Before, true, "http://ads.example/a"}, {Error, false, "http://frames.example/gone"},
          {Complete, true, "http://ads.example/a"}},
         {true}},
        {"a local file as the main page", {{Before, true, "file:///C:/windows/win.ini", false}}, {false}},
        {"local files and programs in frames",
         {{Before, true, "http://ads.example/a"}, {Before, false, "file:///C:/windows/win.ini", false},
          {Before, false, "res://ieframe.dll/x.htm", false}, {Before, false, "about:blank"},
          {Complete, true, "http://ads.example/a"}},
         {true}},
        {"a page that sends itself elsewhere",
         {{Before, true, "http://ads.example/a"}, {Complete, true, "http://ads.example/a"},
          {Before, true, "https://ads.example/b"}, {Complete, true, "https://ads.example/b"},
          {Before, true, "about:blank", false}},
         {true, true, false}},
        {"a script link is no navigation",
         {{Before, true, "http://ads.example/a"}, {Complete, true, "http://ads.example/a"},
          {Before, true, "javascript:void(0)"}},
         {true}},
        {"a page that ends on a local address",
         {{Before, true, "http://ads.example/a"}, {Complete, true, "about:blank"}}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        auto view = make();
        for (const Step& st : c.steps) {
            if (st.kind == Before) EXPECT_EQ(view->beforeNavigate(st.main, st.url), st.allowed) << st.url;
            else if (st.kind == Error) view->navigateError(st.main, st.url, 404);
            else view->documentComplete(st.main, st.url);
        }
        EXPECT_TRUE(reports.empty()) << "reports arrive on a later turn of the loop";
        while (!posted.empty()) {
            auto fn = std::move(posted.front());
            posted.pop_front();
            fn();
        }
        EXPECT_EQ(reports, c.reports);
    }
}

// A page that takes the keyboard while it loads gives it back to where the player was typing.
TEST_F(WinWebViewTest, APageThatTookTheKeyboardGivesItBack) {
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 200, 200, 24, host, nullptr, nullptr, nullptr);
    auto view = make();
    view->navigate("http://127.0.0.1:1/");  // makes the control's window; the load itself fails
    pump(1, 20000);
    ASSERT_TRUE(view->window());
    SetForegroundWindow(host);
    SetFocus(edit);
    ASSERT_EQ(GetFocus(), edit);
    view->beforeNavigate(true, "http://ads.example/a");
    SetFocus(view->window());  // what a page may do on loading
    ASSERT_EQ(GetFocus(), view->window());
    view->documentComplete(true, "http://ads.example/a");
    EXPECT_EQ(GetFocus(), edit);
    // The player's own click into the page keeps the keyboard there for the next page.
    SetFocus(view->window());
    view->beforeNavigate(true, "http://ads.example/b");
    view->documentComplete(true, "http://ads.example/b");
    EXPECT_EQ(GetFocus(), view->window());
}

// A view gone before its report was delivered reports nothing.
TEST_F(WinWebViewTest, AViewGoneBeforeItsReportReportsNothing) {
    auto view = make();
    view->beforeNavigate(true, "http://ads.example/a");
    view->documentComplete(true, "http://ads.example/a");
    view.reset();
    ASSERT_EQ(posted.size(), 1u);
    posted.front()();
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace zorvan::win
