"""A whole round of tricks by the real client left to its countdowns: every automatic play is the
hint's (hint_round.py), and the table of expected plays is what the rules tool computes."""

import os

import hint_round
from round_test import ACCOUNTS, OWN_BIT
from zorvan_bb import FakeLobby, GameServer, Scratch, binary, check, log_in, run, seat_four


def table_is_the_rules():
    if not os.environ.get("ZORVAN_BB_RULES"):
        return
    fresh = hint_round.expected_turns(binary("rules"))
    check(fresh == hint_round.load_table(),
          "hint_round.json is not what zorvan-rules computes: run python3 hint_round.py ZORVAN_RULES")


def automatic_round():
    sc = Scratch("hint-round")
    lobby = FakeLobby(sc.windows)
    server = GameServer()
    try:
        log_in(sc, server, lobby)
        dumps, _ = seat_four(sc, server, OWN_BIT, ACCOUNTS, timeout=5)
        hint_round.deal_and_bury(server)
        hint_round.play(server)
        dumps.until(lambda d: not hint_round.hand_left(d), 10, "the hand played out")
    finally:
        server.close()
        lobby.close()


if __name__ == "__main__":
    run([("table_is_the_rules", table_is_the_rules), ("automatic_round", automatic_round)])
