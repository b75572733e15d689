#!/usr/bin/env python3
"""Writes the largest scenario script ZEF accepts, for the ZEF benchmark.

    bench/make_maximal_script.py OUT.zef

Every table of the compiler ends one short of its limit and the scenario file
is exactly 65535 bytes, the most its 16-bit offsets allow:
  - 3,999 labels: the script's own labels and the end labels of its IFs;
  - 3,999 label references: GOTO, GOSUB, ONCRASH and ONSTALL to the script's
    labels, forward and backward, and the end-label words of the IFs;
  - 738 EQUs, filling the SymbolTable to 999 entries;
  - 25 blocks of 8 nested IFs, each around assignments;
  - assignments of 47 operands (198-byte records, the longest that fit),
    SETVARs and PRINTs, interleaved with the labels and references, and a
    last PRINT and RETURNs that bring the file to exactly 65535 bytes;
  - comments and blank lines between them, as real scripts have.
"""
import sys

MAX_FILE = 65535
LABELS = 3999
REFERENCES = 3999
EQUS = 738
IF_GROUPS = 25
IF_DEPTH = 8
IF_RECORD = 16  # IF ALTITUDE(a,b): header, end-label word, index, two F operands
OPERATORS = "+-*/&|^"
LETTERS = [chr(c) for c in range(ord("A"), ord("Z") + 1)]
BUILTINS = ["ALTMSL", "TOD", "EAST", "HOUR", "GEAR", "FLAPS", "RANDOM", "RESULT"]


class Script:
    def __init__(self):
        self.lines = []
        self.size = 0  # bytes of the scenario file so far

    def add(self, line, record_bytes=0):
        assert len(line) <= 255, line
        self.lines.append(line)
        self.size += record_bytes


def operand(i):
    pool = LETTERS + BUILTINS + [f"E{k}" for k in range(EQUS)]
    return pool[(i * 37) % len(pool)]


def assignment(serial, operands):
    parts = [operand(serial * 47 + k) for k in range(operands)]
    expression = parts[0]
    for k, name in enumerate(parts[1:]):
        expression += OPERATORS[(serial + k) % len(OPERATORS)] + name
    return f"{LETTERS[serial % 26]}:={expression}", 4 * operands + 10


def main(path):
    script = Script()
    script.add("; The largest scenario ZEF accepts: every table one short of its limit.")
    for k in range(EQUS):
        script.add(f"EQU E{k} {(k * 97 + 5) % 60000}")
    script.add("")

    if_count = IF_GROUPS * IF_DEPTH
    names = [f"WAYPOINT_{k:04d}" for k in range(LABELS - if_count)]
    references = REFERENCES - if_count
    kinds = [("GOTO", 4), ("GOSUB", 6), ("ONCRASH", 6), ("ONSTALL", 6)]
    group_every = len(names) // IF_GROUPS
    groups_done = 0
    serial = 0

    for k, name in enumerate(names):
        script.add(f"{name}:")
        if k < references:
            keyword, size = kinds[k % len(kinds)]
            target = names[(k * 7919 + 11) % len(names)]  # forward and backward
            script.add(f"  {keyword} {target}", size)
        if k % 16 == 0:
            script.add(f"; leg {k // 16}")
            script.add("")
        if k % group_every == group_every - 1 and groups_done < IF_GROUPS:
            for depth in range(IF_DEPTH):
                script.add(" " * depth + f"IF ALTITUDE({1000 + depth * 500},{2000 + depth})",
                           IF_RECORD)
            line, size = assignment(serial, 47)
            serial += 1
            script.add(" " * IF_DEPTH + line, size)
            for depth in reversed(range(IF_DEPTH)):
                script.add(" " * depth + "ENDIF")
            groups_done += 1
        if k % 30 == 0:
            line, size = assignment(serial, 47)
            serial += 1
            script.add(line, size)
        if k % 10 == 0:
            script.add(f"SETVAR(E{k % EQUS},{k})", 8)
    assert groups_done == IF_GROUPS

    # Fill up with assignments while they fit, then one PRINT and RETURNs
    # that end the file at exactly its largest length.
    while MAX_FILE - script.size >= 198 + 4 * 10:
        line, size = assignment(serial, 47)
        serial += 1
        script.add(line, size)
    rest = MAX_FILE - script.size
    text = (rest - 5) % 4 + 4 * ((rest - 5) // 8)  # about half in the PRINT, half in RETURNs
    script.add('PRINT "' + ("Checkpoint reached " * 20)[:text] + '"', 5 + text)
    while script.size < MAX_FILE:
        script.add("RETURN", 4)
    assert script.size == MAX_FILE, script.size

    with open(path, "w", newline="\n") as out:
        out.write("\n".join(script.lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_maximal_script.py OUT.zef")
    main(sys.argv[1])
