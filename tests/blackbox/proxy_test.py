"""The real client in connection mode 5.

Scenario login: through microsocks on loopback, with the game server named "localhost", the client
logs in and the packet stream afterwards is the direct one.
Scenario failures: a scripted proxy answers one connection after another with no acceptable
method, an immediate close and garbage; each shows its message, the client stays up and the
lobby's connect message tries again.
"""

import shutil
import socket
import threading

from zorvan_bb import (free_port, CLIENT_CAPTION, MSG_CONNECT, MSG_LOGIN_SENT, FakeLobby, GameServer, Process, Scratch,
                       check, login_result, player_info, post, run, start_client, wait_until)

REQUEST_FAILED = "请求代理失败！"



def proxy_line(server_host, server_port, proxy_port, user="", password=""):
    return "alice$key1$%s$%d$一号房$5$127.0.0.1$%d$%s$%s$0$$$1$0" % (
        server_host, server_port, proxy_port, user, password)


def accepts(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


def boxes(client):
    return [line for line in client.stderr().splitlines() if line.startswith("qelt: ")]


def login():
    microsocks = shutil.which("microsocks")
    check(microsocks, "microsocks is missing: run scripts/setup")
    sc = Scratch("proxy-login")
    lobby = FakeLobby(sc.windows)
    server = GameServer()
    port = free_port()
    try:
        Process([microsocks, "-i", "127.0.0.1", "-p", str(port)], sc.env(), sc.root, "microsocks")
        wait_until(lambda: accepts(port), 5, "microsocks listening")
        client = start_client(sc, proxy_line("localhost", server.port, port))
        _, _, p = server.wait_packet(18, timeout=10, what="the login through the proxy")
        check(p[16:21] == b"alice" and p[32:36] == b"key1", "login packet %r" % p[:48])
        lobby.wait_for(MSG_LOGIN_SENT, timeout=5)  # posted after the send; may trail the server's read
        check(lobby.msgs() == [MSG_LOGIN_SENT], "before the login result the lobby got %s" % lobby.msgs())
        server.send(login_result(1), player_info(4, 4, "alice"))
        lobby.wait_for(MSG_LOGIN_SENT, count=2, timeout=5)
        server.wait_packet(24, timeout=8, what="a keep-alive on the proxied stream")
        check(not boxes(client), "message boxes: %s" % boxes(client))
        check(client.alive(), "the client ended")
    finally:
        server.close()
        lobby.close()


class ScriptedProxy:
    """Answers the n-th connection with behaviours[n]: 'no-method', 'close' or 'garbage'."""

    def __init__(self, behaviours):
        self.behaviours = list(behaviours)
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.greetings = []
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        for behaviour in self.behaviours:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with conn:
                if behaviour == "close":
                    continue
                conn.settimeout(5)
                self.greetings.append(conn.recv(16))
                conn.sendall(b"\x05\xff" if behaviour == "no-method" else b"HTTP/1.0 400 Bad Request\r\n\r\n")
                try:
                    conn.recv(16)  # until the client closes
                except OSError:
                    pass

    def close(self):
        self.listener.close()


def failures():
    sc = Scratch("proxy-failures")
    lobby = FakeLobby(sc.windows)
    proxy = ScriptedProxy(["no-method", "close", "garbage"])
    try:
        client = start_client(sc, proxy_line("127.0.0.1", 9, proxy.port, "u", "p"))
        for n in range(1, 4):
            wait_until(lambda: len(boxes(client)) >= n, 10, "message %d; stderr: %s" % (n, client.stderr()))
            check(client.alive(), "the client ended after failure %d" % n)
            if n < 3:
                wait_until(lambda: post(CLIENT_CAPTION, MSG_CONNECT, windows_dir=sc.windows), 5,
                           "the client's window")
        check(boxes(client) == ["qelt: " + REQUEST_FAILED] * 3, "messages: %s" % boxes(client))
        check(proxy.greetings == [b"\x05\x02\x00\x02"] * 2, "greetings: %s" % proxy.greetings)
        check(MSG_LOGIN_SENT not in lobby.msgs(), "771 without a connection: %s" % lobby.msgs())
    finally:
        proxy.close()
        lobby.close()


if __name__ == "__main__":
    run([("login", login), ("failures", failures)])
