#!/usr/bin/env python3
"""Generates parser/unicode_tables.cpp, the code-point sets of non-ASCII identifier characters.

The sets follow the general categories of Unicode 8.0.0 within the Basic Multilingual Plane:
  start: Lu Ll Lt Lm Lo Nl
  part:  the start categories plus Mn Mc Nd Pc, and U+200C, U+200D.

Debian's unicode-data package ships a newer database. The script derives the 8.0.0 sets from it
in two independent ways and refuses to write anything unless they agree:
  A. the newer database's categories, corrected by the published lists of code points whose
     membership differs from 8.0.0 (NEWER_*_REMOVALS, START_ADDITIONS);
  B. the newer database's categories restricted to code points that already existed in 8.0.0
     (DerivedAge.txt), corrected only for the few characters that changed category since.
It also checks the element and code-point totals the scanner was designed against.

Usage: scripts/gen_unicode_tables.py [/usr/share/unicode] > parser/unicode_tables.cpp
(apt-get install unicode-data). The generated file is committed, so the build needs no data.
"""
import os
import re
import sys

START_CATEGORIES = {"Lu", "Ll", "Lt", "Lm", "Lo", "Nl"}
PART_CATEGORIES = START_CATEGORIES | {"Mn", "Mc", "Nd", "Pc"}
JOINERS = {0x200C, 0x200D}

# Letters in 8.0.0, marks since 9.0.0.
START_ADDITIONS = {0x1885, 0x1886}

# Code points that a newer database puts in the sets although 8.0.0 does not.
NEWER_START_REMOVALS = """
0560 0588 05EF 0860-086A 0870-0887 0889-088E 08B5-08C9 09FC 0C5D 0C80 0CDD 0D04 0D54-0D56 0E86
0E89 0E8C 0E8E-0E93 0E98 0EA0 0EA8-0EA9 0EAC 170D 171F 1878 1B4C 1C80-1C8A 1C90-1CBA 1CBD-1CBF
1CF2-1CF3 1CFA 2C2F 2C5F 312E-312F 31BB-31BF 4DB6-4DBF 9FD6-9FFF A7AE-A7AF A7B8-A7CD A7D0-A7D1
A7D3 A7D5-A7DC A7F2-A7F6 A8FE AB66-AB69
"""
NEWER_PART_REMOVALS = """
0560 0588 05EF 07FD 0860-086A 0870-0887 0889-088E 0897-089F 08B5-08E1 09FC 09FE 0AFA-0AFF 0B55
0C04 0C3C 0C5D 0C80 0CDD 0CF3 0D00 0D04 0D3B-0D3C 0D54-0D56 0D81 0E86 0E89 0E8C 0E8E-0E93 0E98
0EA0 0EA8-0EA9 0EAC 0EBA 0ECE 170D 1715 171F 180F 1878 1ABF-1ACE 1B4C 1C80-1C8A 1C90-1CBA
1CBD-1CBF 1CF7 1CFA 1DF6-1DFB 2C2F 2C5F 312E-312F 31BB-31BF 4DB6-4DBF 9FD6-9FFF A7AE-A7AF
A7B8-A7CD A7D0-A7D1 A7D3 A7D5-A7DC A7F2-A7F6 A82C A8C5 A8FE-A8FF AB66-AB69
"""

# Totals of the 8.0.0 sets: (elements, single code points, ranges, code points).
EXPECTED = {
    "start": (411, 154, 257, 48731),
    "part": (470, 149, 321, 50349),
}


def parse_runs(text):
    points = set()
    for item in text.split():
        first, _, last = item.partition("-")
        points.update(range(int(first, 16), int(last or first, 16) + 1))
    return points


