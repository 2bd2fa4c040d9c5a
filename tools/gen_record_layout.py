#!/usr/bin/python3
# Standard library only; run with /usr/bin/python3.
"""Layout of the public records on every ABI the library is built for.

Reads the records (`typedef struct [Tag] { ... } Name;`) of the public
headers -- include/qel.h and every repository header it reaches, the same
set that foundation/tests/public_headers_test.cpp walks -- and lays each one
out by the C rules of four ABIs:

  LP64   x86_64 System V (Linux):       long 8, pointers 8, double and
                                        long long aligned to 8;
  LLP64  x86_64 Windows (mingw-w64):    long 4, pointers 8, double and
                                        long long aligned to 8;
  I386   i386 System V (Linux, -m32):   long 4, pointers 4, double and
                                        long long aligned to 4 inside
                                        records (8 bytes each);
  WIN32  i686 Windows (mingw-w64):      long 4, pointers 4, double and
                                        long long aligned to 8 inside
                                        records.

On all four, char is 1 byte, short 2, int and float 4 (aligned to their
size); size_t, ptrdiff_t, intptr_t and uintptr_t have the pointer's width,
int64_t and uint64_t that of long long.

A record's fields are placed in order, each at the next offset that is a
multiple of its alignment; the record's alignment is the largest of its
fields', and its size is rounded up to a multiple of it.  An array has its
element's alignment; a nested record its own size and alignment on the same
ABI; every pointer (function pointers too) is a plain pointer of the ABI.
Typedef names are resolved from the headers themselves (the `typedef int
Qel_...` enum types, the function pointer types, the records).  A type, a
declarator or a construct this script does not know (a bit-field, a union,
a nested definition, an attribute, #pragma pack, a conditional it cannot
decide, an array bound that is not a literal) stops it with the header and
line, rather than a guess.

The layouts are computed here, independently of any compiler: the output is
a statement of each ABI, and the compiler that builds the tests has to
agree with it.  The output is foundation/tests/record_layout_test.cpp: for
the ABI the compiler targets (chosen by _WIN32, __x86_64__, __i386__,
__SIZEOF_POINTER__ and __SIZEOF_LONG__; any other ABI meets #error), a
static_assert on the size and alignment of every record and on the offset
and size of every field.

When to run it: after adding, removing, reordering or retyping a field of a
public record, or adding a record to a public header; commit the new test
file with the header change, after reading its diff: a size or offset that
moved on one ABI only is the kind of change this file is there to show.
Until it is regenerated the test file no longer compiles (or, for a field
added into padding, does not check the new field).  A static assertion that
fails in record_layout_test.cpp without a header change means the compiler
lays a record out differently from the table of its ABI: find out why
before regenerating anything.

    /usr/bin/python3 tools/gen_record_layout.py            # prints the file
    /usr/bin/python3 tools/gen_record_layout.py --write    # writes it

On standard error it lists the records whose layout differs between the
two 32-bit ABIs and any field whose width differs between LP64 and LLP64.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = "foundation/tests/record_layout_test.cpp"


class LayoutError(Exception):
    pass


# ---- The ABIs --------------------------------------------------------------

# (size, alignment inside a record) of each scalar type, per ABI.
def _scalars(long_, pointer, align8):
    return {
        "char": (1, 1),
        "_Bool": (1, 1),
        "short": (2, 2),
        "int": (4, 4),
        "long": (long_, long_),
        "long long": (8, align8),
        "float": (4, 4),
        "double": (8, align8),
        "pointer": (pointer, pointer),
    }


ABIS = [
    # (key, description, preprocessor condition, scalar table)
    ("LP64", "x86_64 System V (LP64): long 8, pointers 8, double and long long aligned to 8",
     "!defined(_WIN32) && defined(__x86_64__) && __SIZEOF_POINTER__ == 8 && __SIZEOF_LONG__ == 8",
     _scalars(long_=8, pointer=8, align8=8)),
    ("LLP64", "x86_64 Windows (LLP64): long 4, pointers 8, double and long long aligned to 8",
     "defined(_WIN32) && defined(__x86_64__) && __SIZEOF_POINTER__ == 8 && __SIZEOF_LONG__ == 4",
     _scalars(long_=4, pointer=8, align8=8)),
    ("I386", "i386 System V (ILP32): long 4, pointers 4, double and long long aligned to 4 in records",
     "!defined(_WIN32) && defined(__i386__) && __SIZEOF_POINTER__ == 4 && __SIZEOF_LONG__ == 4",
     _scalars(long_=4, pointer=4, align8=4)),
    ("WIN32", "i686 Windows (ILP32): long 4, pointers 4, double and long long aligned to 8 in records",
     "defined(_WIN32) && defined(__i386__) && __SIZEOF_POINTER__ == 4 && __SIZEOF_LONG__ == 4",
     _scalars(long_=4, pointer=4, align8=8)),
]

# Standard typedef names a record might use, as the scalar they are on each
# ABI (by key): size_t and friends follow the pointer, int64_t is long on
# LP64 and long long elsewhere.
STANDARD_TYPEDEFS = {
    "size_t": {"LP64": "long", "LLP64": "long long", "I386": "int", "WIN32": "int"},
    "ptrdiff_t": {"LP64": "long", "LLP64": "long long", "I386": "int", "WIN32": "int"},
    "intptr_t": {"LP64": "long", "LLP64": "long long", "I386": "int", "WIN32": "int"},
    "uintptr_t": {"LP64": "long", "LLP64": "long long", "I386": "int", "WIN32": "int"},
    "int8_t": "char", "uint8_t": "char",
    "int16_t": "short", "uint16_t": "short",
    "int32_t": "int", "uint32_t": "int",
    "int64_t": {"LP64": "long", "LLP64": "long long", "I386": "long long", "WIN32": "long long"},
    "uint64_t": {"LP64": "long", "LLP64": "long long", "I386": "long long", "WIN32": "long long"},
}


# ---- Types -----------------------------------------------------------------

class Scalar:
    def __init__(self, name):
        self.name = name

    def layout(self, abi):
        return abi[3][self.name]

    def spelled(self):
        return self.name


class StandardTypedef:
    def __init__(self, name):
        self.name = name

    def layout(self, abi):
        which = STANDARD_TYPEDEFS[self.name]
        if isinstance(which, dict):
            which = which[abi[0]]
        return abi[3][which]

    def spelled(self):
        return self.name


class Pointer:
    def layout(self, abi):
        return abi[3]["pointer"]

    def spelled(self):
        return "pointer"


class Array:
    def __init__(self, element, count):
        self.element, self.count = element, count

    def layout(self, abi):
        size, align = self.element.layout(abi)
        return size * self.count, align

    def spelled(self):
        return "%s[%d]" % (self.element.spelled(), self.count)


class Record:
    def __init__(self, name, header, line):
        self.name, self.header, self.line = name, header, line
        self.fields = []  # (name, type)

    def layout(self, abi):
        return self.place(abi)[1:]

    def place(self, abi):
        """([(field, offset, size)], size, alignment) on `abi`."""
        offset, align, placed = 0, 1, []
        for name, ftype in self.fields:
            fsize, falign = ftype.layout(abi)
            offset = (offset + falign - 1) // falign * falign
            placed.append((name, offset, fsize))
            offset += fsize
            align = max(align, falign)
        return placed, (offset + align - 1) // align * align, align

    def spelled(self):
        return self.name


class Incomplete:
    """A type whose layout is unknown here: usable only behind a pointer."""

    def __init__(self, what):
        self.what = what

    def layout(self, abi):
        raise LayoutError("%s has no layout here" % self.what)

    def spelled(self):
        return self.what


# ---- Reading the headers ---------------------------------------------------

def public_headers():
    """include/qel.h and the repository headers it reaches, in include order
    (each once), as paths relative to the root."""
    order, seen = [], set()

    def visit(path):
        real = os.path.realpath(path)
        if real in seen:
            return
        seen.add(real)
        order.append(os.path.relpath(real, ROOT))
        with open(real, encoding="utf-8") as f:
            for line in f:
                m = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
                if not m:
                    continue
                for base in (os.path.dirname(real), ROOT, os.path.join(ROOT, "include")):
                    candidate = os.path.join(base, m.group(1))
                    if os.path.isfile(candidate):
                        visit(candidate)
                        break

    visit(os.path.join(ROOT, "include", "qel.h"))
    return order


def strip_comments(text):
    """The text with comments blanked (newlines kept), string and character
    literals left alone."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise LayoutError("unterminated comment")
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end + 2]))
            i = end + 2
        elif text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def c_view(header, text):
    """The lines a C compiler reads, with directives blanked: #ifdef
    __cplusplus blocks dropped, their #else kept, include guards kept; any
    other conditional, and #pragma pack, is refused.  Returns [(line, text)]."""
    lines = text.split("\n")
    # Continuation lines belong to their directive.
    joined, k = [], 0
    while k < len(lines):
        start, body = k, lines[k]
        while body.endswith("\\") and k + 1 < len(lines):
            k += 1
            body = body[:-1] + " " + lines[k]
        joined.append((start + 1, body))
        k += 1
    out, stack = [], []  # stack of booleans: is the current branch read
    for number, body in joined:
        where = "%s:%d" % (header, number)
        m = re.match(r"\s*#\s*(\w*)\s*(.*)", body)
        if not m:
            out.append((number, body if all(stack) else ""))
            continue
        directive, rest = m.group(1), m.group(2).strip()
        if directive in ("ifdef", "ifndef") and rest == "__cplusplus":
            stack.append(directive == "ifndef")
        elif directive == "ifndef" and re.fullmatch(r"\w+_H_?", rest):
            stack.append(True)  # include guard
        elif directive in ("if", "ifdef", "ifndef", "elif"):
            raise LayoutError("%s: cannot decide #%s %s" % (where, directive, rest))
        elif directive == "else":
            if not stack:
                raise LayoutError("%s: #else without #if" % where)
            stack[-1] = not stack[-1]
        elif directive == "endif":
            if not stack:
                raise LayoutError("%s: #endif without #if" % where)
            stack.pop()
        elif directive == "pragma" and re.match(r"pack\b", rest):
            raise LayoutError("%s: #pragma pack changes the layout" % where)
        elif directive == "define" and re.search(r"\b(struct|union|typedef)\b", rest) and all(stack):
            raise LayoutError("%s: a macro that makes types: %s" % (where, body.strip()))
        out.append((number, ""))
    if stack:
        raise LayoutError("%s: unterminated conditional" % header)
    return out


