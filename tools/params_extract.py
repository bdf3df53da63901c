#!/usr/bin/env python3
"""params_extract: builds the parameter description file from the catalogue texts.

One-off maintenance tool. It reads the two catalogue documents (the parameter
catalogue with its block lists, and the defaults catalogue with its value
lists), resolves every parameter's block, index, names, public id, kind, type,
storage, default and domain text, and writes the description file
opt/params/params.tsv that the build-time generator (tools/params_gen.py)
expands. The description file is the source; this tool is only how it was
first transcribed, and is kept so that a later catalogue revision can be
re-read and compared.

Usage: params_extract.py CATALOGUE.md DEFAULTS.md OUT.tsv
"""
import re
import sys

BLOCKS = ["issv", "icom", "dssv", "dcom", "hssvcm", "ccom", "dbar", "ibar",
          "heurselect", "treecutselect_", "cutselect_", "presolveops",
          "icom_status", "bar_issv", "bar_dssv", "time_com", "test_issv"]
# kind (0 control, 1 attribute) and type (0 int, 1 double, 2 string) per block
BLOCK_KT = {"issv": (0, 0), "icom": (1, 0), "dssv": (0, 1), "dcom": (1, 1),
            "hssvcm": (0, 2), "ccom": (1, 2), "dbar": (1, 1), "ibar": (1, 0),
            "heurselect": (0, 0), "treecutselect_": (0, 0), "cutselect_": (0, 0),
            "presolveops": (0, 0), "icom_status": (1, 0), "bar_issv": (0, 0),
            "bar_dssv": (0, 1), "time_com": (1, 1), "test_issv": (0, 0)}
ALL_UNPUBLISHED = {"bar_issv", "bar_dssv", "test_issv"}
BITFIELD_CONTROL = {"heurselect": "HEURSELECT", "treecutselect_": "TREECUTSELECT",
                    "cutselect_": "CUTSELECT", "presolveops": "PRESOLVEOPS"}

ENTRY_RE = re.compile(r"(—|`[^`]+`(?:/`[^`]+`)?(?: \(u\))?)")


def field_of(name):
    letters = [c for c in name if c.isalpha()]
    return name.lower() if all(c.isupper() for c in letters) else name


def parse_entry(tok):
    unpub = tok.endswith(" (u)")
    if unpub:
        tok = tok[:-4]
    parts = re.findall(r"`([^`]+)`", tok)
    if len(parts) == 1:
        return parts[0], field_of(parts[0]), unpub
    pub, field = parts
    return pub, field, unpub or pub == "_"


def section(text, start, end):
    """The text between the headings titled `start` and `end`."""
    i = text.index(": " + start + "\n")
    j = text.index(": " + end + "\n", i) if end else len(text)
    return text[i:j]


def read_block_lists(text, rows_by_block):
    """Reads 'Block N `name`' headers followed by '- a-b: entries' lines."""
    cur = None
    for line in text.splitlines():
        m = re.match(r"Block (\d+) `([a-z_]+)`", line)
        if m:
            cur = m.group(2)
            rows_by_block.setdefault(cur, [])
            continue
        if cur is None:
            continue
        m = re.match(r"- (\d+)(?:-(\d+))?: (.*)$", line)
        if m:
            first = int(m.group(1))
            toks = ENTRY_RE.findall(m.group(3))
            for k, tok in enumerate(toks):
                if tok == "—":
                    continue
                pub, field, unpub = parse_entry(tok)
                if cur in ALL_UNPUBLISHED:
                    unpub = True
                rows_by_block[cur].append(dict(block=cur, pub=pub, field=field,
                                               published=not unpub, id=first + k))
        elif line.startswith("#") or line.startswith("Bit-field controls") or line.startswith("Domain texts"):
            cur = None


def read_members(text, rows_by_block):
    for line in text.splitlines():
        m = re.match(r"- `([A-Z]+)` \((?:public id )?(\d+)\), block (\d+) `([a-z_]+)`, ids (\d+)-(\d+): (.*)$", line)
        if not m:
            continue
        block, first = m.group(4), int(m.group(5))
        rows = rows_by_block.setdefault(block, [])
        for k, piece in enumerate(m.group(7).rstrip(".").split("; ")):
            mm = re.match(r"(\d+) (.*)$", piece)
            bit = int(mm.group(1))
            pub, field, unpub = parse_entry(mm.group(2))
            rows.append(dict(block=block, pub=pub, field=field, published=not unpub,
                             id=first + k, bit=bit))


