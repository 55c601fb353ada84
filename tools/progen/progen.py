#!/usr/bin/env python3
"""Generated Kelvar programs with a known meaning.

  progen.py gen SEED [--features LIST] [--out DIR]
      writes main.kelv (and the other files) and twin.js, the plain-JavaScript program that
      means the same; `node twin.js` prints what the Kelvar program must print.
  progen.py run --kelvar PATH [--count N] [--seconds S] [--start SEED] [--set ci|all]
                [--jobs J] [--out DIR] [--reduce]
      generates, compiles, runs in Node.js and with `kelvar -e`, compares; prints a line per
      finding and a summary, keeps each finding (reduced with --reduce) under DIR, and exits 1
      when there was any.
  progen.py reduce --kelvar PATH SEED [--set ci|all] [--out DIR]
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import signal
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generator  # noqa: E402
import reducer    # noqa: E402
import runner     # noqa: E402


def features_for(seed, feature_set):
    """The features of one seed: each of the set's features with even odds, fixed by the seed,
    so that features meet in every combination over many seeds."""
    pool = [f for f in generator.ALL_FEATURES
            if feature_set == "all" or f not in generator.CI_EXCLUDED]
    r = random.Random(seed * 7919 + 17)
    return [f for f in pool if r.random() < 0.5]


def size_for(seed):
    return random.Random(seed * 31 + 5).choice([0.5, 1.0, 1.0, 1.5])


def make(seed, feature_set):
    return generator.generate(seed, features_for(seed, feature_set), size_for(seed))


def save_finding(program, outcome, dest):
    os.makedirs(dest, exist_ok=True)
    runner.write_program(program, dest)
    with open(os.path.join(dest, "outcome.txt"), "w") as f:
        f.write("kind: %s\ndetail: %s\nfeatures: %s\n" % (outcome.kind, outcome.detail,
                                                        ",".join(program.features)))
        f.write("---- expected ----\n%s---- actual ----\n%s" % (outcome.expected, outcome.actual))


def cmd_gen(args):
    feats = args.features.split(",") if args.features else features_for(args.seed, "all")
    program = generator.generate(args.seed, feats, size_for(args.seed))
    if args.out:
        runner.write_program(program, args.out)
    else:
        for name, text in program.kelvar_texts():
            print("//// %s" % name)
            print(text)
        print("//// twin.js")
        print(program.js_text())


def cmd_run(args):
    kelvar = os.path.abspath(args.kelvar)
    out_dir = os.path.abspath(args.out) if args.out else None
    scratch = tempfile.mkdtemp(prefix="progen.")
    deadline = time.time() + args.seconds if args.seconds else None
    lock = threading.Lock()
    stats = {"generated": 0, "compiled": 0, "run": 0, "generator": 0}
    started = time.time()
    findings = {}
    seeds = iter(range(args.start, args.start + args.count) if args.count else
                 _forever(args.start))

    stop = [False]

    def on_term(_signum, _frame):
        stop[0] = True
    # A campaign ended by a signal finishes its programs in hand and prints its summary.
    signal.signal(signal.SIGTERM, on_term)

    def next_seed():
        with lock:
            if stop[0] or deadline and time.time() > deadline:
                return None
            if stats["generated"] and stats["generated"] % 500 == 0:
                print("... %d generated, %d findings, %.0fs" %
                      (stats["generated"], sum(len(v) for v in findings.values()),
                       time.time() - started), flush=True)
            return next(seeds, None)

    def work(slot):
        workdir = os.path.join(scratch, "job%d" % slot)
        node = runner.NodeRunner()
        while True:
            seed = next_seed()
            if seed is None:
                node.close()
                return
            program = make(seed, args.set)
            outcome = runner.check(program, workdir, kelvar, node)
            with lock:
                stats["generated"] += 1
                if outcome.kind not in ("generator", "crash", "internal", "hang", "diagnostic"):
                    stats["compiled"] += 1
                if outcome.kind in (None, "differs-node", "differs-e"):
                    stats["run"] += 1
                if outcome.kind == "generator":
                    stats["generator"] += 1
                    print("generator fault, seed %d: %s" % (seed, outcome.detail.splitlines()[0]
                                                            if outcome.detail else ""), flush=True)
                elif outcome.kind is not None:
                    findings.setdefault(outcome.signature(), []).append(seed)
                    print("finding %s, seed %d: %s" % (outcome.kind, seed, outcome.detail),
                          flush=True)
            if outcome.kind not in (None, "generator") and out_dir:
                # Every output difference looks alike until it is reduced: keep a few.
                keep = 4 if outcome.kind.startswith("differs") else 1
                with lock:
                    first = len(findings[outcome.signature()]) <= keep
                dest = os.path.join(out_dir, "%s-%d" % (outcome.kind, seed))
                if args.reduce and first:
                    final, trials = reducer.reduce(program, outcome, workdir + "r", kelvar, node)
                    save_finding(program, final, dest)
                    print("  reduced seed %d in %d trials -> %s" % (seed, trials, dest),
                          flush=True)
                elif first:
                    save_finding(program, outcome, dest)

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        list(pool.map(work, range(args.jobs)))
    shutil.rmtree(scratch, ignore_errors=True)
    took = time.time() - started
    print("programs: %d generated, %d compiled, %d run; %d generator faults; %.0fs" %
          (stats["generated"], stats["compiled"], stats["run"], stats["generator"], took))
    for sig, seeds_found in sorted(findings.items(), key=lambda kv: -len(kv[1])):
        print("  %-14s %4d  e.g. seeds %s  %s" % (sig[0], len(seeds_found),
                                                 ",".join(map(str, seeds_found[:5])),
                                                 sig[1] if len(sig) > 1 else ""))
    return 1 if findings or stats["generator"] else 0


def _forever(start):
    n = start
    while True:
        yield n
        n += 1


def cmd_reduce(args):
    kelvar = os.path.abspath(args.kelvar)
    program = make(args.seed, args.set)
    workdir = tempfile.mkdtemp(prefix="progen-reduce.")
    node = runner.NodeRunner()
    outcome = runner.check(program, workdir, kelvar, node)
    if outcome.kind in (None, "generator"):
        print("seed %d: no finding (%s)" % (args.seed, outcome.kind))
        return 1
    final, trials = reducer.reduce(program, outcome, workdir, kelvar, node, log=print)
    node.close()
    dest = args.out or os.path.join(os.getcwd(), "%s-%d" % (final.kind, args.seed))
    save_finding(program, final, dest)
    print("seed %d: %s reduced in %d trials -> %s" % (args.seed, final.kind, trials, dest))
    shutil.rmtree(workdir, ignore_errors=True)
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = ap.add_subparsers(dest="cmd", required=True)
    g = sub.add_parser("gen")
    g.add_argument("seed", type=int)
    g.add_argument("--features")
    g.add_argument("--out")
    r = sub.add_parser("run")
    r.add_argument("--kelvar", required=True)
    r.add_argument("--count", type=int, default=0)
    r.add_argument("--seconds", type=float, default=0)
    r.add_argument("--start", type=int, default=1)
    r.add_argument("--set", choices=["ci", "all"], default="all")
    r.add_argument("--jobs", type=int, default=2)
    r.add_argument("--out")
    r.add_argument("--reduce", action="store_true")
    d = sub.add_parser("reduce")
    d.add_argument("--kelvar", required=True)
    d.add_argument("seed", type=int)
    d.add_argument("--set", choices=["ci", "all"], default="all")
    d.add_argument("--out")
    args = ap.parse_args()
    if args.cmd == "gen":
        return cmd_gen(args) or 0
    if args.cmd == "run":
        if not args.count and not args.seconds:
            args.count = 100
        return cmd_run(args)
    return cmd_reduce(args)


if __name__ == "__main__":
    sys.exit(main())