TOKEN = re.compile(r'\s+|([A-Za-z_]\w*)|(\d[\w.]*)|("(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\')|(\S)')


def tokens(header, lines):
    """[(token, "header:line")] of the C view of a header."""
    out = []
    for number, body in lines:
        for m in TOKEN.finditer(body):
            if m.group(0).strip():
                out.append((m.group(0), "%s:%d" % (header, number)))
    return out


BASIC = {"void", "char", "short", "int", "long", "float", "double", "signed", "unsigned", "_Bool"}
QUALIFIERS = {"const", "volatile", "restrict", "__restrict", "__restrict__"}
REFUSED = {"__attribute__", "__attribute", "_Alignas", "alignas", "__declspec", "__extension__",
           "_Atomic", "__int64", "__int128", "_Complex", "_BitInt"}


class Parser:
    def __init__(self):
        self.typedefs = {}  # name -> type
        self.tags = {}      # struct tag -> Record or Incomplete
        self.records = []   # Records in header order

    # -- specifiers and declarators --

    def specifiers(self, toks, i):
        """Parses declaration specifiers from toks[i]; returns (type, i)."""
        basic, named, j = [], None, i
        while j < len(toks):
            t = toks[j][0]
            if t in REFUSED:
                raise LayoutError("%s: %s is not handled" % (toks[j][1], t))
            if t in QUALIFIERS:
                j += 1
            elif t in BASIC:
                if named is not None:
                    raise LayoutError("%s: %s after the type name %s" % (toks[j][1], t, named.spelled()))
                basic.append(t)
                j += 1
            elif t in ("struct", "union", "enum"):
                if basic or named is not None:
                    raise LayoutError("%s: two types in one declaration" % toks[j][1])
                tag = toks[j + 1][0] if j + 1 < len(toks) else ""
                if t != "struct":
                    raise LayoutError("%s: %s types are not handled" % (toks[j][1], t))
                if tag == "{" or (j + 2 < len(toks) and toks[j + 2][0] == "{"):
                    raise LayoutError("%s: a record defined inside a declaration is not handled"
                                      % toks[j][1])
                if not re.fullmatch(r"[A-Za-z_]\w*", tag):
                    raise LayoutError("%s: struct without a tag" % toks[j][1])
                named = self.tags.get(tag) or Incomplete("struct " + tag)
                j += 2
            elif re.fullmatch(r"[A-Za-z_]\w*", t) and not basic and named is None:
                if t in self.typedefs:
                    named = self.typedefs[t]
                elif t in STANDARD_TYPEDEFS:
                    named = StandardTypedef(t)
                else:
                    named = Incomplete(t)  # fine behind a pointer, refused otherwise
                j += 1
            else:
                break
        if basic:
            return self.basic_type(basic, toks[i][1]), j
        if named is None:
            raise LayoutError("%s: no type in declaration" % toks[i][1])
        return named, j

    @staticmethod
    def basic_type(words, where):
        w = sorted(words)
        longs = w.count("long")
        rest = [x for x in w if x not in ("long", "signed", "unsigned")]
        if w.count("signed") + w.count("unsigned") > 1:
            raise LayoutError("%s: %s" % (where, " ".join(words)))
        if rest in ([], ["int"]):
            if longs <= 2:
                return Scalar({0: "int", 1: "long", 2: "long long"}[longs])
        if longs == 0 and rest in (["char"], ["short"], ["int", "short"]):
            return Scalar("char" if rest == ["char"] else "short")
        if len(words) == 1 and rest[0] in ("float", "double", "_Bool", "void"):
            return Incomplete("void") if rest[0] == "void" else Scalar(rest[0])
        raise LayoutError("%s: the type %s is not in the ABI tables" % (where, " ".join(words)))

    def declarator(self, toks, i, base):
        """Parses one declarator from toks[i] on base; returns (name, type, i)."""
        stars = 0
        while toks[i][0] == "*" or toks[i][0] in QUALIFIERS:
            stars += toks[i][0] == "*"
            i += 1
        where = toks[i][1]
        if toks[i][0] in REFUSED:
            raise LayoutError("%s: %s is not handled" % (where, toks[i][0]))
        if toks[i][0] == "(":
            # (*name[dims]) followed by a parameter list or array bounds:
            # a pointer, or an array of pointers.
            i += 1
            if toks[i][0] != "*":
                raise LayoutError("%s: declarator not handled" % where)
            while toks[i][0] == "*" or toks[i][0] in QUALIFIERS:
                i += 1
            name = toks[i][0]
            i += 1
            inner, i = self.bounds(toks, i)
            if toks[i][0] != ")":
                raise LayoutError("%s: declarator not handled" % where)
            i += 1
            if toks[i][0] == "(":
                i = self.skip_group(toks, i)
            else:
                _, i = self.bounds(toks, i)
            ftype = Pointer()
            for count in reversed(inner):
                ftype = Array(ftype, count)
            return name, ftype, i
        name = toks[i][0]
        if not re.fullmatch(r"[A-Za-z_]\w*", name):
            raise LayoutError("%s: declarator not handled at %r" % (where, name))
        i += 1
        if toks[i][0] == "(":
            if stars:
                raise LayoutError("%s: declarator not handled" % where)
            i = self.skip_group(toks, i)
            return name, "function", i
        if toks[i][0] == ":":
            raise LayoutError("%s: bit-field %s is not handled" % (where, name))
        dims, i = self.bounds(toks, i)
        ftype = Pointer() if stars else base
        for count in reversed(dims):
            ftype = Array(ftype, count)
        return name, ftype, i

    @staticmethod
    def bounds(toks, i):
        dims = []
        while toks[i][0] == "[":
            bound = toks[i + 1][0]
            if not re.fullmatch(r"[1-9]\d*", bound) or toks[i + 2][0] != "]":
                raise LayoutError("%s: array bound %r is not a positive literal" % (toks[i][1], bound))
            dims.append(int(bound))
            i += 3
        return dims, i

    @staticmethod
    def skip_group(toks, i):
        depth = 0
        while True:
            depth += {"(": 1, ")": -1}.get(toks[i][0], 0)
            i += 1
            if depth == 0:
                return i

    # -- statements --

    def record_body(self, record, toks, i):
        """Fields from toks[i] (after "{") to the closing "}"; returns the
        index after it."""
        while toks[i][0] != "}":
            base, i = self.specifiers(toks, i)
            while True:
                where = toks[i][1]
                name, ftype, i = self.declarator(toks, i, base)
                if ftype == "function":
                    raise LayoutError("%s: function %s inside a record" % (where, name))
                if isinstance(ftype, Incomplete) or (
                        isinstance(ftype, Array) and isinstance(self.innermost(ftype), Incomplete)):
                    raise LayoutError("%s: field %s of %s has the type %s, which is not in the ABI tables"
                                      % (where, name, record.name, self.innermost(ftype).spelled()))
                if any(name == f for f, _ in record.fields):
                    raise LayoutError("%s: field %s twice" % (where, name))
                record.fields.append((name, ftype))
                if toks[i][0] == ",":
                    i += 1
                    continue
                if toks[i][0] != ";":
                    raise LayoutError("%s: unexpected %r in %s" % (toks[i][1], toks[i][0], record.name))
                i += 1
                break
        if not record.fields:
            raise LayoutError("%s:%d: empty record" % (record.header, record.line))
        return i + 1

    @staticmethod
    def innermost(ftype):
        while isinstance(ftype, Array):
            ftype = ftype.element
        return ftype

    def typedef(self, header, toks, i):
        """A typedef statement from toks[i] (after "typedef"); returns the
        index after its ";"."""
        where = toks[i][1]
        if toks[i][0] in ("union", "enum"):
            raise LayoutError("%s: typedef %s is not handled" % (where, toks[i][0]))
        if toks[i][0] == "struct" and (toks[i + 1][0] == "{" or toks[i + 2][0] == "{"):
            tag = None
            if toks[i + 1][0] != "{":
                tag = toks[i + 1][0]
                i += 1
            i += 2
            record = Record("the record at " + where, header, int(where.rsplit(":", 1)[1]))
            i = self.record_body(record, toks, i)
            name, ftype, i = self.declarator(toks, i, record)
            if ftype is not record or toks[i][0] != ";":
                raise LayoutError("%s: a record typedef must name the record alone" % where)
            record.name = name
            if tag:
                self.tags[tag] = record
            self.typedefs[name] = record
            self.records.append(record)
            return i + 1
        base, i = self.specifiers(toks, i)
        while True:
            name, ftype, i = self.declarator(toks, i, base)
            self.typedefs[name] = Incomplete("function type " + name) if ftype == "function" else ftype
            if toks[i][0] == ",":
                i += 1
                continue
            if toks[i][0] != ";":
                raise LayoutError("%s: typedef not handled" % where)
            return i + 1

    def header(self, header, toks):
        i, depth = 0, 0
        while i < len(toks):
            t, where = toks[i]
            if t in ("{", "}"):
                depth += 1 if t == "{" else -1
            elif t == "typedef":
                if depth:
                    raise LayoutError("%s: typedef inside braces" % where)
                i = self.typedef(header, toks, i + 1)
                continue
            elif t in ("struct", "union") and i + 1 < len(toks) and (
                    toks[i + 1][0] == "{" or (i + 2 < len(toks) and toks[i + 2][0] == "{")):
                raise LayoutError("%s: a %s defined without typedef is not covered" % (where, t))
            i += 1


