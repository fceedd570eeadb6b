"""The installed program: `cmake --install` into a scratch prefix, the program folder made
read-only as a package leaves it, then the installed launchers play a local table.

Scenario layout: the program folder under lib/zorvan/ holds what the client's paths expect, the
launchers in bin/ answer --help, and the desktop entry, icons and man pages are in place.
Scenario local_table: the installed server with three bots and the installed lobby (found through
its bin/ link), which starts the installed client: four players sit down at the table, though the
program folder cannot be written (the client's files go to the per-user state folder).
"""

import os
import shutil
import stat
import subprocess

from zorvan_bb import (Dumps, Process, Scratch, check, run, start_reference_server, wait_until)

BUILD = os.environ.get("ZORVAN_BB_BUILD_DIR", "")


def install(sc):
    prefix = os.path.join(sc.root, "usr")
    shutil.rmtree(prefix, ignore_errors=True)
    r = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, "cmake --install failed: %s%s" % (r.stdout[-2000:], r.stderr[-2000:]))
    return prefix


def read_only(folder):
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            p = os.path.join(root, name)
            if not os.path.islink(p):
                os.chmod(p, os.stat(p).st_mode & ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH))
    os.chmod(folder, os.stat(folder).st_mode & ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH))


def layout():
    sc = Scratch("install-layout")
    prefix = install(sc)
    program = os.path.join(prefix, "lib", "zorvan")
    for rel in ["qelt/zorvan", "qelt/chat.ini", "qelt/chatfilter.txt", "common/pk/sys020.wav",
                "common/music/majiang.wav", "zorvan-lobby", "zorvan-play", "bin/zorvan-server",
                "qelt/plugin/tools/libPropDll.so", "qelt/plugin/tools/props/box.gif"]:
        check(os.path.exists(os.path.join(program, rel)), "lib/zorvan/%s is missing" % rel)
    for rel in ["share/applications/zorvan.desktop", "share/icons/hicolor/48x48/apps/zorvan.png",
                "share/icons/hicolor/256x256/apps/zorvan.png", "share/man/man1/zorvan.1",
                "share/man/man1/zorvan-server.1"]:
        check(os.path.exists(os.path.join(prefix, rel)), "%s is missing" % rel)
    for launcher in ["zorvan-play", "zorvan-lobby", "zorvan-server", "zorvan-replay", "zorvan-rules"]:
        r = subprocess.run([os.path.join(prefix, "bin", launcher), "--help"], capture_output=True, text=True,
                           timeout=20, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        check(r.returncode == 0 and r.stdout.startswith("usage: "), "bin/%s --help: %d %r" % (launcher, r.returncode, r.stdout[:100]))
    with open(os.path.join(prefix, "share/applications/zorvan.desktop"), encoding="utf-8") as f:
        entry = f.read()
    check("Exec=zorvan-play" in entry and "Icon=zorvan" in entry, entry)


def local_table():
    sc = Scratch("install-table")
    prefix = install(sc)
    read_only(os.path.join(prefix, "lib", "zorvan"))
    env = sc.env(XDG_STATE_HOME=os.path.join(sc.root, "state"))
    env.pop("ZORVAN_CLIENT", None)
    address = start_reference_server(sc, env, "--bots", "3", "--fast",
                                     program=os.path.join(prefix, "bin", "zorvan-server"))
    lobby = Process([os.path.join(prefix, "bin", "zorvan-lobby"), "--no-window", "--server",
                     address, "--name", "alice"], env, sc.root, "lobby")
    wait_until(lambda: "<- 771" in lobby.stdout(), 20, "the installed client's login (771 at the lobby)")
    d = Dumps(sc).until(lambda d: all(d.control("Nid", i)["caption"] for i in range(4)), 20, "four seated players")
    check("alice" in d.control("Nid", 0)["caption"], "own seat shows %r" % d.control("Nid", 0)["caption"])


if __name__ == "__main__":
    check(BUILD and os.path.isdir(BUILD), "ZORVAN_BB_BUILD_DIR is not set")
    run([("layout", layout), ("local_table", local_table)])
