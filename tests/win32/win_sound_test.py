"""The Windows client's sound under wine, read from its trace.

The client runs from a program folder of its own (a copy of the staged zorvan.exe and its phrase
file, beside a link to the staged common/ sound folders), so that its zorvan.log is private.

with_device:  on ALSA's null device (the sound goes nowhere) the client opens DirectSound on its
              main window, loops the background from start-up, and plays a quick phrase's voice
              clip at the sender's place, with no sound failing to load.
no_device:    without any audio driver the client says so in its trace, turns the prompt sounds
              off, and plays on: login, seating and a phrase work as before.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvan_win import WinDumps, WinLobby, wine_env  # noqa: E402
from zorvan_bb import (GameServer, Scratch, check, login_result, packet, player_info,  # noqa: E402
                       private_program_folder, put_text, run, trace_lines, wait_until)

COMMAND_LINE = "alice$key1$127.0.0.1$%d$一号房$0$$0$$$0$$$1$0"
PLAYERS = ((1, "alice"), (2, "bob"), (4, "carol"), (8, "dave"))
ALSA_NULL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "alsa-null.conf")


def phrase(seat_bit, text, phrase_list, number):
    p = packet(19, b6=seat_bit, b9=phrase_list, b15=number)
    put_text(p, 16, text, 200)
    return p


def table(name, env):
    """A client logged in and seated at a table of four; returns what the caller closes."""
    sc = Scratch(name)
    exe, log = private_program_folder(sc, "zorvan.exe", with_files=("chat.ini",))
    server = GameServer()
    env = wine_env(sc, ZORVAN_TRACE="1", **env)
    lobby = WinLobby(sc, COMMAND_LINE % server.port, client=exe, env=env)
    server.wait_packet(18, timeout=30)
    lobby.wait_for(771)
    server.send(login_result(1))
    lobby.wait_for(771, count=2)
    server.send(*[player_info(1, bit, who) for bit, who in PLAYERS])
    WinDumps(sc, lobby).until(lambda d: all(d.control("Nid", i)["caption"] for i in range(4)), 20, "four seated")
    return server, lobby, log


def sounds(log):
    return [l for l in trace_lines(log) if l.startswith(("sound", "voice"))]


def with_device():
    server, lobby, log = table("wsound", {"ALSA_CONFIG_PATH": ALSA_NULL,
                                          "WINEDLLOVERRIDES": "mscoree,mshtml,winepulse.drv="})
    try:
        lines = sounds(log)
        check("sound device: DirectSound" in lines, "no DirectSound device on the main window: %s" % lines)
        check(any(l.startswith("sound play ") and l.endswith("/../common/music/majiang.wav looping") for l in lines),
              "the background loop did not start: %s" % lines)
        # Bob (seat bit 2, left of alice) says the first phrase of list 1.
        server.send(phrase(2, "bob说道： 快点吧", 1, 1))
        wait_until(lambda: any(l.startswith("voice 1 ") for l in sounds(log)), 10, "bob's voice clip in the trace")
        voice = [l for l in sounds(log) if l.startswith("voice 1 ")]
        check(voice[0].startswith("voice 1 play ") and voice[0].split(" ")[3].endswith("01.mp3"),
              "bob's clip: %s" % voice)
        check(os.path.isfile(voice[0].split(" ")[3].replace("Z:", "", 1)), "played a clip that is not there: %s" % voice)
        bad = [l for l in sounds(log) if "missing" in l or "not loaded" in l or "not played" in l or "error" in l]
        check(not bad, "sound failures: %s" % bad)
    finally:
        server.close()
        lobby.quit()


def no_device():
    server, lobby, log = table("wnosound", {"WINEDLLOVERRIDES": "mscoree,mshtml,winepulse.drv,winealsa.drv="})
    try:
        lines = sounds(log)
        check(any(l.startswith("sound device: none") for l in lines), "no word of the missing device: %s" % lines)
        check("sound device not available: prompt sounds off" in lines, "prompt sounds still on: %s" % lines)
        check(not any(l.startswith("sound play ") for l in lines), "a sound played without a device: %s" % lines)
        # A phrase still arrives (its bubble and history line are the chat's business); no clip plays.
        server.send(phrase(2, "bob说道： 快点吧", 1, 1))
        lobby.post(1125)
        lobby.wait_for(1024)
        check(not any(l.startswith("voice ") for l in sounds(log)), "a voice without a device: %s" % sounds(log))
    finally:
        server.close()
        lobby.quit()


if __name__ == "__main__":
    run([("with_device", with_device), ("no_device", no_device)])
