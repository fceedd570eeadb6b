"""The red-five animation in the real client: a play message with byte 216 = 78 shows bombPlayer
playing GIF 606 in front of the table at 400 x 270 (table pixels times the layout factor), 200 x 200,
three passes of 1.4 s, then blank. The screen dump of it renders with the animation's frame."""

import os
import subprocess
import time

from zorvan_bb import (Dumps, FakeLobby, GameServer, Scratch, binary, check, log_in, packet, player_info,
                       png_size, run)


def red_five():
    sc = Scratch("anigif")
    lobby = FakeLobby(sc.windows)
    server = GameServer()
    try:
        log_in(sc, server, lobby)
        server.send(player_info(1, 1, "alice"))
        dumps = Dumps(sc)
        dumps.until(lambda d: d.control("Sysmsg", 0)["items"], 5, "logged in")
        sent = time.monotonic()
        server.send(packet(6, b6=0, b8=2, b15=0, b17=0, b215=20, b216=78))

        def showing(d):
            b = d.control("bombPlayer")
            return b["visible"] and b["frame"] > 0
        d = dumps.until(showing, 5, "bombPlayer shown")
        b = d.control("bombPlayer")
        scale = b["left"] / 400.0
        check(scale in (1.0, 0.78125), "bombPlayer left %r" % b["left"])
        check(abs(b["top"] - 270 * scale) < 1e-6, "bombPlayer top %r at scale %r" % (b["top"], scale))
        check(abs(b["width"] - 200 * scale) <= 0.5 and abs(b["height"] - 200 * scale) <= 0.5,
              "bombPlayer size %r x %r" % (b["width"], b["height"]))
        check(b["gif"] == 606 and b["frames"] == 5 and b["action"] == 1 and b["loops"] == 3,
              "bombPlayer plays %r" % {k: b[k] for k in ("gif", "frames", "action", "loops")})
        # In front on the table: what was brought forward after it (the turn clock) are pictures and
        # labels, which are drawn beneath a view.
        pic1 = [c for c in d.main()["controls"] if c.get("container") == {"name": "Pic1"}]
        names = [c["name"] for c in pic1]
        above = pic1[names.index("bombPlayer") + 1:]
        check(all(c["type"] in ("image", "label") for c in above),
              "in front of bombPlayer: %s" % [c["name"] for c in above])

        png = os.path.join(sc.root, "red-five.png")
        r = subprocess.run([binary("dump-view"), d.path, "-o", png], capture_output=True, timeout=30,
                           env=sc.env())
        check(r.returncode == 0, "zorvan-dump-view failed: %s" % r.stderr.decode(errors="replace"))
        check(png_size(png)[0] > 0, "no picture")

        blank = dumps.until(lambda d: d.control("bombPlayer")["frame"] == 0, 10, "bombPlayer blank")
        elapsed = time.monotonic() - sent
        check(elapsed >= 3 * 1.4, "blank after %.2f s, before three passes" % elapsed)
        check(blank.control("bombPlayer")["loopsRemaining"] == -1, "loops remaining after the end")
    finally:
        server.close()
        lobby.close()


if __name__ == "__main__":
    run([("red_five", red_five)])
