"""A random, well-typed Kelvar program and its plain-JavaScript twin, from a seed.

Every construct is printed twice, once as Kelvar and once as JavaScript that means the same:
integer arithmetic is wrapped to the width of its type in the twin, loops have constant bounds,
and a body calls only callables of a lower level, so every program ends, and quickly. What the
language leaves open is not generated: reads of a field before its constructor ran, a virtual
call from a constructor, array writes out of range, division by zero, keys of a dictionary
that look like numbers.
"""

import random

from model import JS, KELV, Item, Program, block, stmt

# Feature names a run may choose from; "core" is always on.
ALL_FEATURES = [
    "narrow",       # byte, signed byte, short, unsigned short, char, unsigned int
    "div",          # int division and remainder, at the top of an int-declared value
    "div_nested",   # int division inside a larger expression
    "double",       # double arithmetic on values that stay exact
    "nullable",     # T? locals, ??, ?. on objects
    "qassign",      # ?=
    "exceptions",   # throw, typed catch chains, finally
    "enums",        # enumerations and switch
    "properties",   # property getters and setters
    "statics",      # static fields and methods, static constructors
    "overloads",    # overloaded methods and functions
    "interfaces",   # interfaces and generic interfaces
    "generics",     # generic classes and functions
    "generic_desc", # generic type descriptors (instanceof, casts on T) inside nested code
    "callbacks",    # sort, map, filter with function literals
    "funcvals",     # function values stored in variables and called
    "variadic",     # variadic parameters
    "dict",         # dictionaries with foreach and for...in
    "modules",      # modules over several files with imports
    "logical_any",  # || and && over values that are not bool
    "evalorder",    # x + x++ and other read-then-update shapes
    "super_nested", # super.m() inside a nested function
    "bigmul",       # int products beyond 2^53 stored into an int
    "foreach_literal",  # foreach over an array literal (its elements may read .length)
    "multi_impl_inherited",  # a class implements I<A> where its base implements I<B>
    "duk_order",    # static fields written by callables (read, then changed by a call)
    "ctor_entry",   # constructor arguments beyond their parameter's range or not truncated
    "ctor_split",   # super(...) and this(...) arguments that need temporaries, several ctors
]

# What the CI seeds leave out: the features whose fault is still open, each with the file test
# that is pending on it.
# None is open now. (The run-time tests of several instantiations of one generic interface,
# pending in tests/files/progen/generic_interface_instances_tested_at_run_time, are not generated:
# the programs test instances of classes only.)
CI_EXCLUDED = set()

KTYPE = {
    "int": "int", "bool": "bool", "string": "string", "double": "double",
    "byte": "byte", "sbyte": "signed byte", "short": "short", "ushort": "unsigned short",
    "char": "char", "uint": "unsigned int",
    "fn": "int(int q)", "dict": "Dictionary<int>",
}

# Range of each integer type, and the JavaScript that brings a number into it.
INT_RANGE = {
    "int": (-2147483648, 2147483647),
    "uint": (0, 4294967295),
    "byte": (0, 255),
    "sbyte": (-128, 127),
    "short": (-32768, 32767),
    "ushort": (0, 65535),
    "char": (0, 65535),
}


def js_wrap(ty, text):
    if ty == "int":
        return "((%s) | 0)" % text
    if ty == "uint":
        return "((%s) >>> 0)" % text
    if ty == "byte":
        return "((%s) & 255)" % text
    if ty == "sbyte":
        return "((%s) << 24 >> 24)" % text
    if ty == "short":
        return "((%s) << 16 >> 16)" % text
    if ty in ("ushort", "char"):
        return "((%s) & 65535)" % text
    return text


def arith_range(op, a, b):
    if op == "+":
        return (a[2] + b[2], a[3] + b[3])
    if op == "-":
        return (a[2] - b[3], a[3] - b[2])
    products = [x * y for x in (a[2], a[3]) for y in (b[2], b[3])]
    return (min(products), max(products))


def fits(rng, limit):
    return rng[0] >= limit[0] and rng[1] <= limit[1]


GENERIC_TEMPLATES = """class Box<T> {
    public T value;
    Box(T value) { this.value = value; }
    T get() { return value; }
    void set(T v) { value = v; }
}
class Pair<A, B> {
    public A first;
    public B second;
    Pair(A a, B b) { first = a; second = b; }
}
T choose<T>(bool c, T a, T b) { return c ? a : b; }"""

# Generic code that needs the descriptor of T at run time, inside a method, a nested function
# held as a function value, a callback handed to the library and a variadic method.
DESCRIPTOR_TEMPLATES = """bool isA<T>(Object o) { return o instanceof T; }
class Probe<T> {
    Probe() { }
    bool test(Object o) { return o instanceof T; }
    bool nested(Object o) {
        bool(Object x) f = bool(Object x) { return x instanceof T; };
        return f(o);
    }
    bool viaCallback(Object[] os) { return os.some(bool(Object x) { return x instanceof T; }); }
    int countOf(...Object os) {
        int n = 0;
        foreach (Object x in os) { if (x instanceof T) n++; }
        return n;
    }
    bool viaCast(Object o) {
        if (!(o instanceof T)) return false;
        T t = (T) o;
        T[] kept = [t];
        return kept.length == 1;
    }
    bool viaNew(Object o) {
        Probe<T> inner = new Probe<T>();
        return inner.nested(o);
    }
}"""

GENERIC_TWINS = """class Box {
    constructor(value) { this.value = value; }
    get() { return this.value; }
    set(v) { this.value = v; }
}
class Pair {
    constructor(a, b) { this.first = a; this.second = b; }
}
function choose(c, a, b) { return c ? a : b; }"""

EXCEPTION_PRELUDE = """class $Exception {
    constructor(m) { this.m = m; }
    getMessage() { return this.m; }
}
"""

JS_PRELUDE = """"use strict";
function $str(v) { return String(v); }
function $dbl(v) { return String(v); }
"""


def is_array(ty):
    return ty.endswith("[]")


def elem(ty):
    return ty[:-2]


def ktype(ty):
    if is_array(ty):
        return ktype(elem(ty)) + "[]"
    if ty.endswith("?"):
        return ktype(ty[:-1]) + "?"
    return KTYPE.get(ty, ty)


class Var:
    def __init__(self, name, ty, mutable=True, field=False):
        self.name = name
        self.ty = ty
        self.mutable = mutable
        self.field = field
        self.nonempty = True        # an array known to hold an element
        self.loop_level = 0

    def kelv(self, gen):
        if self.field:
            return ("this." + self.name) if gen.r.random() < 0.5 else self.name
        return self.name

    def js(self):
        return ("this." + self.name) if self.field else self.name


class Callable:
    """A function or method signature: name, parameter types, return type, level."""

    def __init__(self, name, params, ret, level, owner=None, virtual=False, js_name=None):
        self.name = name
        self.params = params        # list of (name, type)
        self.ret = ret
        self.level = level
        self.owner = owner          # ClassInfo for a method
        self.virtual = virtual
        self.js_name = js_name or name
        self.throws = False         # may throw one of the program's exceptions
        self.static = False
        self.variadic = None        # element type of a variadic last parameter


class ClassInfo:
    def __init__(self, name, base):
        self.name = name
        self.base = base            # ClassInfo or None
        self.fields = []            # own Vars
        self.methods = []           # own Callables, including overrides
        self.ctor_params = []
        self.ctor_alts = []         # parameters of further constructors, which call this(...)
        self.subclasses = []
        self.props = []             # property Vars (mutable when they have a setter)
        self.interfaces = []

    def all_interfaces(self):
        out = []
        c = self
        while c is not None:
            for i in c.interfaces:
                for j in i.with_bases():
                    if j not in out:
                        out.append(j)
            c = c.base
        return out

    def all_fields(self):
        own = list(self.fields) + list(self.props)
        return (self.base.all_fields() if self.base else []) + own

    def find_method(self, name):
        c = self
        while c is not None:
            for m in c.methods:
                if m.name == name:
                    return m
            c = c.base
        return None

    def visible_methods(self):
        """The methods a call on this class reaches: a name declared in a class hides every
        method of that name in its bases (overloads included)."""
        seen = {}
        hidden = set()
        c = self
        while c is not None:
            names = set()
            for m in c.methods:
                if m.name in hidden:
                    continue
                names.add(m.name)
                seen.setdefault(m.js_name, m)
            hidden |= names
            c = c.base
        return list(seen.values())

    def is_sub_of(self, other):
        c = self
        while c is not None:
            if c is other:
                return True
            c = c.base
        return False


class IfaceInfo:
    """An interface, or one instantiation of a generic interface."""

    def __init__(self, kname, methods):
        self.kname = kname
        self.name = kname
        self.methods = methods

    def with_bases(self):
        return [self]

    def all_methods(self):
        return self.methods


def multi_implements(cls):
    """Whether a class implements two instantiations of one generic interface."""
    names = [i.kname.split("<")[0] for i in cls.all_interfaces() if "<" in i.kname]
    return len(names) != len(set(names))


class Context:
    """Where code is being generated: the callable's level, the class, the loop depth."""

    def __init__(self, level, cls=None, ret=None, method=None, in_ctor=False):
        self.level = level
        self.cls = cls
        self.ret = ret
        self.method = method
        self.in_ctor = in_ctor
        self.loop_depth = 0
        self.in_foreach = 0
        self.scopes = [[]]
        self.stmt_budget = 0
        self.can_throw = False
        self.globals = []
        self.escaping = False
        self.escape_level = 0

    def push(self):
        self.scopes.append([])

    def pop(self):
        self.scopes.pop()

    def add(self, var):
        var.loop_level = self.loop_depth
        self.scopes[-1].append(var)

    def vars(self):
        for v in self.globals:
            yield v
        for scope in self.scopes:
            for v in scope:
                # A function value may outlive the loop iteration it is made in: whether it
                # then sees that iteration's variables or the last ones is not what is tested.
                if self.escaping and v.loop_level > self.escape_level:
                    continue
                yield v


