"""What a player sees of a trick, on a private Xvfb display against the scripted server.

The server seats four players, deals, gives the bottom to another seat and opens the first trick
with the own seat to lead. On the own turn the play button Operation(0) shows its picture 178 and
the clock's digits `Number` have a size inside the plaque `Time_Img`. The server then plays a trick
that the own seat wins: the fourth card must be on the screen (pixels, not only the model) for at
least 0.8 s before the next lead clears it. A second trick is won by another seat that leads at
once: its fourth card stays on the screen as long. The exit button opens the exit dialog with its
two buttons drawn with the dialog pictures, and its cancel button closes it. F1 typed into the chat
box hides the table. Without Xvfb, xdotool and ImageMagick's import the scenario is skipped.
"""

import shutil
import subprocess
import time

from local_table_test import Display
from zorvan_bb import (FakeLobby, GameServer, Scratch, bottom, card, check, deal, log_in, packet, run,
                       seat_four)

OWN_BIT = 4
RANK = 7
S, H, C, D = 8, 4, 2, 1
ACCOUNTS = {1: "bob", 2: "carol", 4: "alice", 8: "dave"}
HAND = [card(*c) for c in [
    (H, 5, 40), (S, 14, 51), (S, 13, 50), (S, 12, 49), (S, 10, 47), (H, 14, 38), (H, 13, 37), (H, 9, 33),
    (H, 4, 28), (C, 14, 25), (C, 11, 22), (C, 10, 21), (C, 6, 17), (C, 2, 13), (D, 13, 11), (D, 9, 7),
    (D, 8, 6), (D, 5, 3), (D, 3, 1), (H, 2, 26), (S, 9, 46), (S, 8, 45), (S, 6, 43), (H, 8, 32), (H, 6, 30)]]
BOTTOM = [card(*c) for c in [
    (S, 11, 100), (H, 7, 83), (C, 12, 75), (D, 10, 60), (D, 6, 56), (D, 4, 54), (D, 2, 52), (C, 3, 66)]]


def play(seat, nxt, b15, cards, seconds=20):
    """Command 6: a plain play of `cards` (suit, face) by `seat`, naming the next player."""
    p = packet(6, b6=seat, b8=nxt, b15=b15, b17=len(cards), b18=1, b19=cards[0][0] if cards else 1)
    for j, (suit, face) in enumerate(cards):
        p[22 + 2 * j] = face
        p[23 + 2 * j] = suit
    p[215] = seconds
    return p


def screen_rect(d, c):
    main = d.main()
    pic1 = d.control("Pic1")
    return (int((main["left"] + pic1["left"]) / 15 + c["left"]), int((main["top"] + pic1["top"]) / 15 + c["top"]),
            int(c["width"]), int(c["height"]))


def white_share(env, rect):
    """The share of near-white pixels (a card's face) in a rectangle of the screen."""
    x, y, w, h = rect
    raw = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8", "rgb:-"],
                         env=env, check=True, timeout=30, capture_output=True).stdout
    px = len(raw) // 3
    white = sum(1 for i in range(px) if min(raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]) > 215)
    return white / max(1, px)


def click(env, d, name, index=None):
    x, y, w, h = screen_rect(d, d.control(name, index))
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], env=env, check=True,
                   timeout=10, capture_output=True)


# Where a single card of the right position lies on the full layout (its play spot).
RIGHT_SINGLE = {"left": 700 - 0.5 * 90, "top": 310, "width": 90, "height": 120}


def last_card_stays(server, d, env, plays, what):
    """Sends the plays of a trick (and what follows at once); the single card the last play of the
    trick puts at the right position must be on the screen 0.3 s and 0.85 s after it was sent.
    Nothing is asked of the client meanwhile: a window message would repaint it by the way."""
    rect = screen_rect(d, RIGHT_SINGLE)
    server.send(*plays)
    sent = time.monotonic()
    for at in (0.3, 0.85):
        time.sleep(max(0.0, sent + at - time.monotonic()))
        share = white_share(env, rect)
        check(share > 0.3, "%s: the fourth card is not on the screen %.2f s after it was sent (white share %.2f at %s)"
              % (what, at, share, rect))


