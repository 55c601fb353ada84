"""The program tree both texts are printed from.

A generated program is a list of files, each a list of items. An item is a statement or a
declaration with a Kelvar text and a JavaScript text of the same meaning; an item with bodies
(a block statement, a class, a function) holds them as segments. The reducer deletes items and
prints both texts again, so a reduced Kelvar program and its twin always stay in step.
"""

INDENT = "    "


class Item:
    """One statement or declaration.

    head: (kelvar line, js line), or None for an item made only of segments;
    segments: list of (kelvar header, js header, [Item]) printed in order;
    tail: (kelvar line, js line) closing the last segment;
    keep: an item the reducer must not delete (it would make the program meaningless, such
    as the closing return of a function).
    """

    made = 0

    def __init__(self, head=None, segments=None, tail=None, keep=False):
        Item.made += 1
        self.number = Item.made
        self.head = head
        self.segments = segments or []
        self.tail = tail
        self.keep = keep
        self.alive = True
        self.only = None            # KELV or JS: an item of one text only

    def render(self, side, depth, out):
        if not self.alive or self.only is not None and self.only != side:
            return
        pad = INDENT * depth
        if self.head is not None and self.head[side] is not None:
            for line in self.head[side].split("\n"):
                out.append(pad + line)
        for seg in self.segments:
            header = seg[side]
            if header is not None:
                out.append(pad + header)
            for child in seg[2]:
                child.render(side, depth + 1, out)
        if self.tail is not None and self.tail[side] is not None:
            out.append(pad + self.tail[side])

    def children(self):
        for seg in self.segments:
            for child in seg[2]:
                yield child


def stmt(kelv, js, keep=False):
    return Item(head=(kelv, js), keep=keep)


def block(kelv_head, js_head, body, kelv_tail="}", js_tail="}", keep=False):
    return Item(segments=[(kelv_head, js_head, body)], tail=(kelv_tail, js_tail), keep=keep)


KELV, JS = 0, 1


class Program:
    """The generated program: Kelvar files (name -> items, the main file last) and the twin's
    prelude."""

    def __init__(self, files, js_prelude, seed, features):
        self.files = files
        self.js_prelude = js_prelude
        self.seed = seed
        self.features = features

    def kelvar_texts(self):
        texts = []
        for name, items in self.files:
            out = []
            for item in items:
                item.render(KELV, 0, out)
            texts.append((name, "\n".join(out) + "\n"))
        return texts

    def js_text(self):
        """The twin: every item in the order it was made (its number), whatever file it is
        in, since a module's declarations may be spread over files in any order."""
        out = [self.js_prelude]
        top = []
        for _name, items in self.files:
            for item in items:
                if getattr(item, "module", False) and item.alive:
                    top.extend(item.children())
                else:
                    top.append(item)
        top.sort(key=lambda item: item.number)
        for item in top:
            item.render(JS, 0, out)
        return "\n".join(out) + "\n"

    def all_items(self):
        stack = []
        for _name, items in self.files:
            stack.extend(items)
        result = []
        while stack:
            item = stack.pop(0)
            result.append(item)
            stack[0:0] = list(item.children())
        return result