def read_records():
    parser = Parser()
    for header in public_headers():
        with open(os.path.join(ROOT, header), encoding="utf-8") as f:
            text = strip_comments(f.read())
        toks = tokens(header, c_view(header, text))
        # Sentinels so that look-ahead never runs off the end.
        parser.header(header, toks + [("", header + ":end")] * 3)
    return parser.records


# ---- The test file ---------------------------------------------------------

def render(records):
    out = []
    w = out.append
    w("// Generated by tools/gen_record_layout.py from the public headers.  Do not")
    w("// edit: run the generator after changing a public record.")
    w("//")
    w("// The size and alignment of every public record and the offset and size of")
    w("// every field, as the C layout rules of each ABI the library is built for")
    w("// place them, checked at compile time against the compiler that builds the")
    w("// tests.  A field that changes width between platforms, or a reordering,")
    w("// fails the build of the platform it breaks.")
    w("#include <gtest/gtest.h>")
    w("")
    w("#include <cstddef>")
    w("")
    w('#include "qel.h"')
    w("")
    w("namespace {")
    w("namespace QEL_UNITY_ID {")
    w("")
    for k, abi in enumerate(ABIS):
        w("%s %s" % ("#if" if k == 0 else "#elif", abi[2]))
        w("// %s" % abi[1])
        for record in records:
            placed, size, align = record.place(abi)
            w("")
            w("// %s (%s)" % (record.name, record.header))
            w("static_assert(sizeof(%s) == %d);" % (record.name, size))
            w("static_assert(alignof(%s) == %d);" % (record.name, align))
            for name, offset, fsize in placed:
                w("static_assert(offsetof(%s, %s) == %d && sizeof(%s::%s) == %d);"
                  % (record.name, name, offset, record.name, name, fsize))
        w("")
    w("#else")
    w('#error "no record layout table for this ABI: add one to tools/gen_record_layout.py"')
    w("#endif")
    w("")
    w("// The layouts above are checked when this file compiles; reaching this test")
    w("// means the compiler agreed with the table of its ABI.")
    w("TEST(RecordLayout, PublicRecordsMatchTheAbiTable) {")
    w('  SUCCEED() << "sizes, alignments and field offsets of the public records";')
    w("}")
    w("")
    w("}  // namespace QEL_UNITY_ID")
    w("}  // namespace")
    return "\n".join(out) + "\n"