def read_categories(folder):
    categories = {}
    range_start = None
    with open(os.path.join(folder, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            code, name, category = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                range_start = code
                continue
            if name.endswith(", Last>"):
                for c in range(range_start, code + 1):
                    categories[c] = category
                continue
            categories[code] = category
    return categories


def read_ages(folder):
    ages = {}
    pattern = re.compile(r"^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*([0-9.]+)")
    with open(os.path.join(folder, "DerivedAge.txt"), encoding="utf-8") as f:
        for line in f:
            m = pattern.match(line)
            if not m:
                continue
            first = int(m.group(1), 16)
            last = int(m.group(2) or m.group(1), 16)
            age = tuple(int(x) for x in m.group(3).split("."))
            for c in range(first, last + 1):
                ages[c] = age
    return ages


def version_of(folder):
    with open(os.path.join(folder, "DerivedAge.txt"), encoding="utf-8") as f:
        m = re.search(r"DerivedAge-([0-9.]+)\.txt", f.readline())
    return m.group(1) if m else "unknown"


def by_category(categories, wanted):
    return {c for c in range(0x80, 0x10000) if categories.get(c) in wanted}


def elements(points):
    """Runs of consecutive code points; a run of two is written as two single code points."""
    result = []
    ordered = sorted(points)
    i = 0
    while i < len(ordered):
        j = i
        while j + 1 < len(ordered) and ordered[j + 1] == ordered[j] + 1:
            j += 1
        first, last = ordered[i], ordered[j]
        if last - first >= 2:
            result.append((first, last))
        else:
            result.extend((c,) for c in range(first, last + 1))
        i = j + 1
    return result


def totals(points):
    elems = elements(points)
    singles = sum(1 for e in elems if len(e) == 1)
    return (len(elems), singles, len(elems) - singles, len(points))


def emit(name, points):
    lines = ["constexpr CodePointRange %s[] = {" % name]
    items = ["{0x%04X}" % e[0] if len(e) == 1 else "{0x%04X, 0x%04X}" % e for e in elements(points)]
    for k in range(0, len(items), 6):
        lines.append("    " + ", ".join(items[k:k + 6]) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    categories = read_categories(folder)
    ages = read_ages(folder)

    start_newer = by_category(categories, START_CATEGORIES)
    part_newer = by_category(categories, PART_CATEGORIES)

    # Way A: the newer categories with the published corrections.
    start_a = (start_newer | START_ADDITIONS) - parse_runs(NEWER_START_REMOVALS)
    part_a = (part_newer - parse_runs(NEWER_PART_REMOVALS)) | JOINERS

    # Way B: only code points assigned by 8.0.0; category changes since then are corrected.
    old = {c for c, age in ages.items() if age <= (8, 0)}
    changed_start = {c for c in parse_runs(NEWER_START_REMOVALS) if c in old}
    changed_part = {c for c in parse_runs(NEWER_PART_REMOVALS) if c in old}
    start_b = ((start_newer & old) | START_ADDITIONS) - changed_start
    part_b = ((part_newer & old) - changed_part) | JOINERS

    ok = True
    for label, a, b in (("start", start_a, start_b), ("part", part_a, part_b)):
        if a != b:
            diff = sorted(a ^ b)
            sys.stderr.write("%s: the two derivations differ at %s\n"
                             % (label, " ".join("%04X" % c for c in diff[:40])))
            ok = False
        got = totals(a)
        sys.stderr.write("%s: %d elements (%d single, %d ranges), %d code points; expected %s\n"
                         % ((label,) + got + (EXPECTED[label],)))
        if got != EXPECTED[label]:
            ok = False
    sys.stderr.write("category changes since 8.0.0 removed from start: %s\n"
                     % " ".join("%04X" % c for c in sorted(changed_start)))
    sys.stderr.write("category changes since 8.0.0 removed from part: %s\n"
                     % " ".join("%04X" % c for c in sorted(changed_part)))
    if not start_a <= part_a:
        sys.stderr.write("the start set is not inside the part set\n")
        ok = False
    if not ok:
        sys.exit(1)

    print("// Generated by scripts/gen_unicode_tables.py from the Unicode Character Database %s," % version_of(folder))
    print("// reduced to the identifier characters of Unicode 8.0.0 in the Basic Multilingual Plane.")
    print("// Do not edit: run the script again.")
    print('#include "parser/unicode_tables.h"')
    print()
    print("namespace kelv::parser {")
    print()
    print("namespace {")
    print()
    print("// Letters and letter numbers.")
    print(emit("kIdentifierStart", start_a))
    print()
    print("// The start characters plus marks, decimal digits, connector punctuation and the joiners.")
    print(emit("kIdentifierPart", part_a))
    print()
    print("}  // namespace")
    print()
    print("const CodePointRanges identifierStartRanges{kIdentifierStart, std::size(kIdentifierStart)};")
    print("const CodePointRanges identifierPartRanges{kIdentifierPart, std::size(kIdentifierPart)};")
    print()
    print("}  // namespace kelv::parser")


if __name__ == "__main__":
    main()
