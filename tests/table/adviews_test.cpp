// The operator's pages: the login result's page at Bird, the random-seat display's page, and what
// a navigation error does, on the simulated web views.
#include "view/adviews.h"
#include "app/startup.h"
#include "round/table_fixture.h"
#include "table/leave.h"

namespace zorvan::testing {
namespace {

struct AdViewsTest : TableFixture {
    sim::SimWebViews& web = sim.webViews;
    ui::WebBrowser& view1 = c.main.WebBrowser1;
    ui::WebBrowser& view2 = c.main.WebBrowser2;

    void Login(const std::string& address) {
        Packet p = MakePacket(18);
        p[15] = 1;
        PutText(p, 16, address);
        HandleLoginResult(c, p);
    }
    // The start announcement with a random seat change shown at once.
    void AnnounceShuffle() {
        c.table.g_TableOpen = true;
        Packet p = MakePacket(16);
        p[11] = 1;
        p[13] = 1;
        HandleTableAnnounce(c, p);
    }
    bool InFront(const ui::Control& ctl) { return c.main.children(&c.main.Pic1).back() == &ctl; }
};

TEST_F(AdViewsTest, LoadedPageShowsAtBirdInFront) {
    const std::string page = "http://127.0.0.1:8080/welcome";
    web.outcome[page] = true;
    Login(page);
    EXPECT_EQ(web.navigations, std::vector<std::string>{page});
    EXPECT_EQ(c.login.g_AdPage, page + ".gamead");
    c.main.imgJishu.ZOrder(0);  // something else in front meanwhile
    loop.runFor(100);
    EXPECT_EQ(view1.state(), ui::WebBrowser::State::Loaded);
    EXPECT_TRUE(view1.Visible);
    EXPECT_EQ(view1.Left, c.main.Bird.Left + 2);
    EXPECT_EQ(view1.Top, c.main.Bird.Top + 2);
    EXPECT_TRUE(InFront(view1));
    EXPECT_FALSE(c.login.g_WebFailed1);
}

// Addresses that are never loaded count as a navigation error; http and https in any case are.
TEST_F(AdViewsTest, OnlyWebAddressesAreNavigated) {
    struct Case { const char* address; bool loads; };
    for (auto [address, loads] : {Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                                  Case{"ftp://host/x", false}, Case{"data:text/html,hi", false},
                                  Case{"http://", false}, Case{"http:///etc/passwd", false},
                                  Case{"http://a b/", false}, Case{"about:blank", false},
                                  Case{"HTTPS://Example.com/x", true}, Case{"http://h:81/p?q=1", true}})
        EXPECT_EQ(ui::WebAddressAllowed(address), loads) << address;

    Login("file:///etc/passwd");
    EXPECT_TRUE(web.navigations.empty());
    EXPECT_EQ(web.created, 0);
    EXPECT_FALSE(view1.Visible);
    EXPECT_TRUE(c.login.g_WebFailed1);
    EXPECT_TRUE(c.login.g_AdPage.empty());
}

// A connection refused, an HTTP error status, or a page that later navigates itself somewhere
// refused: hidden, and never shown again, not even by a later login result.
TEST_F(AdViewsTest, NavigationErrorHidesForGood) {
    for (bool firstLoads : {false, true}) {
        SCOPED_TRACE(firstLoads);
        sim::SimLoop l;
        sim::SimDesktop d;
        sim::SimPlatform s{l, d};
        Client cl{s.os};
        CreateMainTimers(cl);
        InitImageTables(cl);
        CreateTableControls(cl);
        CreateTableControls2(cl);
        const std::string page = "http://127.0.0.1:9/ad";
        Packet p = MakePacket(18);
        p[15] = 1;
        PutText(p, 16, page);
        HandleLoginResult(cl, p);
        EXPECT_TRUE(cl.main.WebBrowser1.Visible) << "shown while it loads";
        ASSERT_EQ(s.webViews.answer(page, firstLoads), 1);
        if (firstLoads) s.webViews.views[0]->finish(false);  // the page went somewhere refused
        EXPECT_FALSE(cl.main.WebBrowser1.Visible);
        EXPECT_TRUE(cl.login.g_WebFailed1);
        HandleLoginResult(cl, p);
        EXPECT_EQ(s.webViews.navigations.size(), 1u);
        EXPECT_FALSE(cl.main.WebBrowser1.Visible);
        EXPECT_EQ(cl.login.g_AdPage, page + ".gamead");
    }
}

TEST_F(AdViewsTest, EmptyAddressCreatesNoView) {
    Login("");
    EXPECT_EQ(web.created, 0);
    EXPECT_FALSE(view1.Visible);
    EXPECT_FALSE(c.login.g_WebFailed1);
    AnnounceShuffle();  // and the random-seat display has no page to show
    EXPECT_EQ(web.created, 0);
    EXPECT_FALSE(view2.Visible);
}

TEST(AdViewsWithoutEngine, PagesBehaveAsFailedLoads) {
    sim::SimLoop l;
    sim::SimDesktop d;
    sim::SimPlatform s{l, d};
    s.os.webViews = nullptr;
    Client cl{s.os};
    CreateMainTimers(cl);
    InitImageTables(cl);
    CreateTableControls(cl);
    CreateTableControls2(cl);
    Packet p = MakePacket(18);
    p[15] = 1;
    PutText(p, 16, "http://127.0.0.1/ad");
    HandleLoginResult(cl, p);
    EXPECT_FALSE(cl.main.WebBrowser1.Visible);
    EXPECT_TRUE(cl.login.g_WebFailed1);
}

TEST_F(AdViewsTest, RandomSeatDisplayShowsTheSecondPage) {
    const std::string page = "http://127.0.0.1:8080/welcome";
    Login(page);
    HandlePlayerInfo(c, PlayerInfo(1, 1, "me"));
    AnnounceShuffle();
    EXPECT_EQ(web.navigations.back(), page + ".gamead");
    EXPECT_TRUE(view2.Visible);
    EXPECT_TRUE(InFront(view2));
    const auto& img = c.main.ImgShuffle;
    EXPECT_EQ(view2.Left, img.Left);
    EXPECT_EQ(view2.Top, img.Top + img.Height);
    EXPECT_EQ(view2.Width, img.Width);
    EXPECT_EQ(view2.Height, 2 * img.Height);
    web.answer(page + ".gamead", true);
    EXPECT_TRUE(view2.Visible);
    // A player sitting down ends the display; a late load does not bring the view back.
    HandlePlayerInfo(c, PlayerInfo(1, 2, "p2"));
    EXPECT_FALSE(view2.Visible);
    AnnounceShuffle();
    EXPECT_TRUE(view2.Visible);
    HandlePlayerLeft(c, PlayerLeft("p2"));
    web.answer(page + ".gamead", true);
    EXPECT_FALSE(view2.Visible);
    // A failed page is not shown by the next display.
    AnnounceShuffle();
    web.answer(page + ".gamead", false);
    EXPECT_FALSE(view2.Visible);
    EXPECT_TRUE(c.login.g_WebFailed2);
    const auto navigated = web.navigations.size();
    HandlePlayerInfo(c, PlayerInfo(1, 2, "p2"));
    AnnounceShuffle();
    EXPECT_FALSE(view2.Visible);
    EXPECT_EQ(web.navigations.size(), navigated);
    EXPECT_FALSE(c.login.g_WebFailed1) << "each view has its own flag";
}

// Leaving, and a deal (the page would lie over the play buttons), hide the second page.
TEST_F(AdViewsTest, LeavingAndTheDealHideTheSecondPage) {
    const std::string page = "http://127.0.0.1:8080/welcome";
    web.outcome[page + ".gamead"] = true;
    Login(page);
    HandlePlayerInfo(c, PlayerInfo(1, 1, "me"));
    AnnounceShuffle();
    ASSERT_TRUE(view2.Visible);
    SendLeavePacket(c);
    EXPECT_FALSE(view2.Visible);

    AnnounceShuffle();
    ASSERT_TRUE(view2.Visible);
    HandleDeal(c, Deal({MakeCard(1, 3, 0)}, 2));
    EXPECT_FALSE(view2.Visible);
    loop.runFor(500);
    EXPECT_FALSE(view2.Visible) << "its load finishing later";
}

}  // namespace
}  // namespace zorvan::testing
