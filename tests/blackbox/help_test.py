"""Every program answers --help with its usage on standard output and exit status 0, and refuses
an unknown option with exit status 2 and its usage on standard error. The client is the exception
for unknown options: its one argument belongs to the lobby's protocol, so anything but --help is
taken as a command line (and toolkit options such as -platform are never honoured)."""

import subprocess

from zorvan_bb import binary, check, run

PROGRAMS = ["client", "server", "lobby", "rules", "dump-view", "replay", "gif"]


def call(program, *args):
    return subprocess.run([binary(program)] + list(args), capture_output=True, text=True, timeout=20,
                          env={"QT_QPA_PLATFORM": "offscreen", "ZORVAN_HEADLESS": "1", "PATH": "/usr/bin:/bin"})


def help_and_bad_options():
    for program in PROGRAMS:
        r = call(program, "--help")
        check(r.returncode == 0, "%s --help: exit %d, %s" % (program, r.returncode, r.stderr))
        check(r.stdout.startswith("usage: "), "%s --help printed %r" % (program, r.stdout[:80]))
        check("--help" in r.stdout, "%s --help does not list itself" % program)
        if program == "client":
            continue
        r = call(program, "--no-such-option")
        check(r.returncode == 2, "%s --no-such-option: exit %d" % (program, r.returncode))
        check("usage: " in r.stderr, "%s --no-such-option: no usage on stderr: %r" % (program, r.stderr[:200]))


if __name__ == "__main__":
    run([("help_and_bad_options", help_and_bad_options)])
