#!/usr/bin/env python3
"""params_gen: expands the parameter description (opt/params/params.tsv).

Build-time generator, run by opt/params/generate.cmake. From the one
description file it writes into the build folder:
  qlvo_params.h       public ids of the published controls and attributes (C)
  params_blocks.h     the 17 parameter block records, the bit-field member
                      record and the descriptor-order constants (C++)
  params_tables.cpp   descriptor constants, name and id tables, default table,
                      reset and copy step lists, bit-member registrations,
                      parameter name lists
It checks the catalogue's counts and invariants first and fails the build when
one does not hold.

Usage: params_gen.py DESCRIPTION.tsv OUTDIR
"""
import os
import re
import struct
import sys

BLOCKS = ["issv", "icom", "dssv", "dcom", "hssvcm", "ccom", "dbar", "ibar",
          "heurselect", "treecutselect_", "cutselect_", "presolveops",
          "icom_status", "bar_issv", "bar_dssv", "time_com", "test_issv"]
BLOCK_KT = {"issv": (0, 0), "icom": (1, 0), "dssv": (0, 1), "dcom": (1, 1),
            "hssvcm": (0, 2), "ccom": (1, 2), "dbar": (1, 1), "ibar": (1, 0),
            "heurselect": (0, 0), "treecutselect_": (0, 0), "cutselect_": (0, 0),
            "presolveops": (0, 0), "icom_status": (1, 0), "bar_issv": (0, 0),
            "bar_dssv": (0, 1), "time_com": (1, 1), "test_issv": (0, 0)}
# expected per block: parameters, published, first id, last id, first descriptor
BLOCK_EXPECT = {"issv": (340, 280, 8001, 8342, 0), "icom": (305, 66, 1001, 1309, 340),
                "dssv": (123, 107, 7001, 7123, 645), "dcom": (78, 15, 2001, 2078, 768),
                "hssvcm": (16, 16, 6001, 6017, 846), "ccom": (9, 5, 3001, 3009, 862),
                "dbar": (6, 5, 4001, 4006, 871), "ibar": (7, 5, 5001, 5007, 877),
                "heurselect": (11, 11, 9001, 9011, 884), "treecutselect_": (21, 21, 9129, 9149, 895),
                "cutselect_": (21, 21, 9097, 9117, 916), "presolveops": (26, 23, 9033, 9058, 937),
                "icom_status": (22, 20, 9065, 9086, 963), "bar_issv": (30, 0, 4600, 4629, 985),
                "bar_dssv": (60, 0, 4500, 4560, 1015), "time_com": (6, 6, 10001, 10006, 1075),
                "test_issv": (2, 0, 10100, 10101, 1081)}
UNUSED_IDS = {"issv": [8187, 8246], "icom": [1198, 1199, 1200, 1202], "hssvcm": [6008],
              "bar_dssv": [4509]}
BITFIELD = {"heurselect": "HEURSELECT", "treecutselect_": "TREECUTSELECT",
            "cutselect_": "CUTSELECT", "presolveops": "PRESOLVEOPS"}
