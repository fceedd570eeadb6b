"""The Windows programs import only the system's own DLLs.

Every DLL that zorvan.exe and zorvan-lobby.exe import (read with the cross toolchain's objdump) must
be one the system itself has: a file of the wine prefix's system folder. None of the toolchain's
runtime DLLs (C++, GCC, threads) may be among them: the programs are linked statically.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "blackbox"))
from zorvan_bb import check, run  # noqa: E402

OBJDUMP = os.environ["ZORVAN_OBJDUMP"]
WINE_RUN = os.environ["ZORVAN_WINE_RUN"]
PREFIX = os.environ.get("WINEPREFIX") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache"), "zorvan-wine")


def imports(exe):
    out = subprocess.run([OBJDUMP, "-p", exe], check=True, capture_output=True, text=True).stdout
    return sorted({m.lower() for m in re.findall(r"DLL Name: (\S+)", out)})


def system_dlls():
    folder = os.path.join(PREFIX, "drive_c", "windows", "system32")
    if not os.path.isdir(folder):
        # The prefix is made by wine's first run.
        subprocess.run([WINE_RUN, "wineboot", "-i"], capture_output=True, timeout=300)
    check(os.path.isdir(folder), "no wine prefix at %s" % PREFIX)
    return {f.lower() for f in os.listdir(folder)}


def only_system_dlls():
    system = system_dlls()
    for exe in (os.environ["ZORVAN_BB_CLIENT"], os.environ["ZORVAN_BB_LOBBY"]):
        names = imports(exe)
        check(names, "%s imports nothing: objdump did not read it" % exe)
        foreign = [n for n in names if n not in system or re.match(r"lib(stdc\+\+|gcc|winpthread)", n)]
        check(not foreign, "%s imports DLLs that are not the system's: %s" % (os.path.basename(exe), foreign))
        print("%s: %s" % (os.path.basename(exe), " ".join(names)))


if __name__ == "__main__":
    run([("only_system_dlls", only_system_dlls)])