class Generator:
    def __init__(self, seed, features=None, size=1.0):
        self.seed = seed
        self.r = random.Random(seed)
        self.features = set(features if features is not None else ALL_FEATURES)
        self.size = size
        self.counter = 0
        self.classes = []
        self.functions = []
        self.enums = {}             # name -> [(member, value)]
        self.exceptions = []        # (name, base name or None, depth)
        self.static_vars = []
        self.static_methods = []
        self.interfaces = []
        self.iface_by_name = {}
        self.generics_ready = False
        self.descriptors_ready = False
        self.module = None          # the module whose declarations are being made
        self.int_types = ["int"]
        if "narrow" in self.features:
            self.int_types += ["byte", "sbyte", "short", "ushort", "char", "uint"]

    # ---- names and choices -------------------------------------------------------------
    def fresh(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    def chance(self, p):
        return self.r.random() < p

    def pick(self, seq):
        return seq[self.r.randrange(len(seq))]

    def has(self, feature):
        return feature in self.features

    # ---- types -----------------------------------------------------------------------
    def value_types(self):
        base = ["int", "int", "int", "bool", "string", "string"]
        if self.has("narrow"):
            base += ["byte", "sbyte", "short", "ushort", "char", "uint"]
        if self.has("double"):
            base += ["double"]
        base += list(self.enums)
        return base

    def any_type(self):
        choices = self.value_types() + ["int[]", "string[]"]
        if self.classes:
            choices += [c.name for c in self.classes] * 2
        if self.has("nullable"):
            choices += ["int?", "string?"]
            if self.classes:
                choices.append(self.pick(self.classes).name + "?")
        impl = [i for i in self.iface_by_name.values()
                if any(i in c.all_interfaces() for c in self.classes)]
        if impl:
            choices.append(self.pick(impl).kname)
        choices += self.generic_types()
        if self.has("funcvals"):
            choices.append("fn")
        if self.has("dict"):
            choices.append("dict")
        return self.pick(choices)

    def ctx(self, level, **kw):
        c = Context(level, **kw)
        if level >= 4 or self.has("duk_order"):
            c.globals = self.static_vars
        else:
            # A static field written by a callable: read before a call that writes it, in one
            # expression, it is a finding of kelvar -e (duk_order); elsewhere they only read.
            c.globals = []
            for sv in self.static_vars:
                ro = Var(sv.name, sv.ty, mutable=False)
                c.globals.append(ro)
        return c

    # ---- literals --------------------------------------------------------------------
    def int_literal(self, ty, value=False):
        lo, hi = INT_RANGE[ty]
        roll = self.r.random()
        if roll < 0.15:
            v = self.pick([lo, hi, 0, 1, hi - 1, lo + 1])
        elif roll < 0.8:
            v = self.r.randint(max(lo, -20), min(hi, 40))
        else:
            v = self.r.randint(lo, hi)
        if ty == "int" and v == lo:
            v = lo + 1  # -2147483648 is a negated literal beyond int
        if ty == "char":
            out = ("((char) %d)" % v, str(v))
        elif v < 0:
            out = ("(%d)" % v, "(%d)" % v)
        else:
            out = (str(v), str(v))
        return out + (v,) if value else out

    def string_literal(self):
        n = self.r.randint(0, 4)
        s = "".join(self.pick("abcdefxyz") for _ in range(n))
        return ('"%s"' % s, '"%s"' % s)

    # ---- expressions -----------------------------------------------------------------
    def vars_of(self, ctx, ty):
        return [v for v in ctx.vars() if v.ty == ty]

    def expr(self, ctx, ty, depth):
        if ty == "int" or ty in INT_RANGE:
            return self.int_expr(ctx, ty, depth)[:2]
        if ty == "bool":
            return self.bool_expr(ctx, depth)
        if ty == "string":
            return self.string_expr(ctx, depth)
        if ty == "double":
            return self.double_expr(ctx, depth)
        if is_array(ty):
            return self.array_expr(ctx, ty, depth)
        if ty in self.enums:
            return self.enum_expr(ctx, ty, depth)
        if ty.endswith("?"):
            return self.nullable_expr(ctx, ty, depth)
        if ty in self.iface_by_name:
            return self.iface_expr(ctx, ty, depth)
        if ty == "fn":
            vs = self.vars_of(ctx, ty)
            if vs and self.chance(0.5):
                v = self.pick(vs)
                return (v.kelv(self), v.js())
            return self.funcval_value(ctx, depth)
        if ty == "dict":
            vs = self.vars_of(ctx, ty)
            if vs and self.chance(0.3):
                v = self.pick(vs)
                return (v.kelv(self), v.js())
            return ("new Dictionary<int>()", "new Map()")
        if self.generic_parts(ty) is not None:
            return self.generic_expr(ctx, ty, depth)
        return self.object_expr(ctx, ty, depth)

    def leaf(self, ctx, ty):
        vs = self.vars_of(ctx, ty)
        if vs and self.chance(0.7):
            v = self.pick(vs)
            return (v.kelv(self), v.js())
        if ty == "bool":
            b = self.pick(["true", "false"])
            return (b, b)
        if ty == "string":
            return self.string_literal()
        if ty == "double":
            return self.double_literal()
        return self.int_literal(ty)

    def calls_returning(self, ctx, ty):
        """Callables of a lower level than ctx returning ty, with a way to reach each."""
        out = []

        def ok(f):
            return f.ret == ty and f.level < ctx.level and (ctx.can_throw or not f.throws)
        for f in self.functions:
            if ok(f):
                out.append((None, f))
        for f in self.static_methods:
            if ok(f):
                out.append(("static", f))
        for v in ctx.vars():
            if v.ty == "nested" and v.callable.ret == ty:
                out.append((None, v.callable))
            if v.ty in self.class_by_name:
                cls = self.class_by_name[v.ty]
                for m in cls.visible_methods():
                    if ok(m):
                        out.append((v, m))
            elif v.ty in self.iface_by_name:
                for m in self.iface_by_name[v.ty].all_methods():
                    if ok(m):
                        out.append((v, m))
        if ctx.cls is not None and not ctx.in_ctor:
            for m in ctx.cls.visible_methods():
                if ok(m):
                    out.append(("this", m))
        return out

    def call_expr(self, ctx, target, f, depth):
        args_k, args_j = [], []
        for _pname, pty in f.params:
            k, j = self.stored(ctx, pty, depth + 1)
            args_k.append(k)
            args_j.append(j)
        if f.variadic is not None:
            for _ in range(self.r.randint(0, 3)):
                k, j = self.expr(ctx, f.variadic, depth + 1)
                args_k.append(k)
                args_j.append(j)
        ak, aj = ", ".join(args_k), ", ".join(args_j)
        if target == "static":
            return ("%s.%s(%s)" % (f.owner.name, f.name, ak),
                    "%s.%s(%s)" % (f.owner.name, f.js_name, aj))
        if target is None:
            return ("%s(%s)" % (f.name, ak), "%s(%s)" % (f.js_name, aj))
        if target == "this":
            if self.chance(0.5):
                return ("%s(%s)" % (f.name, ak), "this.%s(%s)" % (f.js_name, aj))
            return ("this.%s(%s)" % (f.name, ak), "this.%s(%s)" % (f.js_name, aj))
        return ("%s.%s(%s)" % (target.kelv(self), f.name, ak),
                "%s.%s(%s)" % (target.js(), f.js_name, aj))

    def try_call(self, ctx, ty, depth):
        cands = self.calls_returning(ctx, ty)
        if not cands:
            return None
        target, f = self.pick(cands)
        return self.call_expr(ctx, target, f, depth)

    def field_read(self, ctx, ty):
        """o.f for an object variable o holding a field of type ty."""
        cands = []
        for v in ctx.vars():
            cls = self.class_by_name.get(v.ty)
            if cls is None:
                continue
            for fld in cls.all_fields():
                if fld.ty == ty:
                    cands.append((v, fld))
        if not cands:
            return None
        v, fld = self.pick(cands)
        return ("%s.%s" % (v.kelv(self), fld.name), "%s.%s" % (v.js(), fld.name))

    # Integer expressions carry the range of values they may have, (k, j, lo, hi). Inside an
    # expression every value stays in its type's range: the language converts a value into
    # its type where it is stored (a variable, a field, a parameter, a returned value), not
    # between the operators of one expression. The value stored may go beyond the range (up
    # to what a double holds exactly), so the wrap-around of those conversions is exercised.
    def int_expr(self, ctx, ty, depth, outer=False):
        if ty != "int":
            return self.narrow_expr(ctx, ty, depth, outer)
        lo, hi = INT_RANGE["int"]
        limit = (-(2 ** 53), 2 ** 53) if outer else (lo, hi)
        if depth >= 3 or self.chance(0.2):
            return self.int_leaf(ctx, "int")
        roll = self.r.random()
        if roll < 0.38:
            op = self.pick(["+", "-", "*", "&", "|", "^", "+", "-", "<<", ">>"])
            a = self.int_expr(ctx, "int", depth + 1)
            if op in ("<<", ">>"):
                n = self.r.randint(0, 31)
                return ("(%s %s %d)" % (a[0], op, n), "(%s %s %d)" % (a[1], op, n), lo, hi)
            b = self.int_expr(ctx, "int", depth + 1)
            if op in "&|^":
                return ("(%s %s %s)" % (a[0], op, b[0]), "(%s %s %s)" % (a[1], op, b[1]), lo, hi)
            rng = arith_range(op, a, b)
            if not fits(rng, limit):
                if op == "*" and outer and self.has("bigmul"):
                    # Products beyond 2^53: the stored value is the exact product's low bits.
                    return ("(%s * %s)" % (a[0], b[0]), "Math.imul(%s, %s)" % (a[1], b[1]),
                            lo, hi)
                a, b = self.masked(a), self.masked(b, 255 if op == "*" else 65535)
                rng = arith_range(op, a, b)
            return ("(%s %s %s)" % (a[0], op, b[0]), "(%s %s %s)" % (a[1], op, b[1])) + rng
        if roll < 0.45:
            a = self.int_expr(ctx, "int", depth + 1)
            if self.chance(0.5) and a[2] > lo:
                return ("(-%s)" % a[0], "(-%s)" % a[1], -a[3], -a[2])
            return ("(~%s)" % a[0], "(~%s)" % a[1], lo, hi)
        if roll < 0.52 and self.has("div_nested"):
            return self.div_expr(ctx, depth)
        if roll < 0.62:
            c = self.try_call(ctx, "int", depth)
            if c:
                return c + (lo, hi)
        if roll < 0.7:
            f = self.field_read(ctx, "int")
            if f:
                return f + (lo, hi)
        if roll < 0.75:
            s = self.string_expr(ctx, depth + 1)
            return ("%s.length" % self.postfix(s[0]), "%s.length" % self.postfix(s[1]), 0, 1 << 20)
        if roll < 0.83:
            arr = self.array_expr(ctx, "int[]", depth + 1, reading=True)
            if self.chance(0.4):
                return ("%s.length" % self.postfix(arr[0]), "%s.length" % self.postfix(arr[1]),
                        0, 1 << 20)
            i = self.int_expr(ctx, "int", depth + 1)
            d = self.int_expr(ctx, "int", depth + 1)
            return ("(%s[(%s & 7)] ?? %s)" % (self.postfix(arr[0]), i[0], d[0]),
                    "(%s[(%s & 7)] ?? %s)" % (self.postfix(arr[1]), i[1], d[1]), lo, hi)
        if roll < 0.9:
            c = self.bool_expr(ctx, depth + 1)
            a = self.int_expr(ctx, "int", depth + 1)
            b = self.int_expr(ctx, "int", depth + 1)
            return ("(%s ? %s : %s)" % (c[0], a[0], b[0]), "(%s ? %s : %s)" % (c[1], a[1], b[1]),
                    min(a[2], b[2]), max(a[3], b[3]))
        if roll < 0.93 and (self.enums or self.has("nullable")):
            e = self.extra_int_expr(ctx, depth)
            if e is not None:
                return e + (lo, hi)
        if roll < 0.96:
            e = self.feature_value(ctx, "int", depth)
            if e is not None:
                return e + (lo, hi)
        if self.int_types != ["int"] and roll < 0.97:
            nty = self.pick([t for t in self.int_types if t != "int"])
            n = self.narrow_expr(ctx, nty, depth + 1)
            if nty == "uint":
                # An unsigned int beyond int's range would change on the way.
                return ("((int) (%s & 65535))" % n[0], "(%s & 65535)" % n[1], 0, 65535)
            return ("((int) %s)" % n[0], n[1], n[2], n[3])
        return self.int_leaf(ctx, "int")

    def masked(self, e, mask=65535):
        if e[2] >= 0 and e[3] <= mask:
            return e
        return ("(%s & %d)" % (e[0], mask), "(%s & %d)" % (e[1], mask), 0, mask)

    def int_leaf(self, ctx, ty):
        lo, hi = INT_RANGE[ty]
        vs = self.vars_of(ctx, ty)
        if vs and self.chance(0.7):
            v = self.pick(vs)
            return (v.kelv(self), v.js(), lo, hi)
        k, j, v = self.int_literal(ty, value=True)
        return (k, j, v, v)

    def stored(self, ctx, ty, depth=1):
        """A value stored into a place of type ty: (kelvar, twin) where the twin converts."""
        if ty == "int" or ty in INT_RANGE:
            if ty == "int" and self.has("div") and self.chance(0.15):
                e = self.div_expr(ctx, depth)
            else:
                e = self.int_expr(ctx, ty, depth, outer=True)
            if e[2] >= INT_RANGE[ty][0] and e[3] <= INT_RANGE[ty][1]:
                return (e[0], e[1])
            return (e[0], js_wrap(ty, e[1]))
        if ty == "string":
            # Stored strings are cut short, so that no loop makes one grow without end.
            e = self.string_expr(ctx, depth)
            if e[0].startswith('"') or e[0].replace("_", "").isalnum():
                return e
            return ("%s.substring(0, 24)" % self.postfix(e[0]),
                    "%s.substring(0, 24)" % self.postfix(e[1]))
        return self.expr(ctx, ty, depth)

    def postfix(self, text):
        """Text usable before a member access."""
        if (text[:1].isalpha() or text[:1] == "_") and text.replace("_", "").isalnum():
            return text
        if text.startswith("(") and text.endswith(")"):
            return text
        return "(%s)" % text

    def div_expr(self, ctx, depth):
        a = self.int_expr(ctx, "int", depth + 1)
        b = self.int_expr(ctx, "int", depth + 1)
        op = self.pick(["/", "%"])
        lo, hi = INT_RANGE["int"]
        return ("(%s %s (%s | 1))" % (a[0], op, b[0]),
                "(((%s) %s ((%s) | 1)) | 0)" % (a[1], op, b[1]), lo, hi)

    def narrow_expr(self, ctx, ty, depth, outer=False):
        """A value of a narrow integer type: a leaf, a cast of an int, or, where the value is
        stored, an operation on two values of the type."""
        lo, hi = INT_RANGE[ty]
        roll = self.r.random()
        if depth >= 3 or roll < 0.35:
            return self.int_leaf(ctx, ty)
        vs = self.vars_of(ctx, ty)
        if roll < 0.65 and outer and vs and ty != "char":
            # A narrow operand keeps its type against another of its type or against a plain
            # literal; a negative literal is a negation, which would widen the result to int.
            op = self.pick(["+", "-", "*"] if ty != "uint" else ["+", "-"])
            v = self.pick(vs)
            a = (v.kelv(self), v.js(), lo, hi)
            if self.chance(0.5):
                n = self.r.randint(0, min(hi, 300))
                b = (str(n), str(n), n, n)
            else:
                w = self.pick(vs)
                b = (w.kelv(self), w.js(), lo, hi)
            if self.chance(0.5):
                a, b = b, a
            return ("(%s %s %s)" % (a[0], op, b[0]), "(%s %s %s)" % (a[1], op, b[1])) + \
                arith_range(op, a, b)
        if roll < 0.85:
            i = self.int_expr(ctx, "int", depth + 1)
            return ("((%s) %s)" % (ktype(ty), i[0]), js_wrap(ty, i[1]), lo, hi)
        f = self.field_read(ctx, ty)
        if f:
            return f + (lo, hi)
        c = self.try_call(ctx, ty, depth)
        if c:
            return c + (lo, hi)
        return self.int_leaf(ctx, ty)

    def double_literal(self):
        v = self.r.randint(-64, 64) / 4.0
        text = repr(v)
        return ("(%s)" % text, "(%s)" % text)

    def double_expr(self, ctx, depth):
        # Quarters in a small range with + - and * by small constants stay exact.
        roll = self.r.random()
        if depth >= 2 or roll < 0.4:
            return self.leaf(ctx, "double")
        if roll < 0.8:
            op = self.pick(["+", "-"])
            a = self.double_expr(ctx, depth + 1)
            b = self.double_expr(ctx, depth + 1)
            return ("(%s %s %s)" % (a[0], op, b[0]), "(%s %s %s)" % (a[1], op, b[1]))
        i = self.leaf(ctx, "int")
        return ("((double) (%s & 1023))" % i[0], "(%s & 1023)" % i[1])

    def bool_expr(self, ctx, depth):
        roll = self.r.random()
        if depth >= 3 or roll < 0.2:
            return self.leaf(ctx, "bool")
        if roll < 0.5:
            op = self.pick(["<", "<=", ">", ">=", "==", "!="])
            ty = self.pick(self.int_types)
            a = self.expr(ctx, ty, depth + 1)
            b = self.expr(ctx, ty, depth + 1)
            jop = {"==": "===", "!=": "!=="}.get(op, op)
            return ("(%s %s %s)" % (a[0], op, b[0]), "(%s %s %s)" % (a[1], jop, b[1]))
        if roll < 0.6:
            a = self.string_expr(ctx, depth + 1)
            b = self.string_expr(ctx, depth + 1)
            op = self.pick(["==", "!="])
            return ("(%s %s %s)" % (a[0], op, b[0]), "(%s %s= %s)" % (a[1], op, b[1]))
        if roll < 0.75:
            op = self.pick(["&&", "||"])
            a = self.bool_expr(ctx, depth + 1)
            b = self.bool_expr(ctx, depth + 1)
            return ("(%s %s %s)" % (a[0], op, b[0]), "(%s %s %s)" % (a[1], op, b[1]))
        if roll < 0.82:
            a = self.bool_expr(ctx, depth + 1)
            return ("(!%s)" % a[0], "(!%s)" % a[1])
        if roll < 0.9:
            c = self.try_call(ctx, "bool", depth)
            if c:
                return c
        if roll < 0.95:
            e = self.extra_bool_expr(ctx, depth)
            if e is not None:
                return e
            e = self.feature_value(ctx, "bool", depth)
            if e is not None:
                return e
        f = self.field_read(ctx, "bool")
        if f:
            return f
        return self.leaf(ctx, "bool")

    def string_expr(self, ctx, depth):
        roll = self.r.random()
        if depth >= 3 or roll < 0.3:
            return self.leaf(ctx, "string")
        if roll < 0.5:
            a = self.string_expr(ctx, depth + 1)
            b = self.string_expr(ctx, depth + 1)
            return ("(%s + %s)" % (a[0], b[0]), "(%s + %s)" % (a[1], b[1]))
        if roll < 0.65:
            ty = self.pick(self.int_types + ["bool"])
            a = self.expr(ctx, ty, depth + 1)
            if ty == "char":
                # A char prints as its number; Character's own text is not what is tested.
                return ("((int) %s).toString()" % a[0], "$str(%s)" % a[1])
            return ("%s.toString()" % self.postfix(a[0]), "$str(%s)" % a[1])
        if roll < 0.72:
            a = self.string_expr(ctx, depth + 1)
            lo = self.r.randint(0, 3)
            hi = lo + self.r.randint(0, 3)
            return ("%s.substring(%d, %d)" % (self.postfix(a[0]), lo, hi),
                    "%s.substring(%d, %d)" % (self.postfix(a[1]), lo, hi))
        if roll < 0.82:
            c = self.try_call(ctx, "string", depth)
            if c:
                return c
        if roll < 0.9:
            f = self.field_read(ctx, "string")
            if f:
                return f
        if roll < 0.92 and self.has("nullable"):
            e = self.unwrap_nullable(ctx, "string", depth)
            if e is not None:
                return e
        if roll < 0.93:
            e = self.feature_value(ctx, "string", depth)
            if e is not None:
                return e
        if roll < 0.95:
            arr = self.array_expr(ctx, "string[]", depth + 1, reading=True)
            sep = self.pick([",", "-", ""])
            return ('%s.join("%s")' % (self.postfix(arr[0]), sep),
                    '%s.join("%s")' % (self.postfix(arr[1]), sep))
        return self.leaf(ctx, "string")

    def array_expr(self, ctx, ty, depth, reading=False):
        """An array; one that may be empty (a variadic parameter) only where it is read."""
        vs = [v for v in self.vars_of(ctx, ty) if reading or v.nonempty]
        if vs and (depth >= 2 or self.chance(0.7)):
            v = self.pick(vs)
            return (v.kelv(self), v.js())
        if self.has("callbacks") and depth < 2 and self.chance(0.3):
            return self.callback_array(ctx, ty, depth, reading)
        n = self.r.randint(1, 4)
        items = [self.expr(ctx, elem(ty), depth + 1) for _ in range(n)]
        return ("[%s]" % ", ".join(i[0] for i in items), "[%s]" % ", ".join(i[1] for i in items))

    def object_expr(self, ctx, ty, depth):
        cls = self.class_by_name[ty]
        vs = [v for v in ctx.vars() if v.ty in self.class_by_name
              and self.class_by_name[v.ty].is_sub_of(cls)]
        if vs and (depth >= 2 or self.chance(0.6)):
            v = self.pick(vs)
            return (v.kelv(self), v.js())
        if ctx.cls is not None and ctx.cls.is_sub_of(cls) and not ctx.in_ctor and self.chance(0.2):
            return ("this", "this")
        if self.generics_ready and depth < 2 and self.chance(0.3):
            g = self.generic_read(ctx, ty, depth)
            if g is not None:
                return g
        subs = [c for c in self.classes if c.is_sub_of(cls)]
        pick = self.pick(subs)
        return self.new_expr(ctx, pick, depth)

    def ctor_args(self, ctx, cls, depth):
        """Arguments of one of cls's constructors: (kelvar, twin), the twin's led by the
        constructor's number when the class has several."""
        variants = [cls.ctor_params] + cls.ctor_alts
        v = self.r.randrange(len(variants))
        args_k, args_j = [], []
        for _n, pty in variants[v]:
            if self.has("ctor_entry"):
                k, j = self.stored(ctx, pty, max(depth + 1, 2))
            else:
                # A constructor converts its parameters only after its super(...) call, so
                # the arguments are kept in range (ctor_entry: the finding of that).
                k, j = self.expr(ctx, pty, max(depth + 1, 2))
            args_k.append(k)
            args_j.append(j)
        if cls.ctor_alts:
            args_j.insert(0, str(v))
        return ", ".join(args_k), ", ".join(args_j)

    def new_expr(self, ctx, cls, depth):
        k, j = self.ctor_args(ctx, cls, depth)
        return ("new %s(%s)" % (cls.name, k), "new %s(%s)" % (cls.name, j))

    # ---- enumerations, nullable values, interfaces ----------------------------------------
    def enum_expr(self, ctx, ty, depth):
        vs = self.vars_of(ctx, ty)
        if vs and self.chance(0.5):
            v = self.pick(vs)
            return (v.kelv(self), v.js())
        if depth < 2 and self.chance(0.2):
            c = self.bool_expr(ctx, depth + 1)
            a = self.enum_expr(ctx, ty, depth + 1)
            b = self.enum_expr(ctx, ty, depth + 1)
            return ("(%s ? %s : %s)" % (c[0], a[0], b[0]), "(%s ? %s : %s)" % (c[1], a[1], b[1]))
        member, value = self.pick(self.enums[ty])
        return ("%s.%s" % (ty, member), "%d" % value if value >= 0 else "(%d)" % value)

    def nullable_expr(self, ctx, ty, depth):
        inner = ty[:-1]
        vs = self.vars_of(ctx, ty)
        roll = self.r.random()
        if vs and roll < 0.4:
            v = self.pick(vs)
            return (v.kelv(self), v.js())
        if roll < 0.6:
            return ("null", "null")
        return self.expr(ctx, inner, depth + 1)

    def unwrap_nullable(self, ctx, ty, depth):
        """A value of type ty taken out of a nullable value: x ?? d, or o?.f ?? d."""
        cands = [v for v in ctx.vars() if v.ty == ty + "?"]
        obj = []
        for v in ctx.vars():
            if v.ty.endswith("?") and v.ty[:-1] in self.class_by_name:
                for fld in self.class_by_name[v.ty[:-1]].all_fields():
                    if fld.ty == ty:
                        obj.append((v, fld))
        if not cands and not obj:
            return None
        d = self.expr(ctx, ty, depth + 1)
        if cands and (not obj or self.chance(0.5)):
            v = self.pick(cands)
            return ("(%s ?? %s)" % (v.kelv(self), d[0]), "(%s ?? %s)" % (v.js(), d[1]))
        v, fld = self.pick(obj)
        return ("(%s?.%s ?? %s)" % (v.kelv(self), fld.name, d[0]),
                "(%s?.%s ?? %s)" % (v.js(), fld.name, d[1]))

    def iface_expr(self, ctx, ty, depth):
        iface = self.iface_by_name[ty]
        vs = [v for v in ctx.vars() if v.ty == ty or
              v.ty in self.class_by_name and iface in self.class_by_name[v.ty].all_interfaces()]
        if vs and self.chance(0.6):
            v = self.pick(vs)
            return (v.kelv(self), v.js())
        impls = [c for c in self.classes if iface in c.all_interfaces()]
        return self.new_expr(ctx, self.pick(impls), depth)

    def extra_int_expr(self, ctx, depth):
        """Integers from the features' values: enumerations, nullable values."""
        roll = self.r.random()
        if roll < 0.5 and self.enums:
            vs = [v for v in ctx.vars() if v.ty in self.enums]
            if vs:
                v = self.pick(vs)
                return ("((int) %s)" % v.kelv(self), v.js())
            ty = self.pick(list(self.enums))
            e = self.enum_expr(ctx, ty, depth + 1)
            return ("((int) %s)" % e[0], e[1])
        if self.has("nullable"):
            return self.unwrap_nullable(ctx, "int", depth)
        return None

    def extra_bool_expr(self, ctx, depth):
        roll = self.r.random()
        if roll < 0.4 and self.enums:
            ty = self.pick(list(self.enums))
            a = self.enum_expr(ctx, ty, depth + 1)
            b = self.enum_expr(ctx, ty, depth + 1)
            op = self.pick(["==", "!="])
            return ("(%s %s %s)" % (a[0], op, b[0]), "(%s %s= %s)" % (a[1], op, b[1]))
        if roll < 0.7:
            vs = [v for v in ctx.vars() if v.ty.endswith("?")]
            if vs:
                v = self.pick(vs)
                op = self.pick(["==", "!="])
                return ("(%s %s null)" % (v.kelv(self), op), "(%s %s= null)" % (v.js(), op))
        objs = [v for v in ctx.vars() if v.ty in self.class_by_name]
        if objs:
            v = self.pick(objs)
            c = self.pick(self.classes)
            return ("(%s instanceof %s)" % (v.kelv(self), c.name),
                    "(%s instanceof %s)" % (v.js(), c.name))
        return None

    def downcast_read(self, ctx, ty, depth):
        """A field of a subclass read through a cast that a test guards."""
        cands = []
        for v in ctx.vars():
            cls = self.class_by_name.get(v.ty)
            if cls is None:
                continue
            for sub in self.classes:
                if sub is not cls and sub.is_sub_of(cls):
                    for fld in sub.fields:
                        if fld.ty == ty:
                            cands.append((v, sub, fld))
        if not cands:
            return None
        v, sub, fld = self.pick(cands)
        d = self.expr(ctx, ty, depth + 1)
        return ("(%s instanceof %s ? ((%s) %s).%s : %s)" % (v.kelv(self), sub.name, sub.name,
                                                            v.kelv(self), fld.name, d[0]),
                "(%s instanceof %s ? %s.%s : %s)" % (v.js(), sub.name, v.js(), fld.name, d[1]))

    def nullable_call(self, ctx, ty, depth):
        """o?.m(...) ?? d on a nullable object."""
        cands = []
        for v in ctx.vars():
            if v.ty.endswith("?") and v.ty[:-1] in self.class_by_name:
                for m in self.class_by_name[v.ty[:-1]].visible_methods():
                    if m.ret == ty and m.level < ctx.level and (ctx.can_throw or not m.throws):
                        cands.append((v, m))
        if not cands:
            return None
        v, m = self.pick(cands)
        call = self.call_expr(ctx, v, m, depth)
        d = self.expr(ctx, ty, depth + 1)
        args_k = call[0][call[0].index("("):]
        args_j = call[1][call[1].index("("):]
        return ("(%s?.%s%s ?? %s)" % (v.name, m.name, args_k, d[0]),
                "(%s?.%s%s ?? %s)" % (v.js(), m.js_name, args_j, d[1]))

    # ---- statements of the features -------------------------------------------------------
    def switch_stmt(self, ctx, depth):
        if self.enums and self.chance(0.6):
            ty = self.pick(list(self.enums))
            d = self.enum_expr(ctx, ty, 1)
            labels = [("%s.%s" % (ty, m), str(v)) for m, v in self.enums[ty]]
        else:
            e = self.int_expr(ctx, "int", 1)
            d = ("(%s & 3)" % e[0], "(%s & 3)" % e[1])
            labels = [(str(n), str(n)) for n in range(4)]
        self.r.shuffle(labels)
        labels = labels[:self.r.randint(1, len(labels))]
        segs = []
        i = 0
        while i < len(labels):
            group = labels[i:i + self.r.randint(1, 2)]
            i += len(group)
            for lab in group[:-1]:
                segs.append(Item(head=("case %s:" % lab[0], "case %s:" % lab[1]), keep=True))
            ctx.push()
            body = self.stmts(ctx, depth + 1, self.r.randint(1, 2))
            ctx.pop()
            body.append(stmt("break;", "break;", keep=True))
            segs.append(block("case %s: {" % group[-1][0], "case %s: {" % group[-1][1], body,
                              keep=True))
        if self.chance(0.6):
            ctx.push()
            body = self.stmts(ctx, depth + 1, self.r.randint(1, 2))
            ctx.pop()
            body.append(stmt("break;", "break;", keep=True))
            segs.append(block("default: {", "default: {", body, keep=True))
        return block("switch (%s) {" % d[0], "switch (%s) {" % d[1], segs)

    def throw_stmt(self, ctx):
        if not ctx.can_throw or not self.exceptions:
            return None
        name = self.pick(self.exceptions)[0]
        c = self.bool_expr(ctx, 1)
        m = self.string_expr(ctx, 2)
        return stmt("if (%s) throw new %s(%s);" % (c[0], name, m[0]),
                    "if (%s) throw new %s(%s);" % (c[1], name, m[1]))

    def try_stmt(self, ctx, depth):
        if not self.exceptions:
            return None
        excs = [e for e in self.exceptions if self.chance(0.5)]
        excs.sort(key=lambda e: -e[2])
        catch_all = not ctx.can_throw or not excs or self.chance(0.5)
        saved = ctx.can_throw
        if catch_all:
            ctx.can_throw = True
        ctx.push()
        throw = self.throw_stmt(ctx)
        body = self.stmts(ctx, depth + 1, self.r.randint(1, 3))
        if throw is not None:
            body.insert(self.r.randint(0, len(body)), throw)
        ctx.pop()
        ctx.can_throw = saved
        x = self.fresh("x")
        segs_k = [("try {", body)]
        js_branches = []
        for name, _base, _d in excs:
            e = self.fresh("e")
            ctx.push()
            cbody = [self.print_stmt(ctx, ('"caught %s " + %s.getMessage()' % (name, e),
                                           '"caught %s " + %s.getMessage()' % (name, e)))]
            cbody += self.stmts(ctx, depth + 1, self.r.randint(0, 1))
            ctx.pop()
            segs_k.append(("} catch (%s %s) {" % (name, e), cbody))
            js_branches.append(("%s instanceof %s" % (x, name), "const %s = %s;" % (e, x), cbody))
        if catch_all:
            ctx.push()
            cbody = [self.print_stmt(ctx, ('"caught any"', '"caught any"'))]
            cbody += self.stmts(ctx, depth + 1, self.r.randint(0, 1))
            ctx.pop()
            segs_k.append(("} catch (...) {", cbody))
        fin = None
        if self.chance(0.4):
            ctx.push()
            fin = self.stmts(ctx, depth + 1, self.r.randint(1, 2))
            ctx.pop()
        # The twin catches everything and tests the classes in the clauses' order.
        segments = [(segs_k[0][0], "try {", segs_k[0][1])]
        n = len(js_branches)
        for idx, (kh, cbody) in enumerate(segs_k[1:]):
            if idx < n:
                cond, bind, _ = js_branches[idx]
                if idx == 0:
                    jh = "} catch (%s) { if (%s) { %s" % (x, cond, bind)
                else:
                    jh = "} else if (%s) { %s" % (cond, bind)
            else:
                jh = ("} catch (%s) { {" % x) if n == 0 else "} else {"
            segments.append((kh, jh, cbody))
        if not catch_all:
            segments.append((None, "} else { throw %s;" % x, []))
        tail_j = "} }"
        if fin is not None:
            segments.append(("} finally {", tail_j + " finally {", fin))
            tail_j = "}"
        return Item(segments=segments, tail=("}", tail_j))

    # ---- generics, function values, callbacks, dictionaries -------------------------------
    def generic_types(self):
        """The instantiations of the program's generic classes a variable may have."""
        if not self.generics_ready:
            return []
        args = ["int", "string", "bool"] + [c.name for c in self.classes[:3]]
        out = ["Box<%s>" % self.pick(args), "Box<int>", "Pair<%s, %s>" % (self.pick(args),
                                                                       self.pick(args))]
        if self.chance(0.3):
            out.append("Box<Box<int>>")
        return out

    @staticmethod
    def generic_parts(ty):
        """("Box", [args]) for a generic instantiation, else None."""
        if "<" not in ty or not ty.endswith(">") or ty.startswith("Dictionary"):
            return None
        name, rest = ty.split("<", 1)
        rest = rest[:-1]
        args, depth, cur = [], 0, ""
        for ch in rest:
            if ch == "<":
                depth += 1
            elif ch == ">":
                depth -= 1
            if ch == "," and depth == 0:
                args.append(cur.strip())
                cur = ""
            else:
                cur += ch
        args.append(cur.strip())
        return name, args

    def generic_expr(self, ctx, ty, depth):
        vs = self.vars_of(ctx, ty)
        if vs and (depth >= 2 or self.chance(0.6)):
            v = self.pick(vs)
            return (v.kelv(self), v.js())
        name, args = self.generic_parts(ty)
        vals = [self.expr(ctx, a, depth + 1) for a in args]
        return ("new %s(%s)" % (ty, ", ".join(v[0] for v in vals)),
                "new %s(%s)" % (name, ", ".join(v[1] for v in vals)))

    def generic_read(self, ctx, ty, depth):
        """A value of type ty read out of a generic object: get(), .value, .first, .second."""
        cands = []
        for v in ctx.vars():
            parts = self.generic_parts(v.ty)
            if parts is None or parts[0] not in ("Box", "Pair"):
                continue
            name, args = parts
            if name == "Box" and args[0] == ty:
                cands.append(("%s.get()" % v.kelv(self), "%s.get()" % v.js()))
                cands.append(("%s.value" % v.kelv(self), "%s.value" % v.js()))
            if name == "Box" and args[0] == "Box<%s>" % ty:
                cands.append(("%s.get().value" % v.kelv(self), "%s.get().value" % v.js()))
            if name == "Pair" and args[0] == ty:
                cands.append(("%s.first" % v.kelv(self), "%s.first" % v.js()))
            if name == "Pair" and args[1] == ty:
                cands.append(("%s.second" % v.kelv(self), "%s.second" % v.js()))
        if self.generics_ready and ty in ("int", "string", "bool") and self.chance(0.3):
            c = self.bool_expr(ctx, depth + 1)
            a = self.expr(ctx, ty, depth + 1)
            b = self.expr(ctx, ty, depth + 1)
            return ("choose<%s>(%s, %s, %s)" % (ty, c[0], a[0], b[0]),
                    "choose(%s, %s, %s)" % (c[1], a[1], b[1]))
        if not cands:
            return None
        return self.pick(cands)

    def feature_value(self, ctx, ty, depth):
        """A value of type int, bool or string from the features that make one."""
        choices = []
        if self.has("generics"):
            choices.append(lambda: self.generic_read(ctx, ty, depth))
        if ty == "int" and self.has("funcvals"):
            choices.append(lambda: self.funcval_expr(ctx, depth))
        if ty == "int" and self.has("dict"):
            choices.append(lambda: self.dict_int_expr(ctx, depth))
        if ty == "bool" and self.has("dict"):
            vs = [v for v in ctx.vars() if v.ty == "dict"]
            if vs:
                v = self.pick(vs)
                key = self.dict_key(ctx)
                choices.append(lambda: ("%s.contains(%s)" % (v.kelv(self), key[0]),
                                        "%s.has(%s)" % (v.js(), key[1])))
        if ty in ("int", "string"):
            choices.append(lambda: self.downcast_read(ctx, ty, depth))
            if self.has("nullable"):
                choices.append(lambda: self.nullable_call(ctx, ty, depth))
        if ty in ("int", "bool") and self.descriptors_ready and self.classes:
            objs = [v for v in ctx.vars() if v.ty in self.class_by_name]
            if objs:
                choices.append(lambda: self.descriptor_test(ctx, ty, objs))
        if ty in ("int", "string") and self.has("logical_any") and depth < 3:
            def logical():
                a = self.expr(ctx, ty, depth + 1)
                b = self.expr(ctx, ty, depth + 1)
                op = self.pick(["||", "&&"])
                return ("(%s %s %s)" % (a[0], op, b[0]), "(%s %s %s)" % (a[1], op, b[1]))
            choices.append(logical)
        if not choices:
            return None
        return self.pick(choices)()

    def descriptor_test(self, ctx, ty, objs):
        c = self.pick(self.classes).name
        picked = [self.pick(objs) for _ in range(self.r.randint(1, 3))]
        ks = ", ".join("(Object) %s" % v.kelv(self) for v in picked)
        js = ", ".join(v.js() for v in picked)
        if ty == "int" and self.chance(0.5):
            return ("new Probe<%s>().countOf(%s)" % (c, ks),
                    "[%s].filter(x => x instanceof %s).length" % (js, c))
        v = picked[0]
        form = self.pick(["isA<%s>(%s)", "new Probe<%s>().test(%s)", "new Probe<%s>().nested(%s)",
                          "new Probe<%s>().viaCast(%s)", "new Probe<%s>().viaNew(%s)"])
        if self.chance(0.25):
            test = ("new Probe<%s>().viaCallback([%s])" % (c, ks),
                    "[%s].some(x => x instanceof %s)" % (js, c))
        else:
            test = (form % (c, "(Object) " + v.kelv(self)), "(%s instanceof %s)" % (v.js(), c))
        if ty == "int":
            # A test read as a count, so that int-typed places reach every form too.
            return ("(%s ? 1 : 0)" % test[0], "(%s ? 1 : 0)" % test[1])
        return test

    def generic_stmt(self, ctx):
        cands = []
        for v in ctx.vars():
            parts = self.generic_parts(v.ty)
            if parts is not None and parts[0] == "Box":
                cands.append((v, parts[1][0]))
        if not cands:
            return None
        v, arg = self.pick(cands)
        e = self.expr(ctx, arg, 1)
        if self.chance(0.5):
            return stmt("%s.set(%s);" % (v.kelv(self), e[0]), "%s.set(%s);" % (v.js(), e[1]))
        return stmt("%s.value = %s;" % (v.kelv(self), e[0]), "%s.value = %s;" % (v.js(), e[1]))

    def lambda_text(self, ctx, ret, params, depth, escaping=False):
        """A function literal: (kelvar, twin). Its body returns one expression."""
        saved_throw = ctx.can_throw
        saved_escape = (ctx.escaping, ctx.escape_level)
        if escaping:
            ctx.can_throw = False
        if escaping and not ctx.escaping:
            ctx.escaping, ctx.escape_level = True, 0
        ctx.push()
        for n, t in params:
            pv = Var(n, t, mutable=False)
            ctx.add(pv)
            pv.loop_level = 0
        if ret == "cmp":
            a, b = params[0][0], params[1][0]
            if self.chance(0.5):
                a, b = b, a
            k = ("Comparison(%s) { return %s < %s ? Comparison.LESS_THAN : (%s > %s ? "
                 "Comparison.GREATER_THAN : Comparison.EQUAL); }" %
                 (", ".join("%s %s" % (ktype(t), n) for n, t in params), a, b, a, b))
            j = "(%s) => (%s < %s ? -1 : (%s > %s ? 1 : 0))" % (
                ", ".join(n for n, _ in params), a, b, a, b)
            ctx.pop()
            ctx.can_throw = saved_throw
            ctx.escaping, ctx.escape_level = saved_escape
            return (k, j)
        e = self.stored(ctx, ret, depth + 1)
        ctx.pop()
        ctx.can_throw = saved_throw
        ctx.escaping, ctx.escape_level = saved_escape
        k = "%s(%s) { return %s; }" % (ktype(ret), ", ".join("%s %s" % (ktype(t), n)
                                                            for n, t in params), e[0])
        j = "((%s) => %s)" % (", ".join(n for n, _ in params), e[1])
        return (k, j)

    def callback_array(self, ctx, ty, depth, reading):
        """An array made by map or filter (which may leave it empty: only where it is read)
        with a function literal."""
        src_ty = self.pick(["int[]", "string[]"])
        src = self.array_expr(ctx, src_ty, depth + 1, reading=reading)
        x = self.fresh("c")
        if reading and self.chance(0.5) and src_ty == ty:
            f = self.lambda_text(ctx, "bool", [(x, elem(src_ty))], depth)
            return ("%s.filter(%s)" % (self.postfix(src[0]), f[0]),
                    "%s.filter(%s)" % (self.postfix(src[1]), f[1]))
        f = self.lambda_text(ctx, elem(ty), [(x, elem(src_ty))], depth)
        return ("%s.map(%s)" % (self.postfix(src[0]), f[0]),
                "%s.map(%s)" % (self.postfix(src[1]), f[1]))

    def sort_stmt(self, ctx):
        vs = [v for v in ctx.vars() if v.ty in ("int[]", "string[]")]
        if not vs or ctx.in_foreach:
            return None
        v = self.pick(vs)
        t = elem(v.ty)
        f = self.lambda_text(ctx, "cmp", [(self.fresh("c"), t), (self.fresh("c"), t)], 1)
        return stmt("%s.sort(%s);" % (v.kelv(self), f[0]), "%s.sort(%s);" % (v.js(), f[1]))

    def funcval_expr(self, ctx, depth):
        """An int from calling a function value int(int q)."""
        vs = [v for v in ctx.vars() if v.ty == "fn"]
        if not vs:
            return None
        v = self.pick(vs)
        a = self.int_expr(ctx, "int", depth + 1)
        return ("%s(%s)" % (v.kelv(self), a[0]), "%s(%s)" % (v.js(), a[1]))

    def funcval_value(self, ctx, depth):
        fs = [f for f in self.functions if f.ret == "int" and len(f.params) == 1 and
              f.params[0][1] == "int" and f.variadic is None and f.level < ctx.level and
              not f.throws and not self.overloaded(f) and not getattr(f, "overload_planned", False)]
        if fs and self.chance(0.4):
            f = self.pick(fs)
            f.referenced = True     # a function passed by reference gets no overload later
            return (f.name, f.js_name)
        return self.lambda_text(ctx, "int", [(self.fresh("q"), "int")], depth, escaping=True)

    def overloaded(self, f):
        return sum(1 for g in self.functions if g.name == f.name) > 1

    def dict_key(self, ctx):
        if self.chance(0.7):
            k = '"k%d"' % self.r.randint(0, 4)
            return (k, k)
        i = self.int_expr(ctx, "int", 2)
        return ('("k" + (%s & 3).toString())' % i[0], '("k" + $str(%s & 3))' % i[1])

    def dict_int_expr(self, ctx, depth):
        vs = [v for v in ctx.vars() if v.ty == "dict"]
        if not vs:
            return None
        v = self.pick(vs)
        key = self.dict_key(ctx)
        if self.chance(0.2):
            return ("%s.length" % v.kelv(self), "%s.size" % v.js())
        d = self.int_expr(ctx, "int", depth + 1)
        return ("(%s[%s] ?? %s)" % (v.kelv(self), key[0], d[0]),
                "(%s.get(%s) ?? %s)" % (v.js(), key[1], d[1]))

    def dict_stmt(self, ctx, depth):
        vs = [v for v in ctx.vars() if v.ty == "dict"]
        if not vs:
            return None
        v = self.pick(vs)
        roll = self.r.random()
        if roll < 0.5 and not ctx.in_foreach:
            key = self.dict_key(ctx)
            e = self.stored(ctx, "int", 1)
            return stmt("%s[%s] = %s;" % (v.kelv(self), key[0], e[0]),
                        "%s.set(%s, %s);" % (v.js(), key[1], e[1]))
        if ctx.loop_depth >= 2:
            return None
        x = self.fresh("e")
        ctx.push()
        ctx.loop_depth += 1
        ctx.in_foreach += 1
        if roll < 0.75:
            ctx.add(Var(x, "int", mutable=False))
            head = ("foreach (int %s in %s) {" % (x, v.kelv(self)),
                    "for (const %s of %s.values()) {" % (x, v.js()))
        else:
            ctx.add(Var(x, "string", mutable=False))
            head = ("for (string %s in %s) {" % (x, v.kelv(self)),
                    "for (const %s of %s.keys()) {" % (x, v.js()))
        body = self.stmts(ctx, depth + 1, self.r.randint(1, 2))
        ctx.in_foreach -= 1
        ctx.loop_depth -= 1
        ctx.pop()
        return block(head[0], head[1], body)

    def evalorder_stmt(self, ctx):
        vs = [v for v in ctx.vars() if v.ty == "int" and v.mutable and not v.field]
        if not vs:
            return None
        v = self.pick(vs)
        z = self.fresh("v")
        ctx.add(Var(z, "int"))
        n = v.name
        if self.chance(0.5):
            return stmt("int %s = %s + %s++;" % (z, n, n),
                        "let %s = (%s + %s) | 0; %s = (%s + 1) | 0;" % (z, n, n, n, n))
        return stmt("int %s = %s++ + %s;" % (z, n, n),
                    "let %s = %s; %s = (%s + 1) | 0; %s = (%s + %s) | 0;" % (z, n, n, n, z, z, n))

    # ---- statements ------------------------------------------------------------------
    def print_stmt(self, ctx, text):
        return stmt("Console.log(%s);" % text[0], "console.log(%s);" % text[1])

    def show(self, ty, k, j):
        """A string expression showing a value of type ty."""
        if ty == "string":
            return (k, j)
        if ty == "char":
            return ("((int) %s).toString()" % k, "$str(%s)" % j)
        if ty == "double":
            return ("%s.toString()" % k, "$dbl(%s)" % j)
        if ty in INT_RANGE or ty == "bool":
            return ("%s.toString()" % k, "$str(%s)" % j)
        if is_array(ty):
            return ('%s.join(",")' % k, '%s.join(",")' % j)
        if ty in self.enums:
            return ("((int) %s).toString()" % k, "$str(%s)" % j)
        if ty == "int?":
            return ("(%s ?? (-1)).toString()" % k, "$str(%s ?? (-1))" % j)
        if ty == "string?":
            return ('(%s ?? "null")' % k, '(%s ?? "null")' % j)
        if ty == "dict":
            return ("%s.length.toString()" % k, "$str(%s.size)" % j)
        return None

    def print_var(self, ctx, v):
        if v.ty == "nested":
            return None
        shown = self.show(v.ty, v.kelv(self), v.js())
        if shown is None:
            cls = self.class_by_name.get(v.ty)
            if cls is None:
                return None
            flds = cls.all_fields()
            if not flds:
                return None
            fld = self.pick(flds)
            shown = self.show(fld.ty, "%s.%s" % (v.kelv(self), fld.name),
                              "%s.%s" % (v.js(), fld.name))
            if shown is None:
                return None
        label = v.name + "="
        return self.print_stmt(ctx, ('"%s" + %s' % (label, shown[0]), '"%s" + %s' % (label, shown[1])))

    def decl_stmt(self, ctx, depth):
        ty = self.any_type()
        name = self.fresh("v")
        k, j = self.stored(ctx, ty, 1)
        var = Var(name, ty)
        ctx.add(var)
        return stmt("%s %s = %s;" % (ktype(ty), name, k), "let %s = %s;" % (name, j))

    def assign_stmt(self, ctx, depth):
        vs = [v for v in ctx.vars() if v.mutable]
        if not vs:
            return None
        v = self.pick(vs)
        if v.ty == "int" and self.chance(0.4):
            op = self.pick(["+=", "-=", "*=", "&=", "|=", "^=", "++", "--"])
            if op in ("++", "--"):
                k = "%s%s;" % (v.kelv(self), op)
                j = "%s = ((%s %s 1) | 0);" % (v.js(), v.js(), op[0])
                return stmt(k, j)
            e = self.int_expr(ctx, "int", 1)
            if op == "*=":
                e = self.masked(e, 255)
                j = "%s = ((%s * %s) | 0);" % (v.js(), v.js(), e[1])
            elif op in ("&=", "|=", "^="):
                j = "%s = (%s %s %s);" % (v.js(), v.js(), op[0], e[1])
            else:
                j = "%s = ((%s %s %s) | 0);" % (v.js(), v.js(), op[0], e[1])
            return stmt("%s %s %s;" % (v.kelv(self), op, e[0]), j)
        if v.ty in INT_RANGE and v.ty != "int" and self.chance(0.3):
            op = self.pick(["++", "--"])
            return stmt("%s%s;" % (v.kelv(self), op),
                        "%s = %s;" % (v.js(), js_wrap(v.ty, "%s %s 1" % (v.js(), op[0]))))
        if v.ty == "string" and self.chance(0.3) and ctx.level >= 4 and ctx.loop_depth == 0:
            e = self.string_expr(ctx, 1)
            return stmt("%s += %s;" % (v.kelv(self), e[0]), "%s += %s;" % (v.js(), e[1]))
        e = self.stored(ctx, v.ty, 1)
        return stmt("%s = %s;" % (v.kelv(self), e[0]), "%s = %s;" % (v.js(), e[1]))

    def field_assign_stmt(self, ctx):
        cands = []
        for v in ctx.vars():
            cls = self.class_by_name.get(v.ty)
            if cls is None:
                continue
            for fld in cls.all_fields():
                if fld.mutable:
                    cands.append((v, fld))
        if not cands:
            return None
        v, fld = self.pick(cands)
        e = self.stored(ctx, fld.ty, 1)
        return stmt("%s.%s = %s;" % (v.kelv(self), fld.name, e[0]),
                    "%s.%s = %s;" % (v.js(), fld.name, e[1]))

    def push_stmt(self, ctx):
        if ctx.in_foreach:
            return None
        vs = [v for v in ctx.vars() if is_array(v.ty)]
        if not vs:
            return None
        v = self.pick(vs)
        e = self.expr(ctx, elem(v.ty), 1)
        return stmt("%s.push(%s);" % (v.kelv(self), e[0]), "%s.push(%s);" % (v.js(), e[1]))

    def elem_assign_stmt(self, ctx):
        vs = [v for v in ctx.vars() if is_array(v.ty) and v.nonempty]
        if not vs:
            return None
        v = self.pick(vs)
        e = self.expr(ctx, elem(v.ty), 1)
        i = self.int_expr(ctx, "int", 2)
        # The index is reduced into the array's range: arrays are never empty.
        k = "%s[(%s & 2147483647) %% %s.length] = %s;" % (v.kelv(self), i[0], v.kelv(self), e[0])
        j = "%s[(%s & 2147483647) %% %s.length] = %s;" % (v.js(), i[1], v.js(), e[1])
        return stmt(k, j)

    def call_stmt(self, ctx):
        ty = self.pick(["int", "string", "bool"])
        c = self.try_call(ctx, ty, 1)
        if c is None:
            return None
        return stmt(c[0] + ";", c[1] + ";")

    def if_stmt(self, ctx, depth):
        c = self.bool_expr(ctx, 1)
        ctx.push()
        then = self.stmts(ctx, depth + 1, self.r.randint(1, 3))
        ctx.pop()
        if self.chance(0.5):
            ctx.push()
            other = self.stmts(ctx, depth + 1, self.r.randint(1, 3))
            ctx.pop()
            return Item(segments=[("if (%s) {" % c[0], "if (%s) {" % c[1], then),
                                  ("} else {", "} else {", other)], tail=("}", "}"))
        return block("if (%s) {" % c[0], "if (%s) {" % c[1], then)

    def for_stmt(self, ctx, depth):
        i = self.fresh("i")
        n = self.r.randint(0, 4)
        ctx.push()
        ctx.add(Var(i, "int", mutable=False))
        ctx.loop_depth += 1
        # The exit test reads only what is declared before the body.
        c = self.bool_expr(ctx, 2)
        body = self.stmts(ctx, depth + 1, self.r.randint(1, 3))
        if self.chance(0.2):
            word = self.pick(["break", "continue"])
            body.insert(self.r.randint(0, len(body)),
                        stmt("if (%s) %s;" % (c[0], word), "if (%s) %s;" % (c[1], word)))
        ctx.loop_depth -= 1
        ctx.pop()
        return block("for (int %s = 0; %s < %d; %s++) {" % (i, i, n, i),
                     "for (let %s = 0; %s < %d; %s++) {" % (i, i, n, i), body)

    def counted_body(self, ctx, depth, w):
        """The body of a loop bounded by its counter w, which it steps last."""
        ctx.push()
        ctx.loop_depth += 1
        body = self.stmts(ctx, depth + 1, self.r.randint(1, 2))
        body.append(stmt("%s++;" % w, "%s++;" % w, keep=True))
        ctx.loop_depth -= 1
        ctx.pop()
        return body

    def while_stmt(self, ctx, depth):
        w = self.fresh("w")
        n = self.r.randint(0, 4)
        body = self.counted_body(ctx, depth, w)
        return Item(head=("int %s = 0;" % w, "let %s = 0;" % w),
                    segments=[("while (%s < %d) {" % (w, n), "while (%s < %d) {" % (w, n), body)],
                    tail=("}", "}"))

    def do_stmt(self, ctx, depth):
        w = self.fresh("w")
        n = self.r.randint(1, 3)
        body = self.counted_body(ctx, depth, w)
        return Item(head=("int %s = 0;" % w, "let %s = 0;" % w),
                    segments=[("do {", "do {", body)],
                    tail=("} while (%s < %d);" % (w, n), "} while (%s < %d);" % (w, n)))

    def labelled_stmt(self, ctx, depth):
        """Two nested loops, the inner one leaving or continuing the outer one by its label."""
        if ctx.loop_depth > 0:
            return None
        label = self.fresh("L")
        i, j = self.fresh("i"), self.fresh("j")
        n, m = self.r.randint(1, 3), self.r.randint(1, 3)
        ctx.push()
        ctx.loop_depth += 2
        ctx.add(Var(i, "int", mutable=False))
        ctx.add(Var(j, "int", mutable=False))
        c = self.bool_expr(ctx, 2)
        word = self.pick(["break", "continue"])
        body = self.stmts(ctx, depth + 2, self.r.randint(1, 2))
        body.insert(self.r.randint(0, len(body)),
                    stmt("if (%s) %s %s;" % (c[0], word, label),
                         "if (%s) %s %s;" % (c[1], word, label)))
        ctx.loop_depth -= 2
        ctx.pop()
        inner = block("for (int %s = 0; %s < %d; %s++) {" % (j, j, m, j),
                      "for (let %s = 0; %s < %d; %s++) {" % (j, j, m, j), body, keep=True)
        return block("%s: for (int %s = 0; %s < %d; %s++) {" % (label, i, i, n, i),
                     "%s: for (let %s = 0; %s < %d; %s++) {" % (label, i, i, n, i), [inner])

    def nested_function_stmt(self, ctx, depth):
        """A function declared in a body. It reads the variables around it but writes none
        (a call that writes a variable read earlier in the same expression is duk_order's),
        and it sees no `this`."""
        if depth >= 3 or ctx.escaping:
            return None
        ret = self.pick(["int", "string", "bool"])
        params = [(self.fresh("a"), self.pick(["int", "string"])) for _ in range(self.r.randint(0, 2))]
        f = Callable(self.fresh("g"), params, ret, ctx.level)
        inner = self.ctx(ctx.level, ret=ret)
        inner.can_throw = False
        for v in ctx.vars():
            if v.field or v in ctx.globals or v.ty == "nested":
                continue
            ro = Var(v.name, v.ty, mutable=False)
            ro.nonempty = v.nonempty
            inner.add(ro)
        inner.push()
        for n, t in params:
            inner.add(Var(n, t))
        body = self.stmts(inner, depth + 1, self.r.randint(0, 2))
        ret_e = self.stored(inner, ret, 1)
        body = self.param_entry(params) + body
        body.append(stmt("return %s;" % ret_e[0], "return %s;" % ret_e[1], keep=True))
        pk, pj = self.params_text(params)
        holder = Var(f.name, "nested", mutable=False)
        holder.callable = f
        ctx.add(holder)
        return block("%s %s(%s) {" % (ktype(ret), f.name, pk), "function %s(%s) {" % (f.name, pj),
                     body)

    def compound_stmt(self, ctx):
        """A compound assignment to a narrow variable, an array element, a field or a
        property of an object, or a static field."""
        cands = []
        for v in ctx.vars():
            if not v.mutable:
                continue
            if v.ty in INT_RANGE:
                cands.append((v.kelv(self), v.js(), v.ty))
            elif v.ty == "int[]" and v.nonempty:
                idx = self.r.randint(0, 3)
                cands.append(("%s[%d %% %s.length]" % (v.kelv(self), idx, v.kelv(self)),
                              "%s[%d %% %s.length]" % (v.js(), idx, v.js()), "int"))
            elif v.ty in self.class_by_name:
                for fld in self.class_by_name[v.ty].all_fields():
                    if fld.mutable and fld.ty in INT_RANGE:
                        cands.append(("%s.%s" % (v.kelv(self), fld.name),
                                      "%s.%s" % (v.js(), fld.name), fld.ty))
        if not cands:
            return None
        k, j, ty = self.pick(cands)
        op = self.pick(["+=", "-=", "&=", "|=", "^=", "++", "--"])
        if op in ("++", "--"):
            return stmt("%s%s;" % (k, op), "%s = %s;" % (j, js_wrap(ty, "%s %s 1" % (j, op[0]))))
        e = self.int_leaf(ctx, ty) if ty != "int" else self.int_expr(ctx, "int", 2)
        if op in ("&=", "|=", "^=") and ty != "int":
            op = self.pick(["+=", "-="])
        raw = "%s %s %s" % (j, op[0], e[1])
        return stmt("%s %s %s;" % (k, op, e[0]), "%s = %s;" % (j, js_wrap(ty, raw)))

    def foreach_stmt(self, ctx, depth):
        ty = self.pick(["int[]", "string[]"])
        if self.has("foreach_literal") or not self.vars_of(ctx, ty):
            if not self.has("foreach_literal"):
                return None
            arr = self.array_expr(ctx, ty, 1)
        else:
            v = self.pick(self.vars_of(ctx, ty))
            arr = (v.kelv(self), v.js())
        x = self.fresh("e")
        ctx.push()
        ctx.add(Var(x, elem(ty), mutable=False))
        ctx.loop_depth += 1
        ctx.in_foreach += 1
        body = self.stmts(ctx, depth + 1, self.r.randint(1, 2))
        ctx.in_foreach -= 1
        ctx.loop_depth -= 1
        ctx.pop()
        return block("foreach (%s %s in %s) {" % (ktype(elem(ty)), x, arr[0]),
                     "for (const %s of %s) {" % (x, arr[1]), body)

    def stmt(self, ctx, depth):
        for _attempt in range(6):
            roll = self.r.random()
            if depth >= 3:
                roll = roll * 0.6
            if roll < 0.2:
                return self.decl_stmt(ctx, depth)
            if roll < 0.35:
                s = self.assign_stmt(ctx, depth)
            elif roll < 0.42:
                s = self.field_assign_stmt(ctx)
            elif roll < 0.47:
                s = self.push_stmt(ctx)
            elif roll < 0.52:
                s = self.elem_assign_stmt(ctx)
            elif roll < 0.6:
                vs = list(ctx.vars())
                s = self.print_var(ctx, self.pick(vs)) if vs else None
            elif roll < 0.66:
                s = self.call_stmt(ctx)
            elif roll < 0.78:
                s = self.if_stmt(ctx, depth)
            elif roll < 0.88 and ctx.loop_depth < 2:
                s = self.for_stmt(ctx, depth)
            elif roll < 0.93 and ctx.loop_depth < 2:
                s = self.while_stmt(ctx, depth)
            elif roll < 0.955 and ctx.loop_depth < 2:
                s = self.foreach_stmt(ctx, depth)
            elif roll < 0.965:
                s = self.compound_stmt(ctx)
            elif roll < 0.97 and ctx.loop_depth < 2:
                s = self.do_stmt(ctx, depth)
            elif roll < 0.975:
                s = self.labelled_stmt(ctx, depth)
            elif roll < 0.985 and ctx.level < 4:
                s = self.nested_function_stmt(ctx, depth)
            else:
                s = self.feature_stmt(ctx, depth)
            if s is not None:
                return s
        return self.decl_stmt(ctx, depth)

    def feature_stmt(self, ctx, depth):
        choices = []
        if self.has("enums") and depth < 3:
            choices.append(self.switch_stmt)
        if self.has("exceptions") and depth < 3:
            choices += [self.try_stmt, lambda c, d: self.throw_stmt(c)]
        if self.has("nullable"):
            choices.append(lambda c, d: self.null_assign_stmt(c))
        if self.has("callbacks"):
            choices.append(lambda c, d: self.sort_stmt(c))
        if self.has("dict"):
            choices.append(self.dict_stmt)
        if self.has("generics"):
            choices.append(lambda c, d: self.generic_stmt(c))
        if self.has("evalorder"):
            choices.append(lambda c, d: self.evalorder_stmt(c))
        if not choices:
            return None
        return self.pick(choices)(ctx, depth)

    def null_assign_stmt(self, ctx):
        vs = [v for v in ctx.vars() if v.ty.endswith("?") and v.mutable]
        if not vs:
            return None
        v = self.pick(vs)
        if self.has("qassign") and self.chance(0.4):
            e = self.expr(ctx, v.ty[:-1], 1)
            return stmt("%s ?= %s;" % (v.kelv(self), e[0]), "%s ??= %s;" % (v.js(), e[1]))
        return stmt("%s = null;" % v.kelv(self), "%s = null;" % v.js())

    def stmts(self, ctx, depth, count):
        return [self.stmt(ctx, depth) for _ in range(count)]

    # ---- declarations ----------------------------------------------------------------
    # A main file's declarations see only what is declared above them, so the program is
    # made in order: each class or function is planned and written before the next, and its
    # bodies use only what exists by then (and its own class).
    def plan_class(self):
        bases = self.classes
        if not self.has("multi_impl_inherited"):
            bases = [c for c in bases if not multi_implements(c)]
        base = self.pick(bases) if bases and self.chance(0.6) else None
        cls = ClassInfo(self.fresh("C"), base)
        if base is not None:
            base.subclasses.append(cls)
        for _ in range(self.r.randint(0, 3)):
            ty = self.pick(self.value_types() + ["int[]"])
            cls.fields.append(Var(self.fresh("fd"), ty, field=True))
        nparams = self.r.randint(0, 2)
        cls.ctor_params = [(self.fresh("p"), self.pick(self.value_types()))
                           for _ in range(nparams)]
        if self.has("overloads") and self.chance(0.4):
            n = self.pick([k for k in range(3) if k != nparams])
            cls.ctor_alts = [[(self.fresh("q"), self.pick(self.value_types())) for _ in range(n)]]
        for _ in range(self.r.randint(1, 3)):
            ret = self.pick(["int", "int", "string", "bool"] +
                            (["byte", "short", "uint"] if self.has("narrow") else []))
            params = [(self.fresh("a"), self.pick(self.value_types()))
                      for _ in range(self.r.randint(0, 2))]
            level = self.r.randint(1, 3)
            m = Callable(self.fresh("m"), params, ret, level, owner=cls, virtual=self.chance(0.6))
            m.throws = self.has("exceptions") and self.chance(0.3)
            olds = [o for o in cls.methods if not o.virtual and not getattr(o, "implements", 0)]
            if self.has("overloads") and olds and self.chance(0.4):
                o = self.pick(olds)
                arities = {len(h.params) for h in cls.methods if h.name == o.name}
                free = [n for n in range(3) if n not in arities]
                if free:
                    m.js_name = m.name
                    m.name = o.name
                    m.virtual = False
                    m.params = [(self.fresh("a"), self.pick(self.value_types()))
                                for _ in range(self.pick(free))]
            cls.methods.append(m)
        if self.interfaces and self.chance(0.5):
            taken = base.all_interfaces() if base else []
            free = [i for i in self.interfaces if i not in taken]
            if not self.has("multi_impl_inherited"):
                # An instantiation of a generic interface whose other instantiation a base
                # implements: a finding of its own, left to its own feature.
                generic_taken = {t.kname.split("<")[0] for t in taken if "<" in t.kname}
                free = [i for i in free if i.kname.split("<")[0] not in generic_taken]
            self.r.shuffle(free)
            chosen = []
            for i in free[:self.r.randint(1, 2)]:
                # Two instantiations of one generic interface give overloads of one name,
                # which their parameter types tell apart.
                if any(c.kname.split("<")[0] == i.kname.split("<")[0] for c in chosen) and \
                        not self.chance(0.5):
                    continue
                chosen.append(i)
            for i in chosen:
                cls.interfaces.append(i)
                for im in i.methods:
                    impl = Callable(im.name, im.params, im.ret, im.level, owner=cls,
                                    virtual=True, js_name=im.js_name)
                    impl.implements = True
                    cls.methods.append(impl)
        # Overrides: a subclass may override any virtual method it inherits.
        if base is not None:
            for m in base.visible_methods():
                if m.virtual and self.chance(0.5):
                    over = Callable(m.name, m.params, m.ret, m.level, owner=cls, virtual=True,
                                    js_name=m.js_name)
                    over.overrides = m
                    over.throws = m.throws
                    cls.methods.append(over)
        if self.has("properties") and self.chance(0.6):
            backing = Var(self.fresh("fd"), "int", field=True)
            cls.fields.append(backing)
            prop = Var(self.fresh("pr"), "int", field=True)
            prop.mutable = self.chance(0.7)
            prop.backing = backing
            prop.key = self.r.randint(0, 255)
            cls.props.append(prop)
        cls.statics = []
        cls.static_ctor = False
        if self.has("statics") and self.chance(0.6):
            for _ in range(self.r.randint(1, 2)):
                ty = self.pick(["int", "string"])
                sv = Var("%s.%s" % (cls.name, self.fresh("sf")), ty)
                sv.init = self.const_of(ty)
                cls.statics.append(sv)
            cls.static_ctor = self.chance(0.5)
            ret = self.pick(["int", "string"])
            params = [(self.fresh("a"), self.pick(["int", "string"]))
                      for _ in range(self.r.randint(0, 2))]
            sm = Callable(self.fresh("sm"), params, ret, self.r.randint(1, 3), owner=cls)
            sm.static = True
            cls.static_methods = [sm]
        else:
            cls.static_methods = []
        self.classes.append(cls)
        self.class_by_name[cls.name] = cls
        return cls

    def plan_function(self):
        ret = self.pick(["int", "int", "string", "bool"])
        params = [(self.fresh("a"), self.pick(self.value_types()))
                  for _ in range(self.r.randint(0, 3))]
        f = Callable(self.fresh("f"), params, ret, self.r.randint(0, 3))
        f.module = self.module
        f.throws = self.has("exceptions") and self.chance(0.3)
        if self.has("overloads") and self.chance(0.4):
            # Another function of an existing name, told apart by its number of parameters.
            olds = [g for g in self.functions if g.variadic is None and g.module == self.module
                    and not getattr(g, "referenced", False)]
            if olds:
                g = self.pick(olds)
                arities = {len(h.params) for h in self.functions if h.name == g.name}
                free = [n for n in range(4) if n not in arities]
                if free:
                    f.js_name = f.name
                    f.name = g.name
                    f.params = [(self.fresh("a"), self.pick(self.value_types()))
                                for _ in range(self.pick(free))]
                    # Overloaded from now on, though f joins the functions only after its body.
                    g.overload_planned = True
                    return f
        if self.has("variadic") and self.chance(0.3):
            f.variadic = self.pick(["int", "string"])
        return f

    def function_body(self, ctx, f):
        for pname, pty in f.params:
            ctx.add(Var(pname, pty))
        body = self.stmts(ctx, 1, self.r.randint(1, int(4 * self.size) + 1))
        ret = self.stored(ctx, f.ret, 1)
        sup = getattr(f, "overrides", None)
        if sup is not None and f.ret == "int" and self.chance(0.6):
            ret = self.int_expr(ctx, "int", 1)
            sk = "super.%s(%s)" % (f.name, ", ".join(p for p, _ in f.params))
            sj = "super.%s(%s)" % (f.js_name, ", ".join(p for p, _ in f.params))
            ret = ("(%s + %s)" % (sk, ret[0]), "((%s + %s) | 0)" % (sj, ret[1]))
        elif sup is not None and f.ret == "string" and self.chance(0.6):
            sk = "super.%s(%s)" % (f.name, ", ".join(p for p, _ in f.params))
            sj = "super.%s(%s)" % (f.js_name, ", ".join(p for p, _ in f.params))
            ret = ('(%s + "/" + %s)' % (sk, ret[0]), '(%s + "/" + %s)' % (sj, ret[1]))
        if sup is not None and f.ret == "int" and self.has("super_nested") and self.chance(0.5):
            g = self.fresh("g")
            args = ", ".join(p for p, _ in f.params)
            body.append(stmt("int(int q) %s = int(int q) { return super.%s(%s) ^ q; };" %
                             (g, f.name, args),
                             "let %s = (q) => (super.%s(%s) ^ q);" % (g, f.js_name, args)))
            n = self.r.randint(0, 9)
            ret = ("(%s(%d) ^ %s)" % (g, n, ret[0]), "(%s(%d) ^ (%s))" % (g, n, ret[1]))
        body.append(stmt("return %s;" % ret[0], "return %s;" % ret[1], keep=True))
        return body

    def params_text(self, params, variadic=None):
        k = ["%s %s" % (ktype(t), n) for n, t in params]
        j = [n for n, _ in params]
        if variadic is not None:
            k.append("...%s %s" % (ktype(variadic[1]), variadic[0]))
            j.append("..." + variadic[0])
        return ", ".join(k), ", ".join(j)

    def param_entry(self, params):
        """The twin brings each integer parameter into its type's range, as a call does."""
        out = []
        for n, t in params:
            if t in INT_RANGE or t == "double":
                out.append(stmt(None, "%s = %s;" % (n, js_wrap(t, n)), keep=True))
        return out

    def function_decl(self, f):
        ctx = self.ctx(f.level, ret=f.ret)
        ctx.can_throw = f.throws
        rest = None
        if f.variadic is not None:
            rest = (self.fresh("rest"), f.variadic)
            rv = Var(rest[0], f.variadic + "[]", mutable=False)
            rv.nonempty = False
            ctx.add(rv)
        pk, pj = self.params_text(f.params, rest)
        body = self.param_entry(f.params) + self.function_body(ctx, f)
        return block("%s %s(%s) {" % (ktype(f.ret), f.name, pk),
                     "function %s(%s) {" % (f.js_name, pj), body)

    def class_decl(self, cls):
        members = []
        js_ctor = []
        for fld in cls.fields:
            init = self.const_of(fld.ty)
            members.append(stmt("public %s %s = %s;" % (ktype(fld.ty), fld.name, init[0]), None,
                                keep=True))
            js_ctor.append(stmt(None, "this.%s = %s;" % (fld.name, init[1]), keep=True))
        # Constructor: the base's constructor first, then own fields from the parameters.
        ctx = self.ctx(0, cls=cls, in_ctor=True)
        for pname, pty in cls.ctor_params:
            ctx.add(Var(pname, pty))
        body = []
        super_k = super_j = None
        if cls.base is not None:
            # Where this class or its base has several constructors, what the arguments of
            # super(...) need computed first is lost (ctor_split): leaves only, unless tested.
            split_ok = not (cls.ctor_alts or cls.base.ctor_alts) or self.has("ctor_split")
            ak, aj = self.ctor_args(ctx, cls.base, 1 if split_ok else 3)
            super_k = "super(%s);" % ak
            super_j = "super(%s);" % aj
        for fld in cls.fields:
            if self.chance(0.7):
                e = self.stored(ctx, fld.ty, 2)
                body.append(stmt("this.%s = %s;" % (fld.name, e[0]),
                                 "this.%s = %s;" % (fld.name, e[1])))
        pk, pj = self.params_text(cls.ctor_params)
        # The twin converts the parameters before the base's constructor reads them.
        ctor_body = self.param_entry(cls.ctor_params)
        if super_k:
            ctor_body.append(stmt(super_k, super_j, keep=True))
        ctor_body += js_ctor + body
        if not cls.ctor_alts:
            members.append(block("%s(%s) {" % (cls.name, pk), "constructor(%s) {" % pj,
                                 ctor_body, keep=True))
        else:
            members += self.overloaded_ctors(cls, pk, pj, ctor_body)
        for m in cls.methods:
            ctx = self.ctx(m.level, cls=cls, ret=m.ret, method=m)
            ctx.can_throw = m.throws
            for fld in cls.all_fields():
                ctx.add(fld)
            mk, mj = self.params_text(m.params)
            mbody = self.param_entry(m.params) + self.function_body(ctx, m)
            if getattr(m, "overrides", None) is not None or getattr(m, "implements", False):
                mod = "override "
            elif m.virtual:
                mod = "virtual "
            else:
                mod = ""
            members.append(block("%s%s %s(%s) {" % (mod, ktype(m.ret), m.name, mk),
                                 "%s(%s) {" % (m.js_name, mj), mbody))
        for prop in cls.props:
            b = prop.backing.name
            members.append(block("property int %s() {" % prop.name, "get %s() {" % prop.name,
                                 [stmt("return %s ^ %d;" % (b, prop.key),
                                       "return this.%s ^ %d;" % (b, prop.key), keep=True)],
                                 keep=True))
            if prop.mutable:
                members.append(block("property void %s(int v) {" % prop.name,
                                     "set %s(v) {" % prop.name,
                                     [stmt("%s = v ^ %d;" % (b, prop.key),
                                           "this.%s = (v | 0) ^ %d;" % (b, prop.key), keep=True)],
                                     keep=True))
        for sv in cls.statics:
            short = sv.name.split(".")[1]
            members.append(stmt("public static %s %s = %s;" % (ktype(sv.ty), short, sv.init[0]),
                                "static %s = %s;" % (short, sv.init[1]), keep=True))
        if cls.static_ctor:
            body = []
            for sv in cls.statics:
                v = self.const_of(sv.ty)
                body.append(stmt("%s = %s;" % (sv.name, v[0]), "%s = %s;" % (sv.name, v[1]),
                                 keep=True))
            members.append(block("static %s() {" % cls.name, "static {", body, keep=True))
        for sm in cls.static_methods:
            ctx = self.ctx(sm.level, ret=sm.ret)
            mk, mj = self.params_text(sm.params)
            mbody = self.param_entry(sm.params) + self.function_body(ctx, sm)
            members.append(block("static %s %s(%s) {" % (ktype(sm.ret), sm.name, mk),
                                 "static %s(%s) {" % (sm.js_name, mj), mbody))
        self.static_vars.extend(cls.statics)
        self.static_methods.extend(cls.static_methods)
        bases = ([cls.base.name] if cls.base else []) + [i.kname for i in cls.interfaces]
        head_k = "class %s%s {" % (cls.name, " : " + ", ".join(bases) if bases else "")
        head_j = "class %s%s {" % (cls.name, " extends " + cls.base.name if cls.base else "")
        return block(head_k, head_j, members)

    def interface_decl(self, generic):
        name = self.fresh("I")
        methods = []
        for _ in range(self.r.randint(1, 2)):
            m = self.fresh("im")
            if generic:
                methods.append((m, [(self.fresh("a"), "T")], "T", self.r.randint(1, 3)))
            else:
                ret = self.pick(["int", "string", "bool"])
                params = [(self.fresh("a"), self.pick(["int", "string", "bool"]))
                          for _ in range(self.r.randint(0, 2))]
                methods.append((m, params, ret, self.r.randint(1, 3)))
        texts = []
        for m, params, ret, _level in methods:
            texts.append("%s %s(%s);" % (ktype(ret), m, ", ".join(
                "%s %s" % (ktype(t), n) for n, t in params)))
        args = ["int", "string"] if generic else [None]
        for arg in args:
            kname = "%s<%s>" % (name, arg) if generic else name
            cs = []
            for m, params, ret, level in methods:
                sub = (lambda t: arg if t == "T" else t)
                c = Callable(m, [(n, sub(t)) for n, t in params], sub(ret), level,
                             js_name=m + ("$" + arg if generic else ""))
                cs.append(c)
            info = IfaceInfo(kname, cs)
            self.interfaces.append(info)
            self.iface_by_name[kname] = info
        head = "interface %s%s {" % (name, "<T>" if generic else "")
        return block(head, None, [stmt(t, None, keep=True) for t in texts], "}", None, keep=True)

    def overloaded_ctors(self, cls, pk, pj, first_body):
        """Two constructors; the second calls the first through this(...). The twin has one
        constructor that the first argument, the constructor's number, sends down a branch;
        the second branch binds the first one's parameters and runs its body inline."""
        alt = cls.ctor_alts[0]
        ctx = self.ctx(0, cls=cls, in_ctor=True)
        for n, t in alt:
            ctx.add(Var(n, t))
        depth = 2 if self.has("ctor_split") else 3
        args = [self.stored(ctx, t, depth) for _n, t in cls.ctor_params]
        own = []
        for fld in cls.fields:
            if self.chance(0.5):
                e = self.stored(ctx, fld.ty, 2)
                own.append(stmt("this.%s = %s;" % (fld.name, e[0]),
                                "this.%s = %s;" % (fld.name, e[1])))
        ak = ", ".join(a[0] for a in args)
        first_k = block("%s(%s) {" % (cls.name, pk), None, first_body, keep=True)
        alt_k = [stmt("this(%s);" % ak, None, keep=True)] + own
        second_k = block("%s(%s) {" % (cls.name, self.params_text(alt)[0]), None, alt_k,
                         keep=True)
        # The twin: bind the first constructor's parameters to the arguments of this(...).
        names0 = [n for n, _ in cls.ctor_params]
        names1 = [n for n, _ in alt]
        inline = [stmt(None, "let %s = %s;" % (n, a[1]), keep=True)
                  for n, a in zip(names0, args)]
        inline.append(block(None, "{", first_body, None, "}", keep=True))
        twin_body = [
            block(None, "if ($v === 0) { let [%s] = $a;" % ", ".join(names0), first_body,
                  None, "}", keep=True),
            block(None, "if ($v === 1) { let [%s] = $a;" % ", ".join(names1),
                  self.param_entry(alt) + inline + own, None, "}", keep=True),
        ]
        twin = block(None, "constructor($v, ...$a) {", twin_body, None, "}", keep=True)
        first_k.only = second_k.only = KELV
        twin.only = JS
        return [first_k, second_k, twin]

    def enum_decl(self):
        name = self.fresh("En")
        members = []
        value = -1
        texts = []
        for _ in range(self.r.randint(1, 4)):
            m = self.fresh("K")
            if self.chance(0.3):
                value = value + self.r.randint(1, 6)
                texts.append("%s = %d" % (m, value))
            else:
                value += 1
                texts.append(m)
            members.append((m, value))
        self.enums[name] = members
        return stmt("enum %s : int { %s }" % (name, ", ".join(texts)), None, keep=True)

    def exception_decl(self):
        name = self.fresh("X")
        if self.exceptions and self.chance(0.6):
            base, _b, depth = self.pick(self.exceptions)
            depth += 1
        else:
            base, depth = None, 1
        self.exceptions.append((name, base, depth))
        return block("class %s : %s {" % (name, base or "Exception"),
                     "class %s extends %s {" % (name, base or "$Exception"),
                     [block("%s(string m) {" % name, "constructor(m) {",
                            [stmt("super(m);", "super(m);", keep=True)], keep=True)], keep=True)

    def const_of(self, ty):
        if ty in INT_RANGE:
            return self.int_literal(ty)
        if ty == "bool":
            return ("false", "false")
        if ty == "string":
            return self.string_literal()
        if ty == "double":
            return self.double_literal()
        if is_array(ty):
            lit = self.int_literal(elem(ty)) if elem(ty) in INT_RANGE else self.string_literal()
            return ("[%s]" % lit[0], "[%s]" % lit[1])
        if ty in self.enums:
            m, v = self.pick(self.enums[ty])
            return ("%s.%s" % (ty, m), str(v) if v >= 0 else "(%d)" % v)
        raise ValueError(ty)

    def declaration(self):
        """The next class or function, or None when its kind has none left to make."""
        if self.r.random() < 0.5:
            return self.class_decl(self.plan_class())
        f = self.plan_function()
        item = self.function_decl(f)
        self.functions.append(f)
        return item

    def module_files(self):
        """Declarations of one module spread over one or two files, made first: a module file
        sees no declaration of the main file."""
        name = self.fresh("M")
        self.module = name
        nfiles = self.r.randint(1, 2)
        bodies = [[] for _ in range(nfiles)]
        for k in range(self.r.randint(1, 3)):
            bodies[self.r.randrange(nfiles)].append(self.declaration())
        files = []
        for n, body in enumerate(bodies):
            mod = block("module %s {" % name, None, body, "}", None, keep=True)
            mod.module = True
            files.append(("lib%d.kelv" % (n + 1), [stmt("import System;", None, keep=True), mod]))
        self.module = None
        return name, files

    def generate(self):
        self.class_by_name = {}
        items = [stmt("import System;", None, keep=True)]
        files = []
        if self.has("modules"):
            name, files = self.module_files()
            items.append(stmt("import %s;" % name, None, keep=True))
        prelude = JS_PRELUDE
        if self.has("enums"):
            for _ in range(self.r.randint(1, 2)):
                items.append(self.enum_decl())
        if self.has("exceptions"):
            prelude += EXCEPTION_PRELUDE
            for _ in range(self.r.randint(1, 3)):
                items.append(self.exception_decl())
        if self.has("generics"):
            items.append(stmt(GENERIC_TEMPLATES, GENERIC_TWINS, keep=True))
            self.generics_ready = True
        if self.has("generic_desc"):
            items.append(stmt(DESCRIPTOR_TEMPLATES, None, keep=True))
            self.descriptors_ready = True
        if self.has("interfaces"):
            for _ in range(self.r.randint(1, 2)):
                items.append(self.interface_decl(generic=False))
            if self.chance(0.7):
                items.append(self.interface_decl(generic=True))
        nclasses = self.r.randint(1, max(1, int(4 * self.size)))
        nfunctions = self.r.randint(1, max(1, int(4 * self.size)))
        kinds = ["class"] * nclasses + ["function"] * nfunctions
        self.r.shuffle(kinds)
        for kind in kinds:
            if kind == "class":
                items.append(self.class_decl(self.plan_class()))
            else:
                f = self.plan_function()
                items.append(self.function_decl(f))
                self.functions.append(f)
        ctx = self.ctx(4)
        main = self.stmts(ctx, 0, self.r.randint(4, int(12 * self.size) + 4))
        for v in list(ctx.scopes[0]):
            p = self.print_var(ctx, v)
            if p is not None:
                main.append(p)
        items += main
        feats = sorted(self.features)
        return Program(files + [("main.kelv", items)], prelude, self.seed, feats)


def generate(seed, features=None, size=1.0):
    return Generator(seed, features, size).generate()
