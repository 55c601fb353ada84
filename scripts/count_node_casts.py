#!/usr/bin/env python3
"""Counts the hand-written casts to syntax-tree node classes in the C++ sources.

  scripts/count_node_casts.py [--list KIND] [ROOT]

Prints, over every .h and .cpp file git tracks under ROOT (default: the repository):
  pairs      a kind test (`x->kind == NodeKind::K`, `!=`, `nodeKind()`, `isKind(x, NodeKind::K)`) followed,
             on its line or within the next three, by a static_cast of the same operand to class K
  cases      a static_cast to class K within six lines after `case NodeKind::K:` (and no test of its own)
  casts      every static_cast to a concrete node class (the classes of the node-kind table)
  symbol     every static_cast of a symbol's declaring node (`static_cast<...>(symbol->node)`, `symbol.node`)
  nodeAs / nodeCast / symbolNode   uses of the typed helpers
`--list pairs|cases|symbol` prints the places of one count instead.
"""
import pathlib
import re
import subprocess
import sys

WINDOW_TEST = 3
WINDOW_CASE = 6


def node_classes(root):
    text = (root / "parser/ast/node.h").read_text()
    table = text[text.index("#define KELV_NODE_KINDS"):]
    table = table[:table.index("enum class NodeKind")]
    return re.findall(r"X\((\w+), \d+, \w+\)", table)


def balanced(text, start):
    """The text inside the parenthesis opening at start, and the index after its close."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1:i], i + 1
    return text[start + 1:], len(text)


def subject(expression):
    expression = re.sub(r"\s+", "", expression)
    while expression.startswith(("*", "&")):
        expression = expression[1:]
    while expression.startswith("(") and expression.endswith(")"):
        expression = expression[1:-1]
    return expression


def main():
    args = sys.argv[1:]
    listing = None
    if args[:1] == ["--list"]:
        listing, args = args[1], args[2:]
    root = pathlib.Path(args[0] if args else subprocess.check_output(
        ["git", "rev-parse", "--show-toplevel"], text=True).strip())
    classes = node_classes(root)
    names = "|".join(classes)
    cast_re = re.compile(r"static_cast<\s*(?:const\s+)?(?:(?:::)?(?:kelv::)?parser::)?(" + names +
                         r")\s*[*&]\s*>\s*\(")
    symbol_re = re.compile(r"static_cast<[^<>]*>\s*\(")
    test_re = re.compile(
        r"([\w.\->()\[\]*&]+?)\s*(?:->|\.)\s*(?:kind|nodeKind\(\))\s*[!=]=\s*(?:(?:kelv::)?parser::)?NodeKind::(\w+)"
        r"|isKind\(\s*([^,()]+(?:\([^()]*\))?[^,()]*),\s*(?:(?:kelv::)?parser::)?NodeKind::(\w+)\)")
    case_re = re.compile(r"case\s+(?:(?:kelv::)?parser::)?NodeKind::(\w+)\s*:")
    helper_re = {name: re.compile(r"\b" + name + r"\s*[<(]") for name in ("nodeAs", "nodeCast", "symbolNode")}
    counts = {"pairs": 0, "cases": 0, "casts": 0, "symbol": 0, "nodeAs": 0, "nodeCast": 0, "symbolNode": 0}
    places = []
    files = subprocess.check_output(["git", "ls-files", "*.h", "*.cpp"], cwd=root, text=True).split()
    for name in files:
        if name in ("parser/ast/node.h", "parser/ast/symbol_node.h"):
            continue  # the helpers' own definitions
        path = root / name
        if not path.exists():
            continue
        text = path.read_text(errors="replace")
        starts = [0] + [m.end() for m in re.finditer("\n", text)]

        def line_of(offset):
            lo, hi = 0, len(starts) - 1
            while lo < hi:
                mid = (lo + hi + 1) // 2
                if starts[mid] <= offset:
                    lo = mid
                else:
                    hi = mid - 1
            return lo

        tests = []  # (line, subject, kind)
        for m in test_re.finditer(text):
            expression, kind = (m.group(1), m.group(2)) if m.group(2) else (m.group(3), m.group(4))
            tests.append((line_of(m.start()), subject(expression.split("(")[-1] if expression.count("(") >
                                                             expression.count(")") else expression), kind))
        cases = [(line_of(m.start()), m.group(1)) for m in case_re.finditer(text)]
        for m in cast_re.finditer(text):
            counts["casts"] += 1
            kind = m.group(1)
            operand, _ = balanced(text, m.end() - 1)
            target = subject(operand)
            line = line_of(m.start())
            if any(line - WINDOW_TEST <= t_line <= line and t_kind == kind and t_subject == target
                   for t_line, t_subject, t_kind in tests):
                counts["pairs"] += 1
                places.append(("pairs", name, line + 1))
            elif any(line - WINDOW_CASE <= c_line <= line and c_kind == kind for c_line, c_kind in cases):
                counts["cases"] += 1
                places.append(("cases", name, line + 1))
        for m in symbol_re.finditer(text):
            operand, _ = balanced(text, m.end() - 1)
            if re.search(r"(->|\.)\s*node\s*$", subject(operand)):
                counts["symbol"] += 1
                places.append(("symbol", name, line_of(m.start()) + 1))
        for helper, pattern in helper_re.items():
            counts[helper] += len(pattern.findall(text))
    if listing:
        for what, name, line in places:
            if what == listing:
                print(f"{name}:{line}")
        return
    for key, value in counts.items():
        print(f"{key:10} {value}")


if __name__ == "__main__":
    main()