def notes(records):
    """Lines for standard error: where the ABIs part ways."""
    by_key = {abi[0]: abi for abi in ABIS}
    lines = []
    for record in records:
        for name, ftype in record.fields:
            if ftype.layout(by_key["LP64"])[0] != ftype.layout(by_key["LLP64"])[0]:
                lines.append("%s.%s (%s): width differs between LP64 and LLP64"
                             % (record.name, name, ftype.spelled()))
        a, b = record.place(by_key["I386"]), record.place(by_key["WIN32"])
        if a != b:
            moved = [fa[0] for fa, fb in zip(a[0], b[0]) if fa != fb]
            lines.append("%s: i386 System V size %d align %d, i686 Windows size %d align %d%s"
                         % (record.name, a[1], a[2], b[1], b[2],
                            "; fields at other offsets: " + ", ".join(moved) if moved else ""))
    return lines


def main(argv):
    try:
        records = read_records()
    except LayoutError as e:
        sys.stderr.write("gen_record_layout.py: %s\n" % e)
        return 1
    text = render(records)
    for line in notes(records):
        sys.stderr.write("note: %s\n" % line)
    if len(argv) > 1 and argv[1] == "--write":
        path = os.path.join(ROOT, argv[2] if len(argv) > 2 else OUTPUT)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        sys.stderr.write("wrote %s (%d records)\n" % (os.path.relpath(path, ROOT), len(records)))
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
