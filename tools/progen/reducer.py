"""Minimises a finding: deletes items (declarations and statements, with their bodies) while
the finding keeps its signature and the twin still runs."""

import runner


def reduce(program, outcome, workdir, kelvar, node, log=None):
    target = outcome.signature()
    trials = [0]

    def holds():
        trials[0] += 1
        o = runner.check(program, workdir, kelvar, node)
        # A diagnostic must not come with errors the program did not have: deleting a
        # declaration that is still used would otherwise pass for the same finding.
        return (o.kind not in (None, "generator") and o.signature() == target and
                o.errors <= outcome.errors)

    def candidates():
        return [i for i in program.all_items() if i.alive and not i.keep]

    changed = True
    while changed:
        changed = False
        items = candidates()
        # Chunks first, halving down to single items.
        chunk = max(1, len(items) // 2)
        while chunk >= 1:
            start = 0
            items = candidates()
            while start < len(items):
                part = [i for i in items[start:start + chunk] if i.alive]
                if not part:
                    start += chunk
                    continue
                for i in part:
                    i.alive = False
                if holds():
                    changed = True
                    items = candidates()
                    if log:
                        log("  %d items left after %d trials" % (len(items), trials[0]))
                    # Items before start were kept; continue at the same position.
                else:
                    for i in part:
                        i.alive = True
                    start += chunk
            chunk //= 2
    final = runner.check(program, workdir, kelvar, node)
    return final, trials[0]