# the member blocks lie in one record in this order
AUTOBIT_ORDER = ["heurselect", "presolveops", "cutselect_", "treecutselect_"]
# registration order of the members
MEMBER_ORDER = ["heurselect", "treecutselect_", "cutselect_", "presolveops"]
SIZE = {0: 4, 1: 8, 2: 8, 3: 8, 4: 1, 6: 24}
ALIGN = {0: 4, 1: 8, 2: 8, 3: 8, 4: 1, 6: 8}
CTYPE = {0: "int32_t", 1: "int64_t", 2: "CaElemCount", 3: "double", 4: "char", 6: "CaText"}
CXX_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char
char8_t char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue
co_await co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return short
signed sizeof static static_assert static_cast struct switch template this thread_local throw true
try typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq
assert errno stdin stdout stderr""".split())


def fail(msg):
    sys.exit("params_gen: check failed: " + msg)


def check(cond, msg):
    if not cond:
        fail(msg)


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_rows(path):
    rows = []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            break
        f = line.split("\t")
        check(len(f) == 8, "bad row: " + line)
        block, field, pub, published, pid, storage, dv, dom = f
        check(dom.startswith('"') and dom.endswith('"'), "domain quoting: " + line)
        rows.append(dict(block=block, field=field, pub=pub, published=published == "1",
                         id=int(pid), storage=int(storage), dv=dv, domain=dom[1:-1]))
    return rows


def main():
    rows = read_rows(sys.argv[1])
    lists_path = sys.argv[1]
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    n = len(rows)
    check(n == 1083, "1083 parameters, found %d" % n)

    # block order, indexes, kind and type
    blockrows = {b: [] for b in BLOCKS}
    last_bid = -1
    for i, r in enumerate(rows):
        check(r["block"] in BLOCK_KT, "unknown block " + r["block"])
        bid = BLOCKS.index(r["block"])
        check(bid >= last_bid, "blocks out of order at %d" % i)
        last_bid = bid
        r["index"] = i
        r["bid"] = bid
        r["bindex"] = len(blockrows[r["block"]])
        r["kind"], r["type"] = BLOCK_KT[r["block"]]
        blockrows[r["block"]].append(r)
    for b, (cnt, pubc, lo, hi, first) in BLOCK_EXPECT.items():
        br = blockrows[b]
        check(len(br) == cnt, "%s has %d parameters" % (b, len(br)))
        check(sum(r["published"] for r in br) == pubc, "%s published count" % b)
        check(br[0]["index"] == first, "%s first descriptor" % b)
        ids = [r["id"] for r in br]
        check(min(ids) == lo and max(ids) == hi, "%s id range" % b)
        if b != "ccom":
            check(ids == sorted(ids), "%s ids ascend" % b)
        if b not in ("heurselect", "treecutselect_", "cutselect_", "presolveops", "icom_status"):
            unused = sorted(set(range(lo, hi + 1)) - set(ids))
            check(unused == UNUSED_IDS.get(b, []), "%s unused ids %s" % (b, unused))
    ccom = [r["id"] for r in blockrows["ccom"]]
    check(ccom == [3001, 3002, 3003, 3004, 3005, 3007, 3008, 3009, 3006], "ccom order")
    # member id slices of 32 from 9001
    for b, k in (("heurselect", 0), ("presolveops", 1), ("icom_status", 2), ("cutselect_", 3),
                 ("treecutselect_", 4)):
        for r in blockrows[b]:
            check(9001 + 32 * k <= r["id"] < 9001 + 32 * (k + 1), "%s id slice" % b)

    # uniqueness of ids and names
    check(len({r["id"] for r in rows}) == n, "public ids unique")
    check(len({r["field"] for r in rows}) == n, "field names unique")
    ident = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
    for r in rows:
        check(ident.match(r["field"]) and r["field"] not in CXX_KEYWORDS,
              "field name usable as identifier: " + r["field"])
        check(r["published"] == (r["pub"] != "_" and r["published"]), "published needs a name")
        if r["pub"] == "_":
            check(not r["published"], "unnamed parameter published")

    # storage, sizes, offsets (alignment rule), flags, value classes
    for b in BLOCKS:
        off = 0
        maxal = 1
        for r in blockrows[b]:
            st = r["storage"]
            check(st in SIZE, "storage code %d" % st)
            t = r["type"]
            check((t == 0 and st in (0, 1, 2)) or (t == 1 and st == 3) or (t == 2 and st in (4, 6)),
                  "type and storage agree for " + r["field"])
            size = SIZE[st]
            if r["field"] == "dbigmt":
                size = 40
            al = ALIGN[st]
            off = (off + al - 1) // al * al
            r["offset"] = off
            r["size"] = size
            off += size
            maxal = max(maxal, al)
        blockrows[b] and None
        rec = (off + maxal - 1) // maxal * maxal
        for r in blockrows[b]:
            r["blocksize"] = rec
    nrmax = rows[0]
    check(rows[0]["offset"] == 0 and rows[1]["offset"] == 4 and rows[2]["offset"] == 8 and
          rows[3]["offset"] == 16, "issv layout example")
    for r in rows:
        f = {0: 0x01, 1: 0x02, 2: 0x04}[r["type"]] | 0x08 | 0x10
        if r["kind"] == 0:
            f |= 0x20
        if r["storage"] in (1, 2):
            f |= 0x80
        r["flags"] = f
    fc = {}
    for r in rows:
        fc[r["flags"]] = fc.get(r["flags"], 0) + 1
    check(fc == {0x19: 315, 0x1A: 90, 0x1C: 9, 0x39: 441, 0x3A: 183, 0x3C: 16, 0x99: 19, 0xB9: 10},
          "flag counts %s" % {hex(k): v for k, v in fc.items()})
    sc = {}
    for r in rows:
        sc[r["storage"]] = sc.get(r["storage"], 0) + 1
    check(sc == {0: 756, 1: 8, 2: 21, 3: 273, 4: 1, 6: 24}, "storage counts %s" % sc)
    kinds = [r["kind"] for r in rows]
    check(kinds.count(0) == 650 and kinds.count(1) == 433, "650 controls and 433 attributes")
    check(sum(r["published"] for r in rows) == 601, "601 published")
    check(sum(1 for r in rows if not r["published"] and r["pub"] != "_") == 170,
          "170 unpublished with a public name")

    # defaults and value classes
    bitdef = {}
    for r in rows:
        dv = r["dv"]
        if dv.startswith("bit "):
            r["bit"] = int(dv[4:])
            r["vclass"] = 5 + r["bit"]
            r["form"] = "member"
            continue
        r["bit"] = -1
        if dv == "zero":
            r["form"] = "zero"
            r["vclass"] = 0
        elif dv == "revision":
            r["form"] = "revision"
            r["vclass"] = 1
        elif dv.startswith("int "):
            r["form"] = "int64" if r["size"] == 8 else "int32"
            r["ival"] = int(dv[4:])
            r["vclass"] = 1
            check(r["type"] == 0, "int default on non-integer " + r["field"])
            if r["size"] == 4:
                check(-2**31 <= r["ival"] < 2**31, "32-bit default range " + r["field"])
        elif dv.startswith("dbl "):
            r["form"] = "double"
            r["dval"] = float(dv[4:])
            r["vclass"] = 1
            check(r["type"] == 1 and r["size"] == 8, "double default " + r["field"])
        elif dv.startswith('text "'):
            check(dv.endswith('"'), "text default quoting")
            r["text"] = dv[6:-1]
            check(r["type"] == 2, "text default on non-string")
            if r["storage"] == 4:
                r["form"] = "byte"
                r["vclass"] = 3
                check(len(r["text"]) == 1, "one-byte default")
            else:
                r["form"] = "text"
                r["vclass"] = 4
        else:
            fail("default form: " + dv)
        check(r["form"] != "zero" or r["type"] != 2, "texts are not zero-filled")
    forms = {}
    for r in rows:
        k = r["form"]
        if k == "revision":
            k = "int32"
        forms[k] = forms.get(k, 0) + 1
    check(forms == {"zero": 328, "int32": 446, "int64": 9, "double": 196, "text": 24, "byte": 1,
                    "member": 79}, "defaults by form %s" % forms)
    vc = {}
    for r in rows:
        k = r["vclass"] if r["vclass"] < 5 else 5
        vc[k] = vc.get(k, 0) + 1
    check(vc == {0: 328, 1: 651, 3: 1, 4: 24, 5: 79}, "value classes %s" % vc)
    check(sum(1 for r in rows if r["form"] == "revision") == 1, "one computed default")

    # bit members: consecutive, ascending bits, defaults agree with the control's default
    byfield = {r["field"]: r for r in rows}
    bypub = {r["pub"]: r for r in rows if r["published"]}
    members = []
    for b in MEMBER_ORDER:
        ctl = bypub[BITFIELD[b]]
        check(ctl["form"] == "int32", "bit-field control default")
        bits = [r["bit"] for r in blockrows[b]]
        check(all(r["form"] == "member" for r in blockrows[b]), "members of " + b)
        check(bits == sorted(bits) and len(set(bits)) == len(bits), "ascending bits in " + b)
        for r in blockrows[b]:
            r["control"] = ctl["index"]
            members.append(r)
    check(len(members) == 79, "79 bit members")
    check(sum(1 for r in rows if r["form"] == "member") == 79, "members only in member blocks")
    check(bypub["HEURSELECT"]["index"] == 177 and bypub["PRESOLVEOPS"]["index"] == 76 and
          bypub["CUTSELECT"]["index"] == 141 and bypub["TREECUTSELECT"]["index"] == 142,
          "bit-field control descriptors")
    check(bypub["FEAPUMP"]["index"] == 890 and bypub["FEAPUMP"]["bit"] == 6, "FEAPUMP")
    check(bypub["LPITERLIMIT"]["index"] == 6, "LPITERLIMIT descriptor 6")
    check(byfield["mpserrorignore"]["index"] == 28 and not byfield["mpserrorignore"]["published"],
          "mpserrorignore")
    check(byfield["qmstat"]["index"] == 870, "qmstat last of ccom")
    check([r["index"] for r in blockrows["presolveops"] if r["bit"] == 24] == [960], "bit 24 member")

    # name rows: published three, unpublished two; no name twice even ignoring case
    names = []
    for r in rows:
        q = r["block"] + "_" + r["field"]
        if r["published"]:
            names.append((r, r["pub"]))
        names.append((r, q))
        names.append((r, r["field"]))
    check(len(names) == 2767, "2767 name rows, found %d" % len(names))
    seen = {}
    check(len({nm for r, nm in names}) == len(names), "no name row twice")
    for r, nm in names:
        k = nm.upper()
        check(seen.setdefault(k, r) is r, "name %s belongs to two parameters" % nm)
        check(len(nm) < 2056, "name length")

    write_public_header(out, rows)
    write_blocks_header(out, rows, blockrows)
    write_tables(out, rows, blockrows, names, members, lists_path)


def write_public_header(out, rows):
    with open(os.path.join(out, "qlvo_params.h"), "w") as f:
        f.write("/* qlvo_params.h - public ids of the problem controls and attributes.\n"
                " * Generated from opt/params/params.tsv; do not edit. */\n")
        f.write("#ifndef QLVO_PARAMS_H\n#define QLVO_PARAMS_H\n\n")
        f.write("/* Flags word of QLVOgetparamflags. */\n")
        for nm, v in (("INTEGER", 0x01), ("DOUBLE", 0x02), ("STRING", 0x04), ("ALWAYS08", 0x08),
                      ("ALWAYS10", 0x10), ("CONTROL", 0x20), ("INT64", 0x80)):
            f.write("#define QLVO_PARAMFLAG_%s 0x%02X\n" % (nm, v))
        f.write("\n/* Type codes of QLVOgetcontrolinfo and QLVOgetattribinfo. */\n")
        f.write("#define QLVO_TYPE_NOTDEFINED 0\n#define QLVO_TYPE_INT 1\n#define QLVO_TYPE_INT64 2\n"
                "#define QLVO_TYPE_DOUBLE 3\n#define QLVO_TYPE_STRING 4\n\n")
        for kindname, kind in (("Controls", 0), ("Attributes", 1)):
            f.write("/* %s. */\n" % kindname)
            for r in rows:
                if r["published"] and r["kind"] == kind:
                    f.write("#define QLVO_%s %d\n" % (r["pub"], r["id"]))
            f.write("\n")
        f.write("#endif /* QLVO_PARAMS_H */\n")


def write_blocks_header(out, rows, blockrows):
    with open(os.path.join(out, "params_blocks.h"), "w") as f:
        f.write("// params_blocks.h - the parameter block records of a problem.\n"
                "// Generated from opt/params/params.tsv; do not edit.\n#pragma once\n"
                "#include <cstddef>\n#include <cstdint>\n\n#include \"params/ca_text.h\"\n\n")
        f.write("typedef int64_t CaElemCount;  // counts and positions of matrix elements\n\n")
        f.write("constexpr int kParamCount = 1083;\nconstexpr int kParamBlockCount = 17;\n"
                "constexpr int kParamNameRowCount = 2767;\nconstexpr int kParamControlCount = 650;\n"
                "constexpr int kParamAttributeCount = 433;\nconstexpr int kParamBitMemberCount = 79;\n"
                "constexpr int kParamNoLink = 1083;\n\n")
        f.write("enum ParamBlockId {\n")
        for i, b in enumerate(BLOCKS):
            f.write("    kBlock_%s = %d,\n" % (b, i))
        f.write("};\n\n")
        for b in BLOCKS:
            f.write("struct ParamBlock_%s {\n" % b)
            for r in blockrows[b]:
                arr = "[5]" if r["field"] == "dbigmt" else ""
                f.write("    %s %s%s;  // %d %s\n" % (CTYPE[r["storage"]], r["field"], arr, r["id"],
                                                    r["pub"] if r["published"] else "-"))
            f.write("};\n")
            f.write("static_assert(sizeof(ParamBlock_%s) == %d);\n" % (b, blockrows[b][0]["blocksize"]))
            for r in blockrows[b]:
                f.write("static_assert(offsetof(ParamBlock_%s, %s) == %d);\n" % (b, r["field"], r["offset"]))
            f.write("\n")
        f.write("// The four bit-member blocks in one record.\nstruct AutoBitFieldBlocks {\n")
        for b in AUTOBIT_ORDER:
            f.write("    ParamBlock_%s %s;\n" % (b, b))
        f.write("};\n")
        pos = 0
        for b in AUTOBIT_ORDER:
            f.write("static_assert(offsetof(AutoBitFieldBlocks, %s) == %d);\n" % (b, pos))
            pos += blockrows[b][0]["blocksize"]
        f.write("\n// Descriptor indices of named parameters used by the code.\n")
        for r in rows:
            if r["published"]:
                f.write("constexpr int kParam_%s = %d;\n" % (r["pub"], r["index"]))
            else:
                f.write("constexpr int kParam_%s_%s = %d;\n" % (r["block"], r["field"], r["index"]))


def dbl_literal(v):
    s = repr(v)
    if s in ("inf", "-inf", "nan"):
        fail("non-finite default")
    check(struct.pack("<d", float(s)) == struct.pack("<d", v), "double round trip")
    if "e" not in s and "." not in s:
        s += ".0"
    return s


def read_lists(path):
    lists = {}
    cur = None
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if cur is None and not line.startswith("["):
            continue
        if line.startswith("[") and line.endswith("]"):
            cur = line[1:-1]
            lists[cur] = []
            continue
        lists[cur].extend(t.strip() for t in line.split(",") if t.strip())
    return lists


def write_tables(out, rows, blockrows, names, members, lists_path):
    bypub = {r["pub"]: r for r in rows if r["published"]}
    with open(os.path.join(out, "params_tables.cpp"), "w") as f:
        f.write("// params_tables.cpp - constant tables of the problem parameters.\n"
                "// Generated from opt/params/params.tsv; do not edit.\n"
                "#include \"params/ca_tables.h\"\n\n")
        # descriptor constants
        f.write("const ParamDescriptor kParamDescriptorConstants[kParamCount] = {\n")
        for r in rows:
            f.write("    {%d, %d, %d, %d, %d, %s, %s, %s, %d, %d, %d, %d, %d, %s, %d, %d, 0, kParamNoLink, -1, 0},\n" % (
                r["kind"], r["type"], r["bid"], r["bindex"], r["storage"], cstr(r["block"]), cstr(r["field"]),
                cstr(r["pub"]), r["offset"], r["size"], r["index"], r["id"],
                r["bindex"] + 1 if r["published"] else -1, cstr(r["domain"]), r["vclass"],
                1 if r["vclass"] == 4 else 0))
        f.write("};\n\n")
        f.write("const ParamNameRow paramNameTable[kParamNameRowCount + 1] = {\n")
        for r, nm in names:
            f.write("    {0x%02X, %d, %s},\n" % (r["flags"], r["index"], cstr(nm)))
        f.write("    {0, 0, \"NULL\"},\n};\n\n")
        f.write("const ParamIdRow paramIdTable[kParamCount] = {\n")
        for r in rows:
            f.write("    {0x%02X, %d, %d},\n" % (r["flags"], r["index"], r["id"]))
        f.write("};\n\n")
        # defaults
        f.write("const ParamDefault kParamDefaults[kParamCount] = {\n")
        for r in rows:
            form = r["form"]
            if form == "zero":
                f.write("    {kDefaultZero, 0, 0.0, nullptr},\n")
            elif form == "int32":
                f.write("    {kDefaultInt32, %d, 0.0, nullptr},\n" % r["ival"])
            elif form == "int64":
                f.write("    {kDefaultInt64, %dLL, 0.0, nullptr},\n" % r["ival"])
            elif form == "revision":
                f.write("    {kDefaultRevision, 0, 0.0, nullptr},\n")
            elif form == "double":
                f.write("    {kDefaultDouble, 0, %s, nullptr},\n" % dbl_literal(r["dval"]))
            elif form == "text":
                f.write("    {kDefaultText, 0, 0.0, %s},\n" % cstr(r["text"]))
            elif form == "byte":
                f.write("    {kDefaultByte, 0, 0.0, %s},\n" % cstr(r["text"]))
            else:
                f.write("    {kDefaultBitMember, %d, 0.0, nullptr},\n" % r["bit"])
        f.write("};\n\n")
        # reset and copy step lists
        ctl = [r for r in rows if r["kind"] == 0]
        att = [r for r in rows if r["kind"] == 1]
        f.write("const int16_t kParamControlIndices[kParamControlCount] = {\n")
        f.write(",".join(str(r["index"]) for r in ctl) + "};\n")
        f.write("const int16_t kParamAttributeIndices[kParamAttributeCount] = {\n")
        f.write(",".join(str(r["index"]) for r in att) + "};\n\n")
        f.write("const ParamCopyStep kParamControlCopySteps[kParamControlCount] = {\n")
        for r in ctl:
            f.write("    {%d, %d, %d, %d, %d},\n" % (r["index"], r["bid"], r["offset"], r["size"],
                                                  1 if r["storage"] == 6 else 0))
        f.write("};\nconst ParamCopyStep kParamAttributeCopySteps[kParamAttributeCount] = {\n")
        # attribute copy order: icom, dcom, ccom, dbar, ibar, icom_status, time_com
        for r in att:
            f.write("    {%d, %d, %d, %d, %d},\n" % (r["index"], r["bid"], r["offset"], r["size"],
                                                  1 if r["storage"] == 6 else 0))
        f.write("};\n\n")
        f.write("const ParamBitMember kParamBitMembers[kParamBitMemberCount] = {\n")
        for r in members:
            f.write("    {%d, %d, %d, %d},\n" % (r["bid"], r["index"], r["vclass"], r["control"]))
        f.write("};\n\n")
        # name lists of QLVOgetcalist_*
        lists = read_lists(lists_path)
        def emit_list(tag, entries, attr_flag_clear):
            f.write("const int kCaList_%s_ids[] = {" % tag + "".join("%d," % e[1] for e in entries) + "0};\n")
            f.write("const char *const kCaList_%s_names[] = {" % tag + "".join(cstr(e[0]) + "," for e in entries)
                    + "nullptr};\n")
            fl = []
            for e in entries:
                v = e[2]
                if attr_flag_clear and not (v & 0x20):
                    v &= ~0x10
                fl.append(v)
            f.write("const int kCaList_%s_flags[] = {" % tag + "".join("%d," % v for v in fl) + "0};\n")
            f.write("const int kCaList_%s_count = %d;\n\n" % (tag, len(entries)))
        nl = [(r["pub"], r["id"], r["flags"]) for r in rows if r["published"]]
        check(len(nl) == 601, "list n")
        emit_list("n", nl, False)
        dl = [(nm, r["id"], r["flags"]) for r, nm in names]
        emit_list("d", dl, False)
        cnames = lists["c"]
        check(len(cnames) == 348, "list c has %d" % len(cnames))
        cl = [(nm, bypub[nm]["id"], bypub[nm]["flags"]) for nm in cnames]
        check([bypub[nm]["index"] for nm in cnames] == sorted(bypub[nm]["index"] for nm in cnames),
              "list c in descriptor order")
        emit_list("c", cl, True)
        drop = set(lists["drop"])
        plain = [nm for nm in cnames if nm not in drop] + lists["add"]
        plain.sort(key=lambda nm: bypub[nm]["index"])
        check(len(plain) == 305, "list plain has %d" % len(plain))
        emit_list("plain", [(nm, bypub[nm]["id"], bypub[nm]["flags"]) for nm in plain], True)
        ol = []
        byid = {r["id"]: r for r in rows}
        for tok in lists["o"]:
            nm, pid = tok.rsplit(" ", 1)
            ol.append((nm, int(pid), byid[int(pid)]["flags"]))
        check(len(ol) == 142, "list o has %d" % len(ol))
        emit_list("o", ol, True)
        ex = lists["exceptions"]
        check(len(ex) == 53, "exceptions list has %d" % len(ex))
        f.write("const char *const kCaExceptionsList[] = {" + "".join(cstr(x) + "," for x in ex) + "nullptr};\n")
        guarded = set()
        for nm in lists["guarded"]:
            check(nm in bypub and bypub[nm]["kind"] == 1, "guarded name %s is a published attribute" % nm)
            guarded.add(bypub[nm]["index"])
        for r in rows:
            if r["kind"] == 1 and not r["published"]:
                guarded.add(r["index"])
        f.write("\nconst uint8_t kParamGuarded[kParamCount] = {" +
                ",".join("1" if r["index"] in guarded else "0" for r in rows) + "};\n")


if __name__ == "__main__":
    main()