def table_view():
    if not (shutil.which("Xvfb") and shutil.which("xdotool") and shutil.which("import")):
        print("SKIP table_view: Xvfb, xdotool and ImageMagick's import are needed")
        return
    sc = Scratch("view")
    display = Display(sc, "1024x768")
    env = sc.env(DISPLAY=display.name, QT_QPA_PLATFORM="xcb")
    server = GameServer()
    lobby = FakeLobby(sc.windows)
    try:
        log_in(sc, server, lobby, env=env)
        dumps, _ = seat_four(sc, server, OWN_BIT, ACCOUNTS)
        server.send(deal(HAND, call_seconds=0, rank=RANK, dealer=1))
        dumps.until(lambda d: sum(c["visible"] for c in d.controls("cardImage0")) == 25, 20, "the whole hand dealt")
        server.send(bottom(1, BOTTOM, bury_seconds=1))
        time.sleep(1.0)

        # The own turn: the play button with its picture and a clock one can read.
        server.send(play(0, OWN_BIT, 1, []))
        d = dumps.until(lambda d: d.control("Operation", 0)["visible"], 5, "the own turn")
        op = d.control("Operation", 0)
        check(op["picture"] == 178, "Operation(0) shows picture %r on the own turn, not 178" % op["picture"])
        clock, n = d.control("Time_Img"), d.control("Number")
        check(clock["visible"] and n["visible"], "the clock is not shown on the own turn")
        check(n["width"] > 0 and n["height"] > 0, "Number has no size: %sx%s" % (n["width"], n["height"]))
        check(clock["left"] <= n["left"] and n["left"] + n["width"] <= clock["left"] + clock["width"] + 1 and
              clock["top"] <= n["top"] and n["top"] + n["height"] <= clock["top"] + clock["height"] + 1,
              "Number %s lies outside Time_Img %s" % ((n["left"], n["top"], n["width"], n["height"]),
                                                      (clock["left"], clock["top"], clock["width"], clock["height"])))
        check(white_share(env, screen_rect(d, op)) < 0.9, "the play button is not drawn")

        # A trick the own seat wins: seat 2 (the right position) plays its last card.
        server.send(play(OWN_BIT, 8, 0, [(C, 14)]), play(8, 1, 0, [(C, 4)]), play(1, 2, 0, [(C, 5)]))
        d = dumps.until(lambda d: any(c["visible"] for c in d.controls("cardImage2")), 5, "the first plays")
        last_card_stays(server, d, env, [play(2, OWN_BIT, 1, [(C, 7)])], "a trick won by the own seat")

        # A trick another seat wins and leads at once: the last card stays as long.
        server.send(play(OWN_BIT, 8, 0, [(C, 11)]), play(8, 1, 0, [(C, 8)]), play(1, 2, 0, [(C, 9)]))
        d = dumps.until(lambda d: sum(c["visible"] for c in d.controls("cardImage2")) >= 1 and
                    sum(c["visible"] for c in d.controls("cardImage1")) >= 1 and
                    not any(c["visible"] for c in d.controls("cardImage3")), 5, "the second trick's first plays")
        last_card_stays(server, d, env, [play(2, 8, 1, [(C, 13)]), play(8, 1, 0, [(D, 14)])],
                        "a trick won by another seat that leads at once")

        # The exit dialog's buttons carry the dialog pictures.
        d = dumps.take()
        click(env, d, "AnNiu", 8)
        d = dumps.until(lambda d: any(f["name"] == "frmExit" and f["visible"] for f in d.doc["forms"]), 5,
                        "the exit dialog")
        f = d.form("frmExit")
        for name, pic in (("pbCloseMe", 170), ("pbCancel", 172)):
            b = d.control(name, None, f)
            check(b["visible"] and b["picture"] == pic, "%s of the exit dialog: %s" % (name, b))
        b = d.control("pbCancel", None, f)
        x, y = (f["left"] + b["left"] + b["width"] / 2) / 15, (f["top"] + b["top"] + b["height"] / 2) / 15
        subprocess.run(["xdotool", "mousemove", str(int(x)), str(int(y)), "click", "1"], env=env, check=True,
                       timeout=10, capture_output=True)
        dumps.until(lambda d: not d.form("frmExit")["visible"], 5, "the exit dialog closed by its cancel button")

        # F1 typed into the chat box hides the table as it does anywhere on it.
        d = dumps.take()
        click(env, d, "Chat")
        dumps.until(lambda d: d.main()["focus"] and "Chat" in str(d.main()["focus"]), 5, "the chat box focused")
        subprocess.run(["xdotool", "key", "F1"], env=env, check=True, timeout=10, capture_output=True)
        dumps.until(lambda d: d.main()["state"] == "minimised", 5, "the table hidden by F1 in the chat box")
    finally:
        server.close()
        lobby.close()


if __name__ == "__main__":
    run([("table_view", table_view)])
