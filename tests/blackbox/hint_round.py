"""A whole scripted round of tricks in which the client never acts: every play it makes is the
automatic play at the end of its turn countdown, and each must be the hint's suggestion.

Shared by the Linux and the Windows black-box tests. The round continues the calling and burying
of round_test (the client takes the bottom and buries by countdown); then the scripted server
plays the other three seats: bob leads every other trick with singles, pairs and a trump, the
client leads the rest, and the trick goes round the table. The expected plays, the cards the hint
raises and the bytes the client then sends, are in hint_round.json; `expected_turns` computes them
again with zorvan-rules (the client's own rules as a tool), which the Linux test does to keep the
table true (`python3 hint_round.py RULES` writes it).
"""

import json
import os
import subprocess
import sys

from zorvan_bb import bottom, check, deal, face, nonzero, packet, sorted_hand, suit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from round_test import BOTTOM, HAND, OWN_BIT, RANK  # noqa: E402

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hint_round.json")
SEATS = [1, 2, 4, 8]              # bob, carol, alice (the client), dave; play goes up the seats
LEADER_OTHER = 1                  # bob leads every other trick
TURN_SECONDS = 1
S, H, C, D = 8, 4, 2, 1
# bob's leads, in turn: (face, suit) cards; jokers have suit 0 and are trumps.
BOB_LEADS = [[(8, S)], [(12, H), (12, H)], [(9, C)], [(14, D)], [(16, 0)], [(4, S)], [(11, C), (11, C)],
             [(6, H)], [(3, D)], [(13, C)], [(10, D), (10, D)], [(9, H)], [(2, S)]]
FILLER = [(4, C), (6, D), (8, H), (9, S), (3, H), (4, D), (8, C), (12, S)]  # what the other followers play

LETTER = {10: "T", 11: "J", 12: "Q", 13: "K", 14: "A"}
SUIT_LETTER = {8: "S", 4: "H", 2: "C", 1: "D"}


def hand_after_bury():
    """The client's 25 cards after its automatic bury, in the order the hand shows them."""
    return sorted_hand(HAND + BOTTOM, RANK)[:25]


def notation(c):
    """A card of the hand in the rules tool's notation, with its identifier."""
    f = face(c)
    name = "SJ" if f == 15 else "BJ" if f == 16 else LETTER.get(f, str(f)) + SUIT_LETTER[suit(c)]
    return "%s#%d" % (name, c[3])


def next_seat(bit):
    return SEATS[(SEATS.index(bit) + 1) % 4]


def lead_fields(cards):
    """(count, type, suit, trump flag, kind) of a lead of other seats: singles and pairs."""
    trump = any(f in (15, 16) or f == RANK or (f == 5 and s == H) for f, s in cards)
    return (len(cards), len(cards), 9 if trump else cards[0][1], 1 if trump else 0, 0)


def play_message(seat, nxt, cards, fields, start=False, last=False):
    """A play message of the server (command 6): the cards as face and suit pairs."""
    p = packet(6, b6=seat, b8=nxt, b15=10 if last else 1 if start else 0, b215=TURN_SECONDS)
    if cards:
        p[17], p[18], p[19], p[20], p[21] = fields
        for i, (f, s) in enumerate(cards):
            p[22 + 2 * i], p[23 + 2 * i] = f, s
    return p


class Tricks:
    """The course of the round: who leads each trick and what the other seats play. `own_play`
    answers the client's turns (expected plays, or the rules tool when computing them)."""

    def __init__(self):
        self.hand = hand_after_bury()
        self.by_id = {c[3]: c for c in self.hand}

    def turns(self, own_play):
        """The round's course: ("send", packet) for each server message and ("own", turn, hand, lead)
        for each of the client's turns, where own_play(turn, hand, lead) gives the identifiers the
        client plays and the lead fields of its play."""
        trick = bob = turn = 0
        events = [("send", play_message(0, OWN_BIT, [], None, start=True))]
        while self.hand:
            leader = leader_of(trick)
            lead = None
            if leader != OWN_BIT:
                lead_cards = BOB_LEADS[bob % len(BOB_LEADS)][:len(self.hand)]
                bob += 1
                lead = lead_fields(lead_cards)
            seat = leader
            for k in range(4):
                if seat == OWN_BIT:
                    events.append(("own", turn, list(self.hand), lead))
                    ids, fields = own_play(turn, list(self.hand), lead)
                    turn += 1
                    played = [self.by_id[i] for i in ids]
                    self.hand = [c for c in self.hand if c[3] not in ids]
                    cards = [(face(c), suit(c)) for c in played]
                    if lead is None:
                        lead = fields
                    else:
                        fields = fields_of(cards, lead)
                elif seat == leader:
                    cards, fields = lead_cards, lead
                else:
                    cards = [FILLER[(trick + k + j) % len(FILLER)] for j in range(lead[0])]
                    fields = fields_of(cards, lead)
                done = k == 3
                last = done and not self.hand
                nxt = leader_of(trick + 1) if done else next_seat(seat)
                events.append(("send", play_message(seat, nxt, cards, fields, start=done and not last, last=last)))
                seat = next_seat(seat)
            trick += 1
        return events


