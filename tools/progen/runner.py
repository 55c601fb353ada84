"""Compiles a generated program with kelvar, runs it in Node.js and with `kelvar -e`, and says
what went wrong, if anything."""

import json
import os
import re
import subprocess

COMPILE_TIMEOUT = 30
RUN_TIMEOUT = 20

# Kinds of finding, in the order they are looked for.
KINDS = ["crash", "internal", "hang", "diagnostic", "check", "differs-node", "differs-e"]


class Outcome:
    def __init__(self, kind=None, detail="", expected="", actual=""):
        self.kind = kind          # None: the compiler did right; "generator": the twin failed
        self.detail = detail
        self.expected = expected
        self.actual = actual
        self.errors = error_keys(actual) if kind in ("diagnostic", "internal") else set()

    def signature(self):
        """What must stay the same while a finding is reduced."""
        if self.kind in ("diagnostic", "internal"):
            return (self.kind, self.detail)
        return (self.kind,)


def _run(cmd, timeout, cwd):
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=timeout)
        return p.returncode, p.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode("utf-8", "replace") if e.stdout else ""
        return None, out


class NodeRunner:
    """One Node.js process that checks and runs scripts in fresh contexts (noderun.js)."""

    def __init__(self, node="node"):
        self.node = node
        self.proc = None

    def _start(self):
        here = os.path.dirname(os.path.abspath(__file__))
        self.proc = subprocess.Popen([self.node, os.path.join(here, "noderun.js")],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)

    def ask(self, path, run):
        """(syntax error or None, exit code, output)."""
        for _attempt in range(2):
            if self.proc is None or self.proc.poll() is not None:
                self._start()
            req = {"file": os.path.abspath(path), "run": run, "timeout": RUN_TIMEOUT * 1000}
            try:
                self.proc.stdin.write((json.dumps(req) + "\n").encode())
                self.proc.stdin.flush()
                line = self.proc.stdout.readline()
            except (BrokenPipeError, OSError):
                line = b""
            if line:
                a = json.loads(line.decode())
                return a["syntax"], a["exit"], a["out"]
            self.proc = None
        return "node runner died", 1, ""

    def close(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait()
        self.proc = None


def write_program(program, workdir):
    os.makedirs(workdir, exist_ok=True)
    names = []
    for name, text in program.kelvar_texts():
        path = os.path.join(workdir, name)
        with open(path, "w") as f:
            f.write(text)
        names.append(name)
    with open(os.path.join(workdir, "twin.js"), "w") as f:
        f.write(program.js_text())
    return names


def diagnostic_key(text):
    """The first error without its position, which a reduction must keep."""
    for line in text.splitlines():
        if "ERROR" in line or "rror" in line and "(0) errors" not in line:
            line = re.sub(r" at line [0-9]+ char [0-9]+ at .*$", "", line)
            # The generated names differ from program to program; the kind of fault does not.
            line = re.sub(r"\b(C|I|pr|fd|im|sm|m|f|g|v|En|K|X|M)[0-9]+\b", r"\1#", line)
            return line.strip()[:300]
    return text.strip().splitlines()[-1][:300] if text.strip() else ""


def error_keys(text):
    keys = set()
    for line in text.splitlines():
        if "ERROR" in line:
            keys.add(re.sub(r" at line [0-9]+ char [0-9]+ at .*$", "", line).strip())
    return keys


def check(program, workdir, kelvar, node):
    names = write_program(program, workdir)
    _syntax, rc, expected = node.ask(os.path.join(workdir, "twin.js"), True)
    if rc != 0:
        return Outcome("generator", "twin exits %s:\n%s" % (rc, expected[-2000:]))
    rc, out = _run([kelvar] + names + ["-o", "out.js"], COMPILE_TIMEOUT, workdir)
    if rc is None:
        return Outcome("hang", "kelvar did not finish in %ds" % COMPILE_TIMEOUT)
    if rc < 0 or rc > 128:
        return Outcome("crash", "kelvar ended with %d" % rc, actual=out)
    if "nternal error" in out or "INTERNAL" in out:
        return Outcome("internal", diagnostic_key(out), actual=out)
    if rc != 0:
        return Outcome("diagnostic", diagnostic_key(out), actual=out)
    syntax, rc, out = node.ask(os.path.join(workdir, "out.js"), True)
    if syntax is not None:
        return Outcome("check", syntax, actual=syntax)
    if rc != 0 or out != expected:
        return Outcome("differs-node", "exit %s" % rc, expected, out)
    rc, out = _run([kelvar] + names + ["-e"], COMPILE_TIMEOUT + RUN_TIMEOUT, workdir)
    if rc is None:
        return Outcome("hang", "kelvar -e did not finish")
    if rc < 0 or rc > 128:
        return Outcome("crash", "kelvar -e ended with %d" % rc, actual=out)
    # kelvar -e prints the compile summary before the program's output.
    run_out = strip_compile_lines(out)
    if rc != 0 or run_out != expected:
        return Outcome("differs-e", "exit %s" % rc, expected, run_out)
    return Outcome(None)


def strip_compile_lines(text):
    """What the program printed under kelvar -e: the text after the compile's summary."""
    lines = text.split("\n")
    for n, line in enumerate(lines):
        if re.match(r"^ *OK +\([0-9]+\) errors and \([0-9]+\) warnings", line):
            return "\n".join(lines[n + 1:])
    return text