def read_wide(text):
    wide = {}
    for m in re.finditer(r"^\| `([^`]+)`(?:/`([^`]+)`)?(?: \(u\))? \| `([a-z_]+)` \| (\d+) \| ([12]) \|$", text, re.M):
        wide[int(m.group(4))] = int(m.group(5))
    return wide


def read_defaults(text):
    """Bullets '- VALUE: `name`, ...' -> list of (value text, [names])."""
    out = []
    for line in text.splitlines():
        if not line.startswith("- "):
            continue
        body = line[2:]
        if body.startswith('"'):
            q = body.index('"', 1)
            value = ("text", body[1:q])
            rest = body[body.index(":", q) + 1:]
        else:
            c = body.find(": ")
            if c < 0:
                continue
            head = body[:c]
            if head == "zero-filled":
                value = ("zero", None)
            elif head.startswith("34941, computed"):
                value = ("revision", None)
            elif re.match(r"^-?\d[\d.e+-]*( \(bit (clear|set)\))?$", head):
                value = ("num", head.split(" ")[0])
            else:
                continue
            rest = body[c + 2:]
        names = re.findall(r"`([^`]+)`", rest)
        out.append((value, names))
    return out


DOMAINS = {
    "0,1": ["MPSECHO", "CPKEEPALLCUTS", "BAROUTPUT"],
    "-1,0,1": ["KEEPNROWS"],
    "-1,0,1,2,3": ["PRESOLVE", "PRICINGALG"],
    "1,2,3,4": ["DEFAULTALG", "ALGAFTERCROSSOVER"],
    "-1,0,+1": ["ROOTPRESOLVE"],
    "0": ["CROSSOVEROPS"],
    "0~+INF": ["EXTRAROWS", "LPITERLIMIT"],
    "-1~+INF": ["MIPTHREADS", "MAXMEMORY", "CUTFACTOR"],
    "1~11": ["KEEPMIPSOL"],
    "-1~10": ["HEURDIVESTRATEGY"],
    "-INF~+INF": ["LPLOG", "MAXTIME", "TRACE"],
    "-1,0~+INF": ["INVERTFREQ", "CACHESIZE"],
    "0,1,2,3,4,11~+INF": ["CRASH"],
    "-INF~0,1,2,3": ["MIPLOG"],
    "0,~+INF": ["DEPROWLIMIT", "TREECOMPRESSIONTHRESHOLD", "MAXZHTRIES"],
    "#0,#1,#2,#3,#4,#5,#7,#8,#9,#10,#11,#13,#14,#15": ["SCALING"],
    "#5,#6,#7,#11,#12,#13,#14,#15,#16,#17": ["CUTSELECT", "TREECUTSELECT"],
    "#0,#1,#2,#3,#4,#5,#6,#7,#8,#9,#10,#11,#14,#15": ["PRESOLVEOPS"],
    "-1,#0,#1,#2,#3,#4,#5,#6,#7,#8,#9,#10": ["HEURSELECT"],
    "[-INF,+INF]": ["MIPTARGET", "MIPADDCUTOFF"],
    "(0,+INF]": ["MATRIXTOL", "PIVOTTOL", "FEASTOLTARGET", "OPTIMALITYTOLTARGET",
                 "BARSING", "BARSINGR", "PENALTYVALUE", "BARCONDA", "BARCONDD"],
    "[0,+INF)": ["INVERTTRIANGLETOL", "MAXIMPLIEDBOUND"],
    "[0.0,+1.0]": ["GLOBALFILEBIAS"],
    "[0.01,+1.0]": ["TREEMEMORYSAVINGTARGET"],
    "[-1e+40,+1e+40]": ["MIPABSGAPNOTIFYOBJ", "MIPABSGAPNOTIFYBOUND"],
    "-1,[0.0,+INF]": ["MIPABSGAPNOTIFY", "MIPRELGAPNOTIFY"],
    "-?": ["TREEPRESOLVEOPS"],
    (" Primal long step parameter").ljust(45): ["PRDARE"],
    ("Dual long step parameter").ljust(45): ["DUDARE"],
}


