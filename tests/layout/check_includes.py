#!/usr/bin/env python3
"""Checks the include rules of the compiler's source tree.

Usage: check_includes.py SOURCE_ROOT LIBRARIES_FILE

LIBRARIES_FILE has a line per library: name, source folder, sources and link list, separated
by tabs (tests/layout/CMakeLists.txt writes it at configure time). A file belongs to the
library whose sources lie in its folder. The rules:
  - every include of another library's file names a library the includer links (in its link
    list or in the link list of a library it links: all links are public);
  - no folder cycle: no library includes from a folder whose files include it, directly or
    through others, so that no include runs from a lower layer to a higher one;
  - a lowering step (frontend/lower/steps/NAME) includes no other step, and only the pipeline
    (frontend/lower/ast_transformer.*) includes steps/;
  - the toolkit (frontend/lower/kit) includes no service, step or later phase, and the
    services include the toolkit and one another, never a step or a later phase.
Prints each breach and exits with 1 when there is one.
"""
import os
import re
import sys

SCANNED = ("common", "compiler", "symbol_table", "parser", "frontend", "sourcemap", "backend")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LOWER = "frontend/lower/"
PIPELINE = ("frontend/lower/ast_transformer.h", "frontend/lower/ast_transformer.cpp")


def read_libraries(path, root):
    """Folder -> library and library -> set of linked libraries."""
    folder_of, links = {}, {}
    rows = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 4:
                continue
            name, source_dir, sources, linked = fields[:4]
            rows.append((name, source_dir, sources.split(), linked.split()))
    for name, source_dir, sources, linked in rows:
        links[name] = {re.sub(r"^\$<LINK_ONLY:(.*)>$", r"\1", item) for item in linked}
        folders = set()
        for source in sources:
            full = source if os.path.isabs(source) else os.path.join(source_dir, source)
            folders.add(os.path.relpath(os.path.dirname(os.path.normpath(full)), root))
        if not sources:  # a library of headers only owns its folder
            folders.add(os.path.relpath(source_dir, root))
        for folder in folders:
            folder_of.setdefault(folder, name)
    # What a library links, directly or through the libraries it links.
    closure = {}
    for name in links:
        seen, todo = set(), list(links[name])
        while todo:
            item = todo.pop()
            if item in seen:
                continue
            seen.add(item)
            todo.extend(links.get(item, ()))
        closure[name] = seen
    return folder_of, closure


def source_files(root):
    for top in SCANNED:
        for base, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in ("fuzz",))
            for name in sorted(files):
                if name.endswith((".h", ".cpp", ".def")):
                    yield os.path.relpath(os.path.join(base, name), root)


def lowering_part(path):
    """('kit'|'services'|'steps'|'after_dce'|'pipeline', folder) of a file under frontend/lower."""
    if not path.startswith(LOWER):
        return None, None
    rest = path[len(LOWER):].split("/")
    if len(rest) == 1:
        return "pipeline", LOWER.rstrip("/")
    if rest[0] == "kit":
        return "kit", LOWER + "kit"
    return rest[0], LOWER + "/".join(rest[:2])


def find_cycle(graph):
    """A cycle of the graph as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for succ in sorted(graph.get(node, ())):
            if state.get(succ) == 1:
                return stack[stack.index(succ):] + [succ]
            if succ not in state:
                found = visit(succ)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    root, libraries_file = sys.argv[1], sys.argv[2]
    folder_of, links = read_libraries(libraries_file, root)
    breaches = []
    folder_graph = {}
    for path in source_files(root):
        folder = os.path.dirname(path)
        library = folder_of.get(folder)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            includes = INCLUDE.findall(text.read())
        part, part_folder = lowering_part(path)
        for included in includes:
            if not os.path.exists(os.path.join(root, included)):
                continue  # a system or generated header
            target_folder = os.path.dirname(included)
            target_library = folder_of.get(target_folder)
            if target_folder != folder:
                folder_graph.setdefault(folder, set()).add(target_folder)
            if library and target_library and target_library != library and target_library not in links[library]:
                breaches.append("%s includes %s, but %s does not link %s" % (path, included, library, target_library))
            target_part, target_part_folder = lowering_part(included)
            if target_part == "steps" and path not in PIPELINE:
                if part == "steps":
                    if target_part_folder != part_folder:
                        breaches.append("%s includes %s: a step includes no other step" % (path, included))
                else:
                    breaches.append("%s includes %s: only the pipeline includes steps" % (path, included))
            if part in ("kit", "services") and target_part in ("pipeline", "after_dce") or \
                    part == "kit" and target_part == "services":
                breaches.append("%s includes %s: the %s is below it" % (path, included,
                                                                         "toolkit" if part == "kit" else "service"))
            if part == "after_dce" and target_part == "after_dce" and target_part_folder != part_folder:
                breaches.append("%s includes %s: a step includes no other step" % (path, included))
    cycle = find_cycle(folder_graph)
    if cycle:
        breaches.append("folders include each other: " + " -> ".join(cycle))
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
