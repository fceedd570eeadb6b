"""Chat with the real client on a private Xvfb display against the scripted server.

The player types a line into the chat box and presses Enter: the server gets a command 19 whose text
is "<own name>说道： <text>" in GBK. A line the server relays shows in the ticker and, after the chat
button 聊天 is clicked, in the history window, markup as plain characters. A phrase double-clicked
in the phrase window goes out with bytes 9 and 15 set, and the relayed phrase opens a bubble over
the sender. Keys and clicks need a real X server: without Xvfb and xdotool the scenario is skipped.
"""

import os
import shutil
import subprocess
import time

from local_table_test import Display
from zorvan_bb import (FakeLobby, GameServer, Scratch, check, log_in, packet, put_text, run, seat_four)

OWN_BIT = 1
ACCOUNTS = {1: "alice", 2: "bob", 4: "carol", 8: "dave"}
PHRASE_1 = "大家好，今天手气怎么样？"  # key 1 of section "chat" of the shipped chat.ini


def xdo(env, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True, timeout=10, capture_output=True)


def centre(d, form_name, control, index=None, dy=None):
    """Screen pixel of the middle of a control (table controls are in pixels inside Pic1)."""
    if form_name is None:
        form = d.main()
        c = d.control(control, index)
        pic1 = d.control("Pic1")
        x = (form["left"] + pic1["left"]) / 15 + c["left"] + c["width"] / 2
        y = (form["top"] + pic1["top"]) / 15 + c["top"] + (c["height"] / 2 if dy is None else dy)
        return int(x), int(y)
    form = d.form(form_name)
    c = d.control(control, index, form)
    x = (form["left"] + c["left"] + c["width"] / 2) / 15
    y = (form["top"] + c["top"]) / 15 + (c["height"] / 30 if dy is None else dy)
    return int(x), int(y)


def shoot(env, name):
    """With ZORVAN_BB_SHOTS set to a folder, a screenshot of the display there (NAME.png)."""
    out = os.environ.get("ZORVAN_BB_SHOTS")
    if out and shutil.which("import"):
        os.makedirs(out, exist_ok=True)
        time.sleep(0.3)
        subprocess.run(["import", "-window", "root", os.path.join(out, name + ".png")], env=env, check=True, timeout=30)


def chat_packet(seat_bit, text, phrase_list=0, number=0):
    p = packet(19, b6=seat_bit, b9=phrase_list, b15=number)
    put_text(p, 16, text, 200)
    return p


def sent_text(p):
    return bytes(p[16:216]).split(b"\0")[0].decode("gbk")


def chat_round_trip():
    if not (shutil.which("Xvfb") and shutil.which("xdotool")):
        print("SKIP chat_round_trip: Xvfb and xdotool are needed to type and click")
        return
    sc = Scratch("chat")
    lobby = FakeLobby(sc.windows)
    server = GameServer()
    try:
        display = Display(sc)
        env = sc.env(DISPLAY=display.name, QT_QPA_PLATFORM="xcb")
        log_in(sc, server, lobby, env=env, timeout=15)
        dumps, d = seat_four(sc, server, OWN_BIT, ACCOUNTS, also=lambda d: d.main()["state"] == "normal")
        time.sleep(0.5)  # the window maps

        # Enter in the chat box.
        x, y = centre(d, None, "Chat")
        xdo(env, "mousemove", x, y, "click", 1)
        before = len(server.commands())
        xdo(env, "type", "--delay", 20, "hello <b>x</b>")
        xdo(env, "key", "Return")
        _, _, sent = server.wait_packet(19, after=before, timeout=5, what="the chat line after Enter")
        check(sent[6] == OWN_BIT and sent[9] == 0 and sent[11] == 0 and sent[15] == 0,
              "chat packet bytes 6, 9, 11, 15: %s" % [sent[6], sent[9], sent[11], sent[15]])
        check(sent_text(sent) == "alice说道： hello <b>x</b>", "sent text %r" % sent_text(sent))

        # A relayed line: the ticker at once, the history after 聊天.
        line = "bob说道： <img src=x> <b>hi</b>"
        server.send(chat_packet(2, line))
        d = dumps.until(lambda d: any(line in c["items"] for c in d.controls("Sysmsg")), 5, "the line in the ticker")
        x, y = centre(d, None, "AnNiu", 1)
        xdo(env, "mousemove", x, y, "click", 1)
        d = dumps.until(lambda d: any(f["name"] == "Talk" and f["visible"] for f in d.doc["forms"]), 5, "the history")
        check(line in d.control("Text1", None, d.form("Talk"))["items"], "history: %s"
              % d.control("Text1", None, d.form("Talk"))["items"])
        shoot(env, "history")

        # The phrase window: open list 1, double-click its first phrase.
        x, y = centre(d, None, "imgword1")
        xdo(env, "mousemove", x, y, "click", 1)
        d = dumps.until(lambda d: any(f["name"] == "huifu" and f["visible"] for f in d.doc["forms"]), 5,
                        "the phrase window")
        check(not d.form("Talk")["visible"], "the history stays open under the phrases")
        shoot(env, "phrases")
        x, y = centre(d, "huifu", "List1", dy=10)
        before = len(server.commands())
        xdo(env, "mousemove", x, y, "click", "--repeat", 2, "--delay", 80, 1)
        _, _, phrase = server.wait_packet(19, after=before, timeout=5, what="the phrase after a double-click")
        check(phrase[9] == 1 and phrase[15] == 1, "phrase bytes 9, 15: %d, %d" % (phrase[9], phrase[15]))
        check(sent_text(phrase) == "alice说道： " + PHRASE_1, "phrase text %r" % sent_text(phrase))

        # The server relays bob's phrase: his bubble shows it.
        server.send(chat_packet(2, "bob说道： " + PHRASE_1, 1, 1))
        d = dumps.until(lambda d: any(f["name"] == "frmSpeakBox" and f["visible"] for f in d.doc["forms"]), 5,
                        "the bubble")
        box = d.form("frmSpeakBox")
        time.sleep(0.5)  # faded in
        shoot(env, "bubble")
        check(d.control("labPhrase", None, box)["caption"] == PHRASE_1, "bubble text %r"
              % d.control("labPhrase", None, box)["caption"])
        check(box["shape"] and box["topmost"] and box["caption"] == "speakbox", "bubble window %s"
              % {k: box[k] for k in ("shape", "topmost", "caption")})
        main = d.main()
        check(box["left"] == main["left"] + 1050 and box["top"] == main["top"] + 3000,
              "bob's bubble at (%d, %d), main window at (%d, %d)" % (box["left"], box["top"], main["left"], main["top"]))

        # The bubble does not take the keyboard: typing goes on in the chat box.
        before = len(server.commands())
        xdo(env, "type", "--delay", 20, "again")
        xdo(env, "key", "Return")
        _, _, sent = server.wait_packet(19, after=before, timeout=5, what="a line typed while the bubble shows")
        check(sent_text(sent) == "alice说道： again", "sent text %r" % sent_text(sent))
    finally:
        server.close()
        lobby.close()


if __name__ == "__main__":
    run([("chat_round_trip", chat_round_trip)])
