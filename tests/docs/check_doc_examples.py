#!/usr/bin/env python3
"""Compiles and runs every Kelvar example of a Markdown page, so that the page stays true.

A block fenced as ```kelvar is a program; `// file: NAME` lines inside it split it into several sources,
given to kelvar in the order written. The block right after it says what must happen:
  ```output       the program compiles cleanly and prints this, under Node.js and under kelvar -e;
  ```diagnostics  the compile fails and prints these diagnostic lines, exactly.
A kelvar block with neither must compile cleanly and print nothing.

Usage: check_doc_examples.py PAGE.md KELVAR [NODE]
"""
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\w*)\s*$")
SUMMARY = re.compile(r"^\s*(OK|FAILED)\s+\(\d+\) errors and \(\d+\) warnings$")


def blocks(text):
    """Yields (info, body, line) for each fenced block."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if m:
            start = i + 1
            j = start
            while j < len(lines) and lines[j].rstrip() != "```":
                j += 1
            yield m.group(1), "\n".join(lines[start:j]), start
            i = j + 1
        else:
            i += 1


def examples(text):
    found = list(blocks(text))
    for k, (info, body, line) in enumerate(found):
        if info != "kelvar":
            continue
        nxt = found[k + 1] if k + 1 < len(found) else None
        if nxt and nxt[0] in ("output", "diagnostics"):
            yield body, nxt[0], nxt[1], line
        else:
            yield body, "output", "", line


def split_files(body):
    files, name, current = [], "main.kelv", []
    for row in body.split("\n"):
        m = re.match(r"^// file: (\S+)\s*$", row)
        if m:
            if current and any(r.strip() for r in current):
                files.append((name, "\n".join(current) + "\n"))
            name, current = m.group(1), []
        else:
            current.append(row)
    files.append((name, "\n".join(current) + "\n"))
    return files


def program_output(text):
    """What -e printed after the compile's own lines."""
    rows = text.split("\n")
    for i, row in enumerate(rows):
        if SUMMARY.match(row):
            return "\n".join(rows[i + 1:])
    return text


def normalize(text):
    return "\n".join(row.rstrip() for row in text.strip("\n").split("\n")).strip("\n")


def check(body, kind, expected, kelvar, node):
    with tempfile.TemporaryDirectory() as work:
        names = []
        for name, source in split_files(body):
            with open(os.path.join(work, name), "w", encoding="utf-8") as f:
                f.write(source)
            names.append(name)
        out = os.path.join(work, "out.js")
        compiled = subprocess.run([kelvar] + names + ["-o", out], cwd=work, capture_output=True, text=True,
                                  timeout=120)
        said = compiled.stdout + compiled.stderr
        diagnostics = "\n".join(r for r in said.split("\n") if r.startswith("["))
        if kind == "diagnostics":
            if compiled.returncode == 0:
                return "compiled, but diagnostics were expected"
            if normalize(diagnostics) != normalize(expected):
                return "diagnostics differ:\n" + diagnostics
            return None
        if compiled.returncode != 0 or diagnostics:
            return "compile failed:\n" + said
        runs = [("kelvar -e", [kelvar] + names + ["-e"], program_output)]
        if node:
            runs.insert(0, ("node", [node, out], lambda t: t))
        for label, command, cut in runs:
            ran = subprocess.run(command, cwd=work, capture_output=True, text=True, timeout=120)
            printed = cut(ran.stdout)
            if ran.returncode != 0:
                return "%s exited %d:\n%s%s" % (label, ran.returncode, printed, ran.stderr)
            if normalize(printed) != normalize(expected):
                return "%s printed:\n%s" % (label, printed)
    return None


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    page, kelvar = sys.argv[1], os.path.abspath(sys.argv[2])
    node = sys.argv[3] if len(sys.argv) == 4 else None
    with open(page, encoding="utf-8") as f:
        text = f.read()
    failed = passed = 0
    for body, kind, expected, line in examples(text):
        problem = check(body, kind, expected, kelvar, node)
        if problem:
            failed += 1
            print("%s:%d: %s" % (page, line, problem))
        else:
            passed += 1
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed or not passed else 0)


if __name__ == "__main__":
    main()
