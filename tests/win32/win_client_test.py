"""The Windows client under wine, started by the Win32 test lobby, against a scripted server.

table:        the login packet's bytes, 22 and 771 to the lobby, the answers to 1125 at an idle
              table (1024) and during a game (1125), 1127 on the deal, a screen dump on 32769, the
              automatic pass and bury when the countdowns run out, the leave packet on 1024, a new
              connection on 22, and the end of the client once the lobby's window is gone (seen
              when the connection drops).
second_copy:  a second copy ends by itself while the first keeps running.
chinese_folder: a program folder and a dump folder with Chinese names: the client logs in, writes
              its trace beside itself and its dumps where it is told.
caption:      the skinned frame on a desktop above 1024 x 768: the caption buttons light up, press,
              and go back to normal over the drag strip; the minimise button minimises, the lobby's
              restore brings the table back and minimises the lobby; the drag strip moves the window
              with the mouse (when xdotool is there to move it).
round:        a whole round of tricks left to the countdowns, every automatic play the hint's
              (tests/blackbox/hint_round.py, shared with the Linux test).
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvan_win import WinDumps, WinLobby, listen_on, wine_env  # noqa: E402
from zorvan_bb import (MSG_SYSCOMMAND, SC_MINIMIZE, SC_RESTORE, GameServer, Scratch, binary, bottom,  # noqa: E402
                       check, deal, login_result, nonzero, player_info, points, run, sorted_hand, wait_until)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "blackbox"))
from round_test import ACCOUNTS, BOTTOM, HAND, OWN_BIT, RANK  # noqa: E402
import hint_round  # noqa: E402

COMMAND_LINE = "alice$key1$127.0.0.1$%d$一号房$0$$0$$$0$$$1$0"
WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP = 0x200, 0x201, 0x202


def expect_login_packet(p):
    check(p[3] == 18 and p[14] == 1, "login packet: byte 3 = %d, byte 14 = %d" % (p[3], p[14]))
    check(p[16:21] == b"alice" and p[32:36] == b"key1", "login packet names: %r / %r" % (p[16:32], p[32:48]))
    extra = nonzero(p, {3, 14} | set(range(16, 21)) | set(range(32, 36)))
    check(not extra, "login packet has other bytes set: %s" % extra)


def table():
    sc = Scratch("wtable")
    server = GameServer()
    lobby = WinLobby(sc, COMMAND_LINE % server.port)
    try:
        server.wait_connected(30)
        _, _, login = server.wait_packet(18, timeout=20)
        expect_login_packet(login)
        lobby.wait_for(771)
        check(lobby.received() == [22, 771], "before the login result the lobby got %s" % lobby.received())

        server.send(login_result(1), player_info(OWN_BIT, OWN_BIT, "alice"))
        lobby.wait_for(771, count=2)

        # An idle table: the query is answered with 1024.
        lobby.post(1125)
        lobby.wait_for(1024)

        dumps = WinDumps(sc, lobby)
        server.send(*[player_info(OWN_BIT, bit, name) for bit, name in ACCOUNTS.items()])
        d = dumps.until(lambda d: all(d.control("Nid", i)["caption"] for i in range(4)), 15, "four seated players")
        check("alice" in d.control("Nid", 0)["caption"], "Nid 0 shows %r" % d.control("Nid", 0)["caption"])
        check(d.form("MainForm")["caption"] == "qelt", "main form caption %r" % d.form("MainForm")["caption"])

        # The deal: 1127 to the lobby, and a query during the game is answered with 1125.
        before = len(server.commands())
        server.send(deal(HAND, call_seconds=1, rank=RANK, dealer=0))
        t_deal = time.monotonic()
        lobby.wait_for(1127)
        lobby.post(1125)
        lobby.wait_for(1125)

        # The call countdown runs out: the automatic pass.
        _, t_pass, pass_packet = server.wait_packet(2, after=before, timeout=10, what="the automatic pass")
        check(1.0 <= t_pass - t_deal <= 5.0, "pass %.1f s after the deal" % (t_pass - t_deal))
        check(pass_packet[6] == OWN_BIT and not nonzero(pass_packet, {3, 6}),
              "pass packet bytes: %s" % nonzero(pass_packet, set()))
        dumps.until(lambda d: len([c for c in d.controls("cardImage0") if c["visible"]]) == 25, 20,
                    "the whole hand dealt")

        # The bury countdown runs out: the eight weakest cards of the sorted hand, as the hint says.
        server.send(bottom(OWN_BIT, BOTTOM, bury_seconds=2))
        t_bottom = time.monotonic()
        _, t_bury, bury = server.wait_packet(4, timeout=12, what="the automatic bury")
        check(t_bury - t_bottom >= 1.5, "bury %.1f s after the bottom" % (t_bury - t_bottom))
        weakest = sorted_hand(HAND + BOTTOM, RANK)[25:]
        check(bury[6] == OWN_BIT and list(bury[16:24]) == [c[3] for c in weakest] and bury[12] == points(weakest),
              "bury packet: %s" % nonzero(bury, set()))

        # Leave now: the leave packet.
        at = len(server.commands())
        lobby.post(1024)
        _, _, leave = server.wait_packet(16, after=at, timeout=10, what="the leave packet")
        check(leave[6] == OWN_BIT and leave[14] == 1 and not nonzero(leave, {3, 6, 14}),
              "leave packet bytes: %s" % nonzero(leave, set()))

        # Connect to a new table: a new connection to the server of the command line, with a login.
        port = server.port
        server.close()
        nxt = listen_on(port)
        try:
            lobby.post(22)
            nxt.wait_connected(20)
            _, _, login2 = nxt.wait_packet(18, timeout=15, what="the login at the new table")
            expect_login_packet(login2)

            # The lobby's window goes, then the table's connection: the client ends by itself.
            pid = lobby.started()[0]
            lobby.send("close")
            lobby.wait_line(lambda l: l == "lobby window closed", 10, "the lobby's window to close")
            nxt.close()
            wait_until(lambda: pid in lobby.ended(), 20, "the client to end once the lobby's window is gone")
        finally:
            nxt.close()
    finally:
        server.close()
        lobby.quit()


def second_copy():
    sc = Scratch("wsecond")
    server = GameServer()
    lobby = WinLobby(sc, COMMAND_LINE % server.port)
    try:
        server.wait_packet(18, timeout=30)
        lobby.wait_for(771)
        first = lobby.started()[0]
        lobby.send("start")
        wait_until(lambda: len(lobby.started()) == 2, 10, "the second copy to start")
        second = lobby.started()[1]
        wait_until(lambda: second in lobby.ended(), 20, "the second copy to end")
        check("Zorvan已经运行！" in lobby.proc.stderr(), "second copy's words: %r" % lobby.proc.stderr()[-500:])
        time.sleep(0.5)
        check(first not in lobby.ended(), "the first copy ended when the second started")
    finally:
        server.close()
        lobby.quit()


def chinese_folder():
    sc = Scratch("wfolder")
    folder = os.path.join(sc.root, "游戏大厅", "qelt")
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    shutil.copytree(os.path.dirname(binary("client")), folder)
    sc.dumps = os.path.join(sc.root, "屏幕截图")
    shutil.rmtree(sc.dumps, ignore_errors=True)
    os.makedirs(sc.dumps)
    server = GameServer()
    lobby = WinLobby(sc, COMMAND_LINE % server.port, client=os.path.join(folder, "zorvan.exe"),
                     env=wine_env(sc, ZORVAN_TRACE="1"))
    try:
        _, _, login = server.wait_packet(18, timeout=30, what="the login")
        expect_login_packet(login)
        server.send(login_result(1), player_info(OWN_BIT, OWN_BIT, "alice"))
        lobby.wait_for(771, count=2)
        d = WinDumps(sc, lobby).until(lambda d: "alice" in d.control("Nid", 0)["caption"], 15, "the own seat")
        check(os.path.dirname(d.path) == sc.dumps, "dump at %s" % d.path)
        log = os.path.join(folder, "zorvan.log")
        wait_until(lambda: os.path.exists(log) and b"window message" in open(log, "rb").read(), 10,
                   "the trace in the program folder")
    finally:
        server.close()
        lobby.quit()


def caption():
    sc = Scratch("wcaption")
    server = GameServer()
    lobby = WinLobby(sc, COMMAND_LINE % server.port, desktop="zorvan-skin,1280x1024")
    try:
        server.wait_packet(18, timeout=30, what="the login")
        server.send(login_result(1), *[player_info(OWN_BIT, bit, name) for bit, name in ACCOUNTS.items()])
        dumps = WinDumps(sc, lobby)
        d = dumps.until(lambda d: all(d.control("Nid", i)["caption"] for i in range(4)) and
                        d.form("MainForm")["state"] == "normal", 20, "the table filled and the window restored")
        check(d.form("MainForm")["width"] == 15600 and all(c["visible"] for c in d.controls("SkinPiece")),
              "no skinned frame on a large desktop")

        def at(name, index=None):
            c = d.control(name, index)
            return (int((c["top"] + c["height"] / 2) / 15) << 16) | int((c["left"] + c["width"] / 2) / 15)

        def shows(close, minimise, what):
            def now(d):
                return d.control("ImgClose", 0)["picture"], d.control("ImgMin", 0)["picture"]
            return dumps.until(lambda d: now(d) == ("named:ImgClose_" + close, "named:ImgMin_" + minimise), 10,
                               "%s (close, minimise: %s, %s)" % (what, close, minimise))

        lobby.post(WM_MOUSEMOVE, 0, at("ImgClose", 0))
        shows("highlighted", "normal", "the close button lit")
        lobby.post(WM_MOUSEMOVE, 0, at("ImgMin", 0))
        shows("highlighted", "highlighted", "both lit, straight from one to the other")
        lobby.post(WM_MOUSEMOVE, 0, at("LbMove"))
        shows("normal", "normal", "both normal over the drag strip")
        lobby.post(WM_LBUTTONDOWN, 1, at("ImgMin", 0))
        shows("normal", "pressed", "the minimise button pressed")
        lobby.post(WM_LBUTTONUP, 0, at("ImgMin", 0))
        dumps.until(lambda d: d.form("MainForm")["state"] == "minimised", 10, "the window minimised")
        lobby.post(MSG_SYSCOMMAND, SC_RESTORE)
        dumps.until(lambda d: d.form("MainForm")["state"] == "normal", 10, "the window restored")
        lobby.wait_line(lambda l: l.startswith("received %d %d" % (MSG_SYSCOMMAND, SC_MINIMIZE)), 10,
                        "the lobby minimised on the restore")

        if shutil.which("xdotool"):
            x, y = (at("LbMove") & 0xFFFF) - 300, at("LbMove") >> 16
            xdo = lambda *a: subprocess.run(["xdotool"] + [str(v) for v in a], timeout=10, check=True)  # noqa: E731
            xdo("mousemove", x, y, "mousedown", 1)
            time.sleep(0.4)
            for step in range(1, 5):
                xdo("mousemove", x + 15 * step, y + 10 * step)
                time.sleep(0.2)
            xdo("mouseup", 1)
            f = dumps.until(lambda d: d.form("MainForm")["left"] != 0, 10, "the window dragged").form("MainForm")
            check((f["left"], f["top"]) == (60 * 15, 40 * 15), "dragged by 60, 40 pixels to %s" % ((f["left"], f["top"]),))
    finally:
        server.close()
        lobby.quit()


def round_by_hints():
    sc = Scratch("wround")
    server = GameServer()
    lobby = WinLobby(sc, COMMAND_LINE % server.port)
    try:
        server.wait_packet(18, timeout=30, what="the login")
        server.send(login_result(1), *[player_info(OWN_BIT, bit, name) for bit, name in ACCOUNTS.items()])
        dumps = WinDumps(sc, lobby)
        dumps.until(lambda d: all(d.control("Nid", i)["caption"] for i in range(4)), 15, "four seated players")
        hint_round.deal_and_bury(server)
        hint_round.play(server)
        dumps.until(lambda d: not hint_round.hand_left(d), 10, "the hand played out")
    finally:
        server.close()
        lobby.quit()


if __name__ == "__main__":
    run([("table", table), ("second_copy", second_copy), ("chinese_folder", chinese_folder),
         ("caption", caption), ("round", round_by_hints)])
