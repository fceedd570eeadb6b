"""The Windows package under wine: cpack's zip and installer, the installed client at the reference
server with our COM plug-in, a table shared with the Linux client, plug-ins that fail, and the
uninstaller. The scenarios build on each other and run in this order.

install:          cpack makes the zip and the installer; the installer runs silently (/S) into a
                  fresh folder and lays out qelt\\, qelt\\plugin\\tools\\, common\\pk\\, common\\music\\.
mixed_table:      the installed Windows client (its plug-in registered by the client through
                  regsvr32 and created by program id) and the Linux client sit at one table of the
                  reference server with --props and two bots: a prop thrown from either one shows at
                  the other, and after a whole round the treasure boxes play before the score sheet
                  on both.
failing_plugins:  a copy of the installed folder whose PropDll.dll is not a DLL (it does not
                  register), is a COM server whose object never creates, or is missing: the table
                  plays a whole round without props and without a message.
uninstall:        the uninstaller (/S) removes the folder, the plug-in's registration, its own
                  registry entries and its shortcuts.
"""

import glob
import os
import shutil
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zorvan_win import WINE_RUN, WinDumps, WinLobby, wine_env  # noqa: E402
from zorvan_bb import (Dumps, Failure, Process, Scratch, check, run, start_reference_server,  # noqa: E402
                       wait_until)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "blackbox"))
from local_table_test import Display  # noqa: E402

WM_KEYDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP = 256, 513, 514
VK_F2, VK_F3 = 113, 114
# The prefix cmake/wine-run uses, for the programs the test runs with wine itself too.
PREFIX = os.environ.get("WINEPREFIX") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache"), "zorvan-wine")
INSTALL_DIR = os.path.join(PREFIX, "drive_c", "zorvan-package-test", "Zorvan")
INSTALL_DIR_WIN = r"C:\zorvan-package-test\Zorvan"
LAYOUT = ["qelt/zorvan.exe", "qelt/chat.ini", "qelt/chatfilter.txt", "qelt/plugin/tools/PropDll.dll",
          "qelt/plugin/tools/props/box.gif", "qelt/plugin/tools/props/prize.gif", "qelt/plugin/tools/props/flower.gif",
          "common/pk/sys020.wav", "common/music/majiang.wav", "zorvan-lobby.exe"]
ROUND_SECONDS = 240
# An empty spot of the table before the deal (table pixels).
TABLE_SPOT = (300, 250)


def env_path(name):
    path = os.environ.get(name)
    check(path and os.path.exists(path), "%s is not set or missing (%r)" % (name, path))
    return path


def wine(*args, timeout=120):
    env = dict(os.environ, WINEPREFIX=PREFIX)
    env.setdefault("WINEDEBUG", "-all")
    return subprocess.run([WINE_RUN] + list(args), env=env, capture_output=True, timeout=timeout)


def reg_has(key):
    """Whether a registry key exists in the prefix (64-bit view, then the 32-bit one)."""
    for view in ([], ["/reg:32"]):
        if wine("reg", "query", key, *view).returncode == 0:
            return True
    return False


def start_menu_folders():
    """The installer's folder of shortcuts, for all users or for the user."""
    menu = os.path.join("Microsoft", "Windows", "Start Menu", "Programs", "Zorvan")
    return [f for f in [os.path.join(PREFIX, "drive_c", "ProgramData", menu)] +
            glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "AppData", "Roaming", menu)) if os.path.isdir(f)]


def command_line(account, port):
    return "%s$key-%s$127.0.0.1$%s$一号房$0$$0$$$0$$$1$0" % (account, account, port)


# ---- the Windows client, driven through window messages posted by its lobby ----

def win_point(d, name, index):
    c = d.control(name, index)
    pic1 = d.control("Pic1")
    return int(pic1["left"] / 15 + c["left"] + c["width"] / 2), int(pic1["top"] / 15 + c["top"] + c["height"] / 2)


