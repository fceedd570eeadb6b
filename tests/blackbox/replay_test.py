"""The real client traced at a table of the reference server with bots, then replayed.

Scenario live_dump: the client (with ZORVAN_TRACE=1, in a program folder of its own) sits down with
three bots; a screen dump is asked for once the four are seated and the screen stands still.
zorvan-replay plays the trace into a client core in virtual time and must show the same screen at
the moment of that dump. Two controls are left out: the countdown digits (they change with the second
the dump was asked in) and the buttons under the mouse (their hover pictures follow the pointer,
which no trace holds). It also renders the replayed screen to PNG.
"""

import os
import shutil
import subprocess
import time

from zorvan_bb import (Dumps, Process, Scratch, binary, check, run, start_reference_server)


def own_program_folder(sc):
    """A program folder of the scenario's own: the trace goes to zorvan.log beside the binary."""
    folder = os.path.join(sc.root, "qelt")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    staged = os.path.dirname(binary("client"))
    for name in os.listdir(staged):
        src = os.path.join(staged, name)
        if os.path.isfile(src):
            try:
                os.link(src, os.path.join(folder, name))
            except OSError:
                shutil.copy2(src, os.path.join(folder, name))
    return folder


IGNORED = ("Number", "AnNiu")


def screen(dump):
    """What the comparison looks at: every form and control but the time, the focus and IGNORED."""
    forms = []
    for f in dump.doc["forms"]:
        f = dict(f)
        f.pop("focus", None)
        f["controls"] = [c for c in f.get("controls", []) if c.get("name") not in IGNORED]
        forms.append(f)
    return forms


def live_dump():
    sc = Scratch("replay")
    folder = own_program_folder(sc)
    client = os.path.join(folder, os.path.basename(binary("client")))
    env = sc.env(ZORVAN_TRACE="1")
    address = start_reference_server(sc, env, "--bots", "3", "--fast")
    lobby = Process([binary("lobby"), "--no-window", "--server", address,
                     "--name", "alice", "--key", "k1", "--room", "一号房", "--client", client],
                    env, sc.root, "lobby")
    dumps = Dumps(sc)
    dumps.until(lambda d: all(d.control("Nid", i)["caption"] for i in range(4)), 20, "four seated players")
    # A moment the screen stands still: a dump that equals the one taken just before it. (Inside
    # an animation the live client's timers run late against wall time, and a replay in exact
    # virtual time may be a step ahead: the stored reference runs of the test suite cover whole
    # rounds in virtual time.)
    previous = dumps.take()
    for _ in range(60):
        d = dumps.take()
        if screen(d) == screen(previous):
            break
        previous = d
        time.sleep(0.2)
    lobby.stop()
    trace = os.path.join(folder, "zorvan.log")
    check(os.path.exists(trace), "no trace in %s" % folder)
    png = os.path.join(sc.root, "replay.png")
    ignore = [arg for name in IGNORED for arg in ("--ignore", name)]
    r = subprocess.run([binary("replay"), trace, "--compare", d.path, "--png", png] + ignore,
                       env=env, capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, "replay of %s against %s: exit %d\n%s%s" % (trace, d.path, r.returncode, r.stdout, r.stderr))
    check("same screen" in r.stdout, r.stdout)
    check(os.path.getsize(png) > 1000, "the replayed screen was not rendered")


if __name__ == "__main__":
    run([("live_dump", live_dump)])
