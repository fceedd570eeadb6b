"""The real client's sound on SDL's dummy driver, read from its trace.

The client runs from a program folder of its own (a link to the staged binary beside a link to
the staged common/ sound folders), so that its zorvan.log is private. It must open the dummy
device, loop the background from start-up, cut it for the shuffle of the bottom handed to it,
and never fail to load a sound.
"""

import os

from zorvan_bb import (Dumps, FakeLobby, GameServer, Scratch, bottom, card, check, deal, log_in,
                       player_info, private_program_folder, run, trace_lines, wait_until)

OWN_BIT = 4
ACCOUNTS = {1: "bob", 2: "carol", 4: "alice", 8: "dave"}
S, H, C, D = 8, 4, 2, 1
# 25 plain cards without the rank 7, and a bottom of diamonds; every identifier once.
HAND = [card(s, f, i) for i, (s, f) in enumerate(
    [(s, f) for s in (S, H, C, D) for f in (3, 4, 6, 8, 9, 11, 12)][:25])]
BOTTOM = [card(D, f, 100 + i) for i, f in enumerate([12, 13, 14, 10, 5, 2, 12, 13])]


def background_then_shuffle():
    sc = Scratch("sound")
    exe, log = private_program_folder(sc)
    lobby = FakeLobby(sc.windows)
    server = GameServer()
    try:
        os.environ["ZORVAN_BB_CLIENT"] = exe  # start_client runs the private copy
        log_in(sc, server, lobby, env=sc.env(ZORVAN_TRACE="1"))
        lines = trace_lines(log)
        check(any(l == "sound device: dummy" for l in lines), "no dummy sound device in the trace: %s" % lines[:20])
        check(any(l.startswith("sound play ") and l.endswith("/../common/music/majiang.wav looping") for l in lines),
              "the background loop did not start: %s" % [l for l in lines if "sound" in l])

        server.send(*[player_info(OWN_BIT, bit, name) for bit, name in ACCOUNTS.items()])
        dumps = Dumps(sc)
        dumps.until(lambda d: all(d.control("Nid", i)["caption"] for i in range(4)), 5, "four seated players")
        server.send(deal(HAND, call_seconds=1, rank=7, dealer=0))
        server.wait_packet(2, timeout=8, what="the automatic pass")
        dumps.until(lambda d: len([c for c in d.controls("cardImage0") if c["visible"]]) == 25, 15, "the hand dealt")
        server.send(bottom(OWN_BIT, BOTTOM, bury_seconds=30))

        def shuffled():
            return any(l.startswith("sound play ") and l.endswith("/../common/pk/sys200.wav once")
                       for l in trace_lines(log))
        wait_until(shuffled, 5, "the shuffle of the bottom in the trace")
        lines = trace_lines(log)
        sounds = [l for l in lines if l.startswith(("sound", "voice"))]
        stop = sounds.index(next(l for l in sounds if l.startswith("sound stop ") and l.endswith("majiang.wav")))
        play = sounds.index(next(l for l in sounds if l.endswith("sys200.wav once")))
        check(stop < play, "the background was not cut before the shuffle: %s" % sounds)
        bad = [l for l in sounds if "missing" in l or "not loaded" in l or "not played" in l or "error" in l]
        check(not bad, "sound failures: %s" % bad)
        files = {l.split(" ")[2] for l in sounds if l.startswith("sound play ")}
        for f in files:
            check(os.path.isfile(f), "played a file that is not there: %s" % f)
    finally:
        server.close()
        lobby.close()


if __name__ == "__main__":
    run([("background_then_shuffle", background_then_shuffle)])
