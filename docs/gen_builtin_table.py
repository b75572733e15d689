#!/usr/bin/env python3
"""Writes the table of built-in variables into docs/language.md.

The table is generated from compiler/builtin_symbols.h, the compiler's own
list, and replaces everything between the two marker comments in the manual:

    <!-- builtin-variables:begin -->
    <!-- builtin-variables:end -->

Run it from anywhere after the compiler's list changes:

    python3 docs/gen_builtin_table.py

tests/docs checks that the table in the manual equals the compiler's list, so
a stale table fails the test suite.
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
HEADER = ROOT / "compiler" / "builtin_symbols.h"
MANUAL = ROOT / "docs" / "language.md"
BEGIN = "<!-- builtin-variables:begin -->"
END = "<!-- builtin-variables:end -->"
ENTRY = re.compile(r'\{"([A-Z0-9_]+)",\s*0x([0-9A-Fa-f]{4})\}')


def main() -> int:
    entries = ENTRY.findall(HEADER.read_text())
    if len(entries) != 235:
        print(f"expected 235 entries in {HEADER.name}, found {len(entries)}", file=sys.stderr)
        return 1

    rows = ["| Index | Name | Value |", "|---:|---|---|"]
    rows += [f"| {i} | `{name}` | 0x{value.upper()} |" for i, (name, value) in enumerate(entries)]

    text = MANUAL.read_text()
    start = text.find(BEGIN)
    stop = text.find(END)
    if start < 0 or stop < start:
        print(f"markers not found in {MANUAL.name}", file=sys.stderr)
        return 1
    text = text[: start + len(BEGIN)] + "\n" + "\n".join(rows) + "\n" + text[stop:]
    MANUAL.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
