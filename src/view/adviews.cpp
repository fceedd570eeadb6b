#include "view/adviews.h"

#include "core/client.h"
#include "core/trace.h"
#include "view/view.h"
#include "ui/webbrowser.h"

namespace zorvan {
namespace {

// Bird: the place of the login result's page, in the free felt between the top player's fan and
// call cards and the right player's fan, below that player's panel and dealer mark and above its
// ready mark and plays: away from the hand, the play buttons and every place the clock takes. The
// page sits inside it at (2, 2).
constexpr double kBirdLeft = 690, kBirdTop = 146, kBirdWidth = 244, kBirdHeight = 124;

void Loaded(Client& c, int which) {
    auto& f = c.main;
    auto& l = c.login;
    if (which == 1) {
        Trace(c, "web view 1 loaded " + f.WebBrowser1.LocationURL());
        if (l.g_WebFailed1) return;
        f.WebBrowser1.Move(f.Bird.Left + 2, f.Bird.Top + 2);
        f.WebBrowser1.Visible = true;
        f.WebBrowser1.ZOrder(0);
        return;
    }
    Trace(c, "web view 2 loaded " + f.WebBrowser2.LocationURL());
    f.WebBrowser2.ZOrder(0);
    // A page that finishes after it was hidden (the display stopped, a deal) stays hidden.
    f.WebBrowser2.Visible = !l.g_WebFailed2 && l.seatPageWanted;
}

void Failed(Client& c, int which) {
    auto& view = which == 1 ? c.main.WebBrowser1 : c.main.WebBrowser2;
    Trace(c, "web view " + std::to_string(which) + " navigation error " + view.LocationURL());
    view.Visible = false;
    (which == 1 ? c.login.g_WebFailed1 : c.login.g_WebFailed2) = true;
}

}  // namespace

void BuildAdViews(Client& c) {
    auto& f = c.main;
    f.add(f.Bird, "Bird", &f.Pic1);
    f.Bird.Visible = false;
    f.Bird.Stretch = true;
    int which = 1;
    for (ui::WebBrowser* v : {&f.WebBrowser1, &f.WebBrowser2}) {
        f.add(*v, which == 1 ? "WebBrowser1" : "WebBrowser2", &f.Pic1);
        v->Visible = false;
        v->attach(c.os.webViews, [&c](const std::function<void()>& fn) { RunGuarded(c, fn); });
        v->DocumentComplete = [&c, which] { Loaded(c, which); };
        v->NavigateError = [&c, which] { Failed(c, which); };
        ++which;
    }
    PlaceAdViews(c);
}

void PlaceAdViews(Client& c) {
    auto& f = c.main;
    f.Bird.Move(SX(c, kBirdLeft), SY(c, kBirdTop), SX(c, kBirdWidth), SY(c, kBirdHeight));
    f.WebBrowser1.Move(f.Bird.Left + 2, f.Bird.Top + 2, f.Bird.Width - 4, f.Bird.Height - 4);
}

void ShowLoginAdPage(Client& c, const std::string& address) {
    auto& l = c.login;
    auto& view = c.main.WebBrowser1;
    if (address.empty()) return;
    if (ui::WebAddressAllowed(address)) l.g_AdPage = address + ".gamead";
    if (l.g_WebFailed1) return;  // it failed once: it stays hidden
    view.Navigate(address);      // any other address is refused as a navigation error
    if (!l.g_WebFailed1) view.Visible = true;
}

void ShowSeatAdPage(Client& c) {
    auto& l = c.login;
    auto& view = c.main.WebBrowser2;
    if (l.g_AdPage.empty() || l.g_WebFailed2) return;  // no page, or it failed once
    l.seatPageWanted = true;
    view.Navigate(l.g_AdPage);
    view.ZOrder(0);
    if (!l.g_WebFailed2) view.Visible = true;
}

void HideSeatAdPage(Client& c) {
    c.login.seatPageWanted = false;
    c.main.WebBrowser2.Visible = false;
}

}  // namespace zorvan
