"""Black-box kit for the Windows client under wine: the Win32 test lobby as the lobby's side.

The lobby (zorvan-lobby.exe) starts the client, prints every message the client posts to it
("received MSG W L ...") and posts messages for the test ("post CAPTION MSG W L" on its standard
input), so the client is seen only through real window messages, its socket and its screen
dumps. The scripted game server, the packets and the dump reader are the Linux kit's
(tests/blackbox/zorvan_bb.py).
"""

import os
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "blackbox"))

from zorvan_bb import (CLIENT_CAPTION, MSG_DUMP, Dump, Dumps, Failure, Process, Scratch, binary, check,  # noqa: E402,F401
                       wait_until)
import json  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.environ.get("ZORVAN_WINE_RUN", os.path.join(ROOT, "cmake", "wine-run"))


def wine_env(scratch, **extra):
    env = scratch.env(**extra)
    env.setdefault("WINEDEBUG", "-all")
    return env


class WinLobby:
    """zorvan-lobby.exe under wine, starting the client with `command_line`."""

    def __init__(self, scratch, command_line, client=None, start_client=True, env=None, desktop=None):
        """desktop: "NAME,WxH" runs the lobby, and the client it starts, on a wine desktop of their own
        of that size (the prefix's default desktop is as large as the screen)."""
        self.scratch = scratch
        argv = [WINE_RUN] + (["explorer", "/desktop=" + desktop] if desktop else []) + \
            [binary("lobby"), "--command-line", command_line, "--client", client or binary("client")]
        if not start_client:
            argv.append("--no-client")
        self.proc = Process(argv, env or wine_env(scratch), scratch.root, "lobby", stdin=subprocess.PIPE)
        self.lines = []
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.wait_line(lambda l: l.startswith("lobby "), 30, "the lobby's window")

    def _read(self):
        # The lobby's standard output goes to its file: followed from there.
        pos = 0
        while self.proc.alive() or pos < os.path.getsize(self.proc.out_path):
            with open(self.proc.out_path, "rb") as f:
                f.seek(pos)
                data = f.read()
            if b"\n" in data:
                cut = data.rindex(b"\n") + 1
                pos += cut
                with self.lock:
                    self.lines.extend(l.rstrip("\r") for l in data[:cut].decode("utf-8", "replace").split("\n")[:-1])
            time.sleep(0.02)

    def send(self, line):
        self.proc.p.stdin.write((line + "\n").encode("utf-8"))
        self.proc.p.stdin.flush()

    def post(self, msg, w=0, l=0, caption=CLIENT_CAPTION):
        self.send("post %s %d %d %d" % (caption, msg, w, l))

    def wait_line(self, pred, timeout, what):
        def find():
            with self.lock:
                for l in self.lines:
                    if pred(l):
                        return l
            return None
        return wait_until(find, timeout, "%s; the lobby printed %s" % (what, self.snapshot()[-12:]))

    def snapshot(self):
        with self.lock:
            return list(self.lines)

    def received(self):
        """The messages the client posted to the lobby, in order (system commands left out)."""
        out = []
        for l in self.snapshot():
            m = re.match(r"received (\d+) (\d+) (-?\d+)", l)
            if m and int(m.group(1)) != 274:
                out.append(int(m.group(1)))
        return out

    def wait_for(self, msg, count=1, timeout=15):
        return wait_until(lambda: self.received().count(msg) >= count, timeout,
                          "lobby message %d (x%d); got %s" % (msg, count, self.received()))

    def started(self):
        return [int(l.split()[1]) for l in self.snapshot() if re.match(r"started \d+$", l)]

    def ended(self):
        return {int(l.split()[1]): int(l.split()[2]) for l in self.snapshot() if re.match(r"ended \d+ \d+$", l)}

    def quit(self):
        if self.proc.alive():
            try:
                self.send("quit")
                self.proc.p.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                pass


class WinDumps(Dumps):
    """Screen dumps asked for through the lobby (message 32769, wParam n)."""

    step = 0.2

    def __init__(self, scratch, lobby, first=1):
        super().__init__(scratch, first=first)
        self.lobby = lobby

    def ask(self, n):
        self.lobby.post(MSG_DUMP, n, 0)

    def written(self, path):
        # A file the Windows program writes may be seen before its last bytes are in.
        if not (os.path.exists(path) and os.path.getsize(path) > 0):
            return False
        time.sleep(0.05)
        return True

    def take(self, timeout=8, n=None):
        return super().take(timeout, n)


def listen_on(port):
    """A scripted game server (the Linux kit's) on a given loopback port: the next table."""
    import socket as _socket
    from zorvan_bb import GameServer
    server = GameServer.__new__(GameServer)
    server.listener = _socket.socket(_socket.AF_INET, _socket.SOCK_STREAM)
    server.listener.setsockopt(_socket.SOL_SOCKET, _socket.SO_REUSEADDR, 1)
    server.listener.bind(("127.0.0.1", port))
    server.listener.listen(4)
    server.port = port
    server.conn = None
    server.packets = []
    server.cond = threading.Condition()
    server.closed = False
    server.thread = threading.Thread(target=server._run, daemon=True)
    server.thread.start()
    return server