def leader_of(trick):
    return OWN_BIT if trick % 2 == 0 else LEADER_OTHER


def fields_of(cards, lead):
    """A follow's header bytes: its count, the lead's type, the suit of its cards."""
    return (len(cards), lead[1], cards[0][1] if len({s for _, s in cards}) == 1 else 9, 0, 0)


# ------------------------------------------------------------------------------------------------
# The expected plays

def rules(tool, *args):
    out = subprocess.run([tool] + list(args), capture_output=True, timeout=30)
    doc = json.loads(out.stdout.decode("utf-8"))
    check("error" not in doc, "zorvan-rules %s: %s" % (" ".join(args), doc))
    return doc


def expected_turns(tool):
    """Every turn of the client: the hint's cards and the bytes the play sends from offset 15."""
    table = []

    def own_play(turn, hand, lead):
        base = ["--rank", str(RANK), "--suit", "none", "--hand"] + [notation(c) for c in hand]
        lead_args = ["--lead", ",".join(map(str, lead))] if lead else []
        hint = rules(tool, "hint", *(base + lead_args))["raise"]
        checked = rules(tool, "check", *(base + lead_args + ["--raise"] + hint))
        check(checked["accepted"], "turn %d: the hint %s is refused: %s" % (turn, hint, checked))
        sent = bytes.fromhex(checked["bytes"])
        table.append({"hand": [notation(c) for c in hand], "lead": list(lead) if lead else None, "hint": hint,
                      "bytes": checked["bytes"]})
        ids = [int(h.split("#")[1]) for h in hint]
        return ids, own_fields(sent)

    Tricks().turns(own_play)
    return table


def own_fields(sent):
    """The lead fields (count, type, suit, trump, kind) of a play the client sent (bytes from 15)."""
    return (sent[2], sent[3], sent[4], sent[5], sent[6])


def load_table():
    with open(TABLE, encoding="utf-8") as f:
        return json.load(f)


# ------------------------------------------------------------------------------------------------
# Playing it against a client

def deal_and_bury(server):
    """The deal and the bottom of round_test, both countdowns left to run out: the client passes
    and buries its eight weakest cards."""
    before = len(server.commands())
    server.send(deal(HAND, call_seconds=1, rank=RANK, dealer=0))
    server.wait_packet(2, after=before, timeout=15, what="the automatic pass")
    server.send(bottom(OWN_BIT, BOTTOM, bury_seconds=1))
    _, _, bury = server.wait_packet(4, after=before, timeout=20, what="the automatic bury")
    check(list(bury[16:24]) == [c[3] for c in sorted_hand(HAND + BOTTOM, RANK)[25:]], "buried %s" % list(bury[16:24]))


def hand_left(d):
    """The cards still in the client's hand on a screen dump."""
    return [c for c in d.controls("cardImage0") if c["visible"] and c["enabled"]]


def play(server, timeout_per_turn=12, table=None):
    """Plays the round against the client behind `server` (which has seen the automatic bury):
    the server's messages up to each of the client's turns, then the client's play, which must be
    the table's. Returns the number of the client's turns."""
    table = table or load_table()

    def from_table(turn, hand, lead):
        check(turn < len(table), "the client has a turn %d the table does not know" % turn)
        want = table[turn]
        check(want["hand"] == [notation(c) for c in hand] and want["lead"] == (list(lead) if lead else None),
              "turn %d: the table was made for another round (hand %s, lead %s)" % (turn, want["hand"], want["lead"]))
        return [int(h.split("#")[1]) for h in want["hint"]], own_fields(bytes.fromhex(want["bytes"]))

    at = len(server.packets)
    pending = []
    turns = 0
    for ev in Tricks().turns(from_table):
        if ev[0] == "send":
            pending.append(ev[1])
            continue
        server.send(*pending)
        pending = []
        turn = ev[1]
        want = table[turn]
        i, _, p = server.wait_packet(7, after=at, timeout=timeout_per_turn,
                                     what="the automatic play of turn %d" % turn)
        at = i + 1
        sent = bytes.fromhex(want["bytes"])
        check(p[6] == OWN_BIT and bytes(p[15:15 + len(sent)]) == sent and
              not nonzero(p, {6} | set(range(3, 4)) | set(range(15, 15 + len(sent)))),
              "turn %d: the client sent %s, the hint %s sends %s" % (turn, p[15:15 + len(sent)].hex(), want["hint"], want["bytes"]))
        turns += 1
    if pending:
        server.send(*pending)
    check(turns == len(table), "the client played %d turns, the table has %d" % (turns, len(table)))
    return turns


if __name__ == "__main__":
    # python3 hint_round.py ZORVAN_RULES: writes the table of expected plays.
    with open(TABLE, "w", encoding="utf-8") as f:
        json.dump(expected_turns(sys.argv[1]), f, indent=1, ensure_ascii=False)
        f.write("\n")