GUARDED = """ROWS, NSEQ, NGLENT, SETS, SETMEMBERS, ELEMS, LPSTATUS, MIPSTATUS, COLS, SPAREROWS, SPARECOLS,
SPAREELEMS, SPAREMIPENTS, PRESOLVESTATE, NAMELENGTH, QELEMS, MIPENTS, ORIGINALROWS, ORIGINALQELEMS,
STOPSTATUS, ORIGINALMIPENTS, ORIGINALSETS, ORIGINALSETMEMBERS, SPARESETS, SPARESETELEMS, ORIGINALCOLS,
QCELEMS, QCONSTRAINTS, ORIGINALQCELEMS, ORIGINALQCONSTRAINTS, INDICATORS, ORIGINALINDICATORS, CONES,
CONEELEMS, PRESOLVEINDEX, BARAASIZE, BARLSIZE, BARDENSECOL, KSTINP_, KSTLPR_, KSTMPR_, KSTPRE_,
KSTSLP_, KSTSMP_, KSTCWR_, KSTRWR_, KSTSOK_, KSTUNUSED08_, KSTFOK_, KSTDYN_, KSTSNS_, KSTUNUSED12_,
KSTETA_, KSTSAV_, KSTNBS_, KSTBUF_, KSTALL_, KSTOSL_"""


def wrap(text):
    toks = [x.strip() for x in text.split(",")]
    lines, line = [], ""
    for x in toks:
        if len(line) + len(x) > 100:
            lines.append(line.rstrip())
            line = ""
        line += x + ", "
    lines.append(line.rstrip().rstrip(","))
    return "\n".join(lines)


def grab(text, start, stop):
    i = text.index(start) + len(start)
    return text[i:text.index(stop, i)]


def write_lists(f, cat):
    c = grab(cat, "Names of `QLVOgetcalist_c`: ", ".\n")
    drop = grab(cat, "`QLVOgetcalist` holds the names above except ", "; and it holds")
    old = grab(cat, "Names and ids of `QLVOgetcalist_o` (the text 2701 is the old name of VERSION): ", ".\n")
    exc = "IFMSG" + grab(cat, "in this order: IFMSG", ".\n")
    f.write("# Name lists of QLVOgetcalist_c, of QLVOgetcalist (the _c names less [drop], with\n"
            "# [add]), of QLVOgetcalist_o (old name and the public id it stands for) and of\n"
            "# QLVOgetcaexceptionslist.\n")
    f.write("[c]\n" + wrap(c) + "\n[drop]\n" + wrap(drop) + "\n[add]\nCSTYLE, MPSNAMELENGTH\n[o]\n" + wrap(old) +
            "\n[exceptions]\n" + wrap(exc) + "\n")
    f.write("# Attributes that describe the problem's dimensions or state: callers outside the\n"
            "# library may read them but not write them (every unpublished attribute, the\n"
            "# solvers' working state, is guarded as well).\n[guarded]\n" + GUARDED + "\n")