def win_click(lobby, d, name, index=None, at=None):
    """A click on a control, or with `at` on that pixel of the table (Pic1)."""
    if at:
        pic1 = d.control("Pic1")
        x, y = int(pic1["left"] / 15 + at[0]), int(pic1["top"] / 15 + at[1])
    else:
        x, y = win_point(d, name, index)
    lobby.post(WM_LBUTTONDOWN, 1, (y << 16) | x)
    lobby.post(WM_LBUTTONUP, 0, (y << 16) | x)


# ---- the Linux client, on a private X screen ----

def xdo(env, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True, timeout=10, capture_output=True)


def x_click(env, d, name, index=None, at=None):
    """A click on a control, or with `at` on that pixel of the table (Pic1)."""
    main = d.main()
    pic1 = d.control("Pic1")
    if at:
        x, y = (main["left"] + pic1["left"]) / 15 + at[0], (main["top"] + pic1["top"]) / 15 + at[1]
    else:
        c = d.control(name, index)
        x = (main["left"] + pic1["left"]) / 15 + c["left"] + c["width"] / 2
        y = (main["top"] + pic1["top"]) / 15 + c["top"] + c["height"] / 2
    xdo(env, "mousemove", int(x), int(y), "click", 1)


# ---- what the screen shows ----

def seated(d):
    return all(d.control("Nid", i)["caption"] for i in range(4))


def position_of(d, account):
    for i in range(4):
        if account in d.control("Nid", i)["caption"]:
            return i
    raise Failure("%s is not seated: %s" % (account, [d.control("Nid", i)["caption"] for i in range(4)]))


def ticker(d):
    return [line for c in d.controls("Sysmsg") for line in c.get("items", [])]


def boxes_shown(d):
    return any(c["visible"] for c in d.controls("ImgProp"))


def sheet_shown(d):
    return any(f["name"] == "Score" and f["visible"] for f in d.doc["forms"])


class RoundWatch:
    """Follows one client's dumps through a round end: were boxes seen before the score sheet?"""

    def __init__(self, name, dumps):
        self.name, self.dumps = name, dumps
        self.boxes_before_sheet = False
        self.props_seen = False
        self.sheet = None

    def step(self):
        if self.sheet:
            return
        try:
            d = self.dumps.take(timeout=8)
        except (Failure, ValueError):
            return
        if boxes_shown(d) or d.control("Bank")["visible"]:
            self.props_seen = True
        if sheet_shown(d):
            self.sheet = d
        elif boxes_shown(d):
            self.boxes_before_sheet = True


def follow_round(watches, timeout=ROUND_SECONDS):
    deadline = time.monotonic() + timeout
    while not all(w.sheet for w in watches):
        if time.monotonic() > deadline:
            raise Failure("no score sheet within %d s on %s" % (timeout, [w.name for w in watches if not w.sheet]))
        for w in watches:
            w.step()
        time.sleep(0.1)


# ---- scenarios ----

