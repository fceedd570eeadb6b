"""The operator's pages in the Windows client under wine, started by the Win32 test lobby.

The tests' wine prefix has no browser engine (it is turned off, so that wine never offers to
download one): the system's browser control comes up, but no page can load in it.

without_engine: the login result's page fails: WebBrowser1 is marked failed and hidden; the
                random-seat display's page (WebBrowser2) fails and stays hidden too; a later login
                result neither shows the first view again nor sends it elsewhere.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvan_win import WinDumps, WinLobby, wine_env  # noqa: E402
from zorvan_bb import GameServer, Scratch, check, packet, player_info, run  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "blackbox"))
from web_test import WELCOME, WebServer, ad_login  # noqa: E402

COMMAND_LINE = "alice$key1$127.0.0.1$%d$一号房$0$$0$$$0$$$1$0"
PLAYERS = ((1, "alice"), (2, "bob"), (4, "carol"), (8, "dave"))


def without_engine():
    web = WebServer()
    web.pages["/welcome"] = WELCOME
    web.pages["/welcome.gamead"] = WELCOME
    sc = Scratch("wweb")
    server = GameServer()
    # The prefix's setting, whatever the caller's environment says: no engine, no offer to fetch one.
    lobby = WinLobby(sc, COMMAND_LINE % server.port, env=wine_env(sc, WINEDLLOVERRIDES="mscoree,mshtml="))
    try:
        server.wait_packet(18, timeout=30)
        lobby.wait_for(771)
        server.send(ad_login(web.url("/welcome")))
        lobby.wait_for(771, count=2)
        server.send(*[player_info(1, bit, name) for bit, name in PLAYERS])
        dumps = WinDumps(sc, lobby)

        def view(d, n):
            return d.control("WebBrowser%d" % n)

        d = dumps.until(lambda d: view(d, 1)["state"] == "failed", 30, "WebBrowser1's failed load")
        check(not view(d, 1)["visible"], "a failed view is shown")
        check(view(d, 1)["url"] == web.url("/welcome"), "address %r" % view(d, 1)["url"])

        # The random-seat display: its page fails as well and never shows.
        server.send(packet(16, b11=1, b13=1))
        d = dumps.until(lambda d: view(d, 2)["state"] == "failed", 30, "WebBrowser2's failed load")
        check(not view(d, 2)["visible"], "the random-seat display's failed page is shown")
        check(view(d, 2)["url"] == web.url("/welcome.gamead"), "second page %r" % view(d, 2)["url"])

        # A later login result: the failed first view stays hidden and is sent nowhere.
        server.send(ad_login(web.url("/other")))
        time.sleep(1.5)
        d = dumps.take()
        check(not view(d, 1)["visible"] and view(d, 1)["state"] == "failed", "the failed view came back: %r" % view(d, 1))
        check(view(d, 1)["url"] == web.url("/welcome"), "the failed view was sent elsewhere: %r" % view(d, 1)["url"])
        check(not web.got("/other"), "fetched after the failure: %s" % web.requests)
    finally:
        server.close()
        lobby.quit()
        web.close()


if __name__ == "__main__":
    run([("without_engine", without_engine)])