def main():
    cat = open(sys.argv[1], encoding="utf-8").read()
    dfl = open(sys.argv[2], encoding="utf-8").read()
    ctl = section(cat, "Parameter catalogue: controls", "Parameter catalogue: attributes")
    att = section(cat, "Parameter catalogue: attributes", None)
    rows_by_block = {}
    read_block_lists(ctl, rows_by_block)
    read_members(ctl, rows_by_block)
    read_block_lists(att, rows_by_block)
    wide = read_wide(ctl)
    wide.update(read_wide(att))
    # the one-byte attribute stands last in its block
    cc = rows_by_block["ccom"]
    q = [r for r in cc if r["field"] == "qmstat"][0]
    cc.remove(q)
    cc.append(q)

    rows = []
    for b in BLOCKS:
        for k, r in enumerate(rows_by_block[b]):
            r["bid"] = BLOCKS.index(b)
            r["bindex"] = k
            r["kind"], r["type"] = BLOCK_KT[b]
            rows.append(r)
    for i, r in enumerate(rows):
        r["index"] = i
        t = r["type"]
        if t == 0:
            r["storage"] = wide.get(r["id"], 0) if r["block"] in ("issv", "icom", "ibar") else 0
        elif t == 1:
            r["storage"] = 3
        else:
            r["storage"] = 4 if r["field"] == "qmstat" else 6
        r.setdefault("bit", -1)
        r["default"] = None

    by_key = {}
    for r in rows:
        by_key[r["block"] + "_" + r["field"]] = r
        if r["published"]:
            by_key[r["pub"]] = r
    pub_any = {r["pub"]: r for r in rows if r["pub"] != "_"}

    titles = ["Default values of the integer controls", "Default values of the integer attributes",
              "Default values of the double controls", "Default values of the double attributes",
              "Default values of the string parameters", "Default values of the bit-field controls",
              "Default values of the barrier tuning and test controls",
              "Copy of controls and attributes between problems"]
    parts = list(zip(titles, titles[1:]))
    member_check = {}
    for a, b in parts:
        for value, names in read_defaults(section(dfl, a, b)):
            for n in names:
                if n not in by_key:
                    sys.exit("unknown name in defaults: %s" % n)
                r = by_key[n]
                if r["bit"] >= 0:
                    member_check[r["index"]] = value
                    continue
                if r["default"] is not None and r["default"] != value:
                    sys.exit("conflicting default for %s" % n)
                r["default"] = value

    for r in rows:
        if r["bit"] >= 0:
            r["vclass"] = 5 + r["bit"]
            continue
        d = r["default"]
        if d is None:
            sys.exit("no default for %s_%s" % (r["block"], r["field"]))
        if r["storage"] == 6:
            r["vclass"] = 4
        elif r["storage"] == 4:
            r["vclass"] = 3
        else:
            r["vclass"] = 0 if d[0] == "zero" else 1

    # the listed member defaults must be the bits of their controls' defaults
    ctl_default = {b: int(by_key[c]["default"][1]) for b, c in BITFIELD_CONTROL.items()}
    for idx, value in member_check.items():
        r = rows[idx]
        if int(value[1]) != (ctl_default[r["block"]] >> r["bit"]) & 1:
            sys.exit("member default disagrees with its control: %s" % r["field"])

    domain = {}
    for text, names in DOMAINS.items():
        for n in names:
            domain[n] = text
    for r in rows:
        d = domain.get(r["pub"], "?")
        if r["bit"] >= 0 or r["block"] == "icom_status":
            d = "0,1"
        r["domain"] = d

    members = {}
    for r in rows:
        if r["bit"] >= 0:
            members.setdefault(BITFIELD_CONTROL[r["block"]], []).append(r)

    with open(sys.argv[3], "w", encoding="utf-8") as f:
        f.write("# Problem parameters: one row per control or attribute, in descriptor order.\n")
        f.write("# Columns: block, field name, public name (_ none), published (1/0), public id,\n")
        f.write("# storage (0 int32, 1 int64, 2 int64 element count, 3 double, 4 one byte,\n")
        f.write("# 6 growable text), default (zero | int N | dbl X | text \"...\" | revision |\n")
        f.write("# bit N of its bit-field control), domain text in double quotes.\n")
        f.write("# Block order, kind and type of each block are fixed in tools/params_gen.py.\n")
        for r in rows:
            if r["bit"] >= 0:
                dv = "bit %d" % r["bit"]
            else:
                kind, v = r["default"]
                if kind == "zero":
                    dv = "zero"
                elif kind == "revision":
                    dv = "revision"
                elif kind == "text":
                    dv = 'text "%s"' % v
                elif r["type"] == 1:
                    dv = "dbl %s" % repr(float(v))
                else:
                    dv = "int %d" % int(v)
            f.write("%s\t%s\t%s\t%d\t%d\t%d\t%s\t\"%s\"\n" % (
                r["block"], r["field"], r["pub"], 1 if r["published"] else 0, r["id"],
                r["storage"], dv, r["domain"]))
        write_lists(f, cat)
    print("rows", len(rows), "members checked", len(member_check))


if __name__ == "__main__":
    main()