def install():
    build = env_path("ZORVAN_WIN_BUILD")
    sc = Scratch("wpackage")
    out = os.path.join(sc.root, "package")
    shutil.rmtree(out, ignore_errors=True)
    r = subprocess.run([env_path("ZORVAN_CPACK"), "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out],
                       capture_output=True, timeout=600)
    check(r.returncode == 0, "cpack failed: %s" % (r.stdout + r.stderr).decode("utf-8", "replace")[-3000:])
    zips = [f for f in os.listdir(out) if f.endswith(".zip")]
    installers = [f for f in os.listdir(out) if f.endswith(".exe")]
    check(len(zips) == 1 and len(installers) == 1, "cpack made %s" % os.listdir(out))
    with zipfile.ZipFile(os.path.join(out, zips[0])) as z:
        top = zips[0][:-4] + "/"
        names = set(z.namelist())
    missing = [f for f in LAYOUT if top + f not in names]
    check(not missing, "the zip lacks %s" % missing)

    shutil.rmtree(os.path.dirname(INSTALL_DIR), ignore_errors=True)
    r = wine(os.path.join(out, installers[0]), "/S", "/D=" + INSTALL_DIR_WIN, timeout=120)
    check(r.returncode == 0, "the installer ended with %d" % r.returncode)
    wait_until(lambda: os.path.exists(os.path.join(INSTALL_DIR, "uninstall.exe")), 30, "the uninstaller written")
    missing = [f for f in LAYOUT if not os.path.isfile(os.path.join(INSTALL_DIR, f))]
    check(not missing, "the installed folder lacks %s" % missing)
    check(reg_has(r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorvan"),
          "the installer left no uninstall entry")
    check(start_menu_folders(), "the installer made no folder of shortcuts")


def mixed_table():
    installed = os.path.join(INSTALL_DIR, "qelt", "zorvan.exe")
    check(os.path.exists(installed), "not installed: %s" % installed)
    sc = Scratch("wmixed")
    address = start_reference_server(sc, sc.env(), "--bots", "2", "--fast", "--props",
                                     program=env_path("ZORVAN_LINUX_SERVER"))
    port = address.split(":")[1]
    # The Windows client first: it opens the table with the two bots.
    wlobby = WinLobby(sc, command_line("carol", port), client=installed, env=wine_env(sc, ZORVAN_TRACE="1"))
    wdumps = WinDumps(sc, wlobby)
    try:
        wdumps.until(lambda d: d.control("Nid", 0)["caption"] and d.control("Bank")["visible"], 40,
                     "the Windows client seated with its plug-in started")
        # The Linux client takes the fourth seat.
        lsc = Scratch("lmixed")
        display = Display(lsc)
        lenv = lsc.env(DISPLAY=display.name, QT_QPA_PLATFORM="xcb")
        Process([env_path("ZORVAN_LINUX_LOBBY"), "--no-window", "--command-line", command_line("bob", port),
                 "--client", env_path("ZORVAN_LINUX_CLIENT")], lenv, lsc.root, "llobby")
        ldumps = Dumps(lsc)
        ld = ldumps.until(lambda d: seated(d) and d.control("Bank")["visible"] and d.main()["state"] == "normal",
                          30, "the Linux client seated with its plug-in started")
        wd = wdumps.until(seated, 20, "four players at the Windows client")

        # carol (Windows) gives bob (Linux) flowers: the table takes the keyboard, F2, then a click
        # on bob's avatar.
        win_click(wlobby, wd, None, at=TABLE_SPOT)
        wlobby.post(WM_KEYDOWN, VK_F2, 0)
        win_click(wlobby, wd, "Tou", position_of(wd, "bob"))
        ldumps.until(lambda d: any("carol 送给 你 一束鲜花" in l for l in ticker(d)), 20,
                     "carol's flowers at the Linux client")
        wdumps.until(lambda d: any("你 送给 bob 一束鲜花" in l for l in ticker(d)), 10,
                     "the flowers' line at the Windows client")
        # bob (Linux) gives carol (Windows) an egg: F3, then a click on carol's avatar.
        time.sleep(0.5)
        x_click(lenv, ld, None, at=TABLE_SPOT)
        xdo(lenv, "key", "F3")
        x_click(lenv, ld, "Tou", position_of(ld, "carol"))
        wdumps.until(lambda d: any("bob 送给 你 一个鸡蛋" in l for l in ticker(d)), 20,
                     "bob's egg at the Windows client")

        # Both ready: a whole round, then the boxes before the score sheet on both.
        win_click(wlobby, wd, "AnNiu", 2)
        x_click(lenv, ld, "AnNiu", 2)
        watches = [RoundWatch("Windows", wdumps), RoundWatch("Linux", ldumps)]
        follow_round(watches)
        for w in watches:
            check(w.boxes_before_sheet, "the %s client showed no treasure boxes before the score sheet" % w.name)
        log = os.path.join(INSTALL_DIR, "qelt", "zorvan.log")
        with open(log, "rb") as f:
            trace = f.read().decode("utf-8", "replace")
        check("plugin GetBaoInfo() state=1 -> 1" in trace, "the Windows trace has no box data from the plug-in")
    finally:
        wlobby.quit()
        Process.stop_all()


FAILURES = [
    # name, what goes in place of PropDll.dll, what the trace says
    ("not_a_dll", b"MZ this is not a library\0" * 40, "regsvr32 /s failed"),
    ("does_not_create", "ZORVAN_NOCREATE_DLL", "was not created"),
    ("missing", None, "no such file"),
]


def failing_plugins():
    source = INSTALL_DIR
    check(os.path.isdir(source), "not installed: %s" % source)
    for name, replacement, reason in FAILURES:
        sc = Scratch("wfail-" + name)
        prog = os.path.join(sc.root, "prog")
        shutil.rmtree(prog, ignore_errors=True)
        shutil.copytree(os.path.join(source, "qelt"), os.path.join(prog, "qelt"))
        shutil.copytree(os.path.join(source, "common"), os.path.join(prog, "common"))
        dll = os.path.join(prog, "qelt", "plugin", "tools", "PropDll.dll")
        os.unlink(dll)
        if isinstance(replacement, bytes):
            with open(dll, "wb") as f:
                f.write(replacement)
        elif replacement:
            shutil.copy(env_path(replacement), dll)
        log = os.path.join(prog, "qelt", "zorvan.log")
        address = start_reference_server(sc, sc.env(), "--bots", "3", "--fast", "--props",
                                         program=env_path("ZORVAN_LINUX_SERVER"))
        lobby = WinLobby(sc, command_line("dave", address.split(":")[1]), client=os.path.join(prog, "qelt", "zorvan.exe"),
                         env=wine_env(sc, ZORVAN_TRACE="1"))
        dumps = WinDumps(sc, lobby)
        try:
            d = dumps.until(seated, 40, "%s: four players" % name)
            wait_until(lambda: os.path.exists(log) and "plugin not started" in open(log, "rb").read().decode("utf-8", "replace"),
                       20, "%s: the trace line of the plug-in not started" % name)
            trace = open(log, "rb").read().decode("utf-8", "replace")
            line = [l for l in trace.splitlines() if "plugin not started" in l][0]
            check(reason in line, "%s: the trace says %r" % (name, line))
            if replacement is not None:
                win_click(lobby, d, "AnNiu", 2)
                watch = RoundWatch(name, dumps)
                follow_round([watch])
                check(not watch.props_seen, "%s: props or boxes showed" % name)
            messages = [l for l in open(log, "rb").read().decode("utf-8", "replace").splitlines() if "message box" in l]
            # Every message box is a trace line first (the audio driver's own complaints on
            # standard error are not the player's).
            check(not messages, "%s: the player got a message: %s" % (name, messages))
        finally:
            lobby.quit()
            Process.stop_all()


def uninstall():
    uninstaller = os.path.join(INSTALL_DIR, "uninstall.exe")
    check(os.path.exists(uninstaller), "not installed: %s" % uninstaller)
    registered = [r"HKCR\PropClient.PropDll", r"HKCU\Software\Classes\PropClient.PropDll",
                  r"HKCR\CLSID\{BEC88C5F-F1FE-4525-9DD5-89732970814F}",
                  r"HKCU\Software\Classes\CLSID\{BEC88C5F-F1FE-4525-9DD5-89732970814F}"]
    check(any(reg_has(k) for k in registered), "the plug-in was never registered")
    r = wine(uninstaller, "/S", timeout=120)
    check(r.returncode == 0, "the uninstaller ended with %d" % r.returncode)
    # The uninstaller runs on from a copy of itself: wait for the folder to go.
    wait_until(lambda: not os.path.exists(INSTALL_DIR), 60,
               "the install folder to go (left: %s)" % [os.path.join(p, f) for p, _, fs in os.walk(INSTALL_DIR) for f in fs])
    left = [k for k in registered if reg_has(k)]
    check(not left, "the plug-in's registration is left: %s" % left)
    check(not reg_has(r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorvan"), "the uninstall entry is left")
    check(not reg_has(r"HKLM\Software\Zorvan\Zorvan"), "the install folder's key is left")
    check(not start_menu_folders(), "the shortcuts are left: %s" % start_menu_folders())


if __name__ == "__main__":
    run([("install", install), ("mixed_table", mixed_table), ("failing_plugins", failing_plugins),
         ("uninstall", uninstall)])
