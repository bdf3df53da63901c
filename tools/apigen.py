#!/usr/bin/env python3
"""Expands the interface description (opt/api/interface.def) into the
argument records, descriptors, id-to-name table, array-size rules and entry
wrappers of the exported interface.

Usage: apigen.py <interface.def> <output folder> [<argtypes.def> [<cbkinds.def> <interface.doc> <messages.def>]]
Writes cf_generated.h, cf_tables.cpp and qlvo_functions.h; with the argument
type description also cf_argtypes.cpp (the call log's type table, shapes,
operation table and the per-argument bindings of every packed record). The
public header and the exported signatures come from apigen_public.py (typed
callback pointers from cbkinds.def, contracts from interface.doc with the
message numbers of messages.def). Fails
the build when ids, names or counts of the description are inconsistent."""
import shlex
import re
import sys

import apigen_public as pubgen

MAX_ID = 878
RESERVED = {12, 159, 160, 161, 185}
EXPECTED_DESCRIPTORS = 687   # recorded functions, ids 1-717 less the 64-bit twins
EXPECTED_VARIANTS = 25
EXPECTED_RECORDED = 712      # descriptors plus 64-bit twins
CB_OPS = ['setcb', 'getcb', 'addcb', 'removecb', 'getcbarray']

OBJ_CLASS = {'QLVOprob': 0, 'QLVOglobalenv': 1, 'QLVOmipsolpool': 2, 'QLVOnamelist': 4,
             'QLVOmipsolenum': 5, 'QLVOprobperturber': 6, 'QLVObranchobject': 7,
             'QLVOparman': 8, 'QLVOobject': -1}
# log type -> (C type in the 32-bit form, C type in the 64-bit form, argument kind)
SCALARS = {
    'int': ('int', 'int'), 'int64': ('long long', 'long long'), 'double': ('double', 'double'),
    'int32or64': ('int', 'long long'), 'enum_stop_type': ('int', 'int'), 'enum_obj_sense': ('int', 'int'),
    'int_out': ('int *', 'int *'), 'dbl_out': ('double *', 'double *'),
    'int64_out': ('long long *', 'long long *'),
    'int32or64_out': ('int *', 'long long *'), 'enum_parameter_type_out': ('int *', 'int *'),
    'const_chr_star': ('const char *', 'const char *'),
    'const_chr_star_out': ('const char **', 'const char **'),
    'void_star': ('void *', 'void *'), 'void_star_out': ('void **', 'void **'),
    'user_context_value': ('void *', 'void *'), 'user_context_value_out': ('void **', 'void **'),
    'fnptr': ('Cf_CallbackFcn', 'Cf_CallbackFcn'), 'fnptr_out': ('Cf_CallbackFcn *', 'Cf_CallbackFcn *'),
    'QLVOprob_out': ('QLVOprob *', 'QLVOprob *'), 'QLVOglobalenv_out': ('void **', 'void **'),
    'QLVOobject_out': ('void **', 'void **'), 'bool': ('int', 'int'),
    'QLVOnode': ('void *', 'void *'), 'QLVOnode_out': ('void **', 'void **'),
    'QLVOnamelist_out': ('QLVOnamelist *', 'QLVOnamelist *'), 'char': ('char', 'char'),
    'QLVOmipsolpool_out': ('void **', 'void **'), 'QLVOmipsolenum_out': ('void **', 'void **'),
    'QLVOprobperturber_out': ('void **', 'void **'), 'QLVObranchobject_out': ('void **', 'void **'),
    'QLVOparman_out': ('void **', 'void **'),
    'int_star': ('int *', 'int *'), 'dbl_star': ('double *', 'double *'),
    'const_dbl_star': ('const double *', 'const double *'),
    'QLVOcut': ('void *', 'void *'), 'QLVOboundsRef': ('void *', 'void *'),
    'QLVOboundsRef_out': ('void **', 'void **'),
}
ARRAYS = {'chr_array': ('char', 'char'), 'dbl_array': ('double', 'double'), 'int_array': ('int', 'int'),
          'int32or64_array': ('int', 'long long'), 'fnptr_array': ('Cf_CallbackFcn', 'Cf_CallbackFcn'),
          'user_context_value_array': ('void *', 'void *'), 'QLVOnode_array': ('void *', 'void *'),
          'QLVOcut_array': ('void *', 'void *')}
CTX = {'DEFAULT': 'FCXT_DEFAULT', 'ANY': 'FCXT_ANY', 'LOGCB': 'FCXT_LOGGING_CALLBACK',
       'BARRIER': 'FCXT_BARRIER'}


def fail(msg):
    sys.stderr.write('apigen: %s\n' % msg)
    sys.exit(1)


class Arg:
    def __init__(self, text):
        tok = text.split()
        self.name, self.type = tok[0], tok[1]
        self.opts = {}
        for t in tok[2:]:
            k, _, v = t.partition('=')
            self.opts[k] = v if _ else True
        self.is_obj = self.type in OBJ_CLASS
        if not (self.is_obj or self.type in SCALARS or self.type in ARRAYS or self.type in ('chr_star', 'str_array')):
            fail('unknown log type %s of argument %s' % (self.type, self.name))
        self.sized = self.type in ARRAYS or self.type == 'str_array' or (
            self.type == 'chr_star' and ('buf' in self.opts or 'bytes' in self.opts))
        if self.type == 'str_array' and 'names' not in self.opts:
            fail('names buffer %s without a names rule' % self.name)
        self.direction = 'out' if 'out' in self.opts else ('inout' if 'inout' in self.opts else 'in')

    def slots(self):
        """Size slots of the argument: a names buffer has two (total bytes,
        number of names) or, with fixed-width names, three (width first)."""
        if self.type != 'str_array':
            return [self.name]
        base = [self.name + '_bytes', self.name + '_count']
        return [self.name + '_width'] + base if self.opts['names'].startswith('fixed') else base

    def kind(self):
        if self.type == 'str_array':
            return 4
        if self.is_obj:
            return 1
        if self.type == 'chr_star':
            return 2
        if 'matstart' in self.opts:
            return 5
        if 'matcount' in self.opts or 'matindex' in self.opts:
            return 6
        return 3 if self.type in ARRAYS else 0

    def access(self):
        if not self.is_obj:
            return 'CF_ACCESS_NOTOBJECT'
        for k, v in (('read', 'CF_ACCESS_READ'), ('modify', 'CF_ACCESS_MODIFY'), ('noref', 'CF_ACCESS_NONE')):
            if k in self.opts:
                return v
        fail('object argument %s without access mode' % self.name)

    def ctype(self, wide):
        if self.is_obj:
            return self.type if self.type in ('QLVOprob', 'QLVOnamelist') else 'void *'
        if self.type == 'chr_star':
            return 'char *'
        if self.type == 'str_array':
            return 'const char *' if self.direction == 'in' else 'char *'
        if self.type in ARRAYS:
            base = ARRAYS[self.type][1 if wide else 0]
            if self.direction != 'in':
                return base + ' *'
            return base + ' const *' if base.endswith('*') else 'const ' + base + ' *'
        return SCALARS[self.type][1 if wide else 0]

    def ictype(self, wide, i64t=False):
        """C++ type of the argument in the implementation's signature: as the
        export's; with the line's i64t flag 64-bit integers are int64_t."""
        c = self.ctype(wide)
        return c.replace('long long', 'int64_t') if i64t else c

    def pass_expr(self, wide, i64t=False):
        c, i = self.ctype(wide), self.ictype(wide, i64t)
        if c != i and '*' in c:
            return 'reinterpret_cast<%s>(a.%s)' % (i, self.name)
        return 'a.' + self.name

    def width(self, wide):
        c = self.ctype(wide)
        return {'int': 4, 'char': 1}.get(c, 8)


class Fn:
    def __init__(self, fid, name, ctx, flags, args, twin=None):
        self.id, self.name, self.ctx, self.flags, self.args, self.twin = fid, name, ctx, flags, args, twin
        self.wide = twin is not None

    @property
    def desc(self):
        return self.twin if self.twin else self

    def flag(self, f):
        return self.desc.flags.get(f)

    def layout(self):
        off, al = 8, 4
        offs = []
        for a in self.args:
            w = a.width(self.wide)
            off = (off + w - 1) // w * w
            offs.append(off)
            off += w
            al = max(al, w)
        return offs, (off + al - 1) // al * al

    def sized_args(self):
        return [a for a in self.args if a.sized]


def parse(path):
    fns, names, cbtypes = [], {}, []
    plains = []

    def add_name(i, n):
        if i in names:
            fail('id %d given twice (%s, %s)' % (i, names[i], n))
        names[i] = n

    cur = None
    for ln, line in enumerate(open(path), 1):
        s = line.split('#', 1)[0].rstrip()
        if not s:
            continue
        if line.startswith((' ', '\t')):
            if cur is None or cur.args is None:
                fail('line %d: argument outside a described function' % ln)
            cur.args.append(Arg(s.strip()))
            continue
        tok = s.split()
        if tok[0] == 'fn':
            flags = {}
            for t in tok[4:]:
                k, _, v = t.partition('=')
                flags[k] = v if _ else True
            cur = Fn(int(tok[1]), tok[2], tok[3], flags, None if 'pending' in flags else [])
            if flags.get('noframe') and flags.get('impl'):
                plains.append(cur)  # a descriptor, and a plain export without frame
            if tok[3] not in CTX:
                fail('line %d: unknown context class %s' % (ln, tok[3]))
            fns.append(cur)
            add_name(cur.id, cur.name)
        elif tok[0] == 'reserved':
            cur = None
            if int(tok[1]) not in RESERVED:
                fail('line %d: id %s is not a reserved id' % (ln, tok[1]))
        elif tok[0] == 'nodesc':
            cur = None
            add_name(int(tok[1]), tok[2])
            flags = {}
            for t in tok[3:]:
                k, _, v = t.partition('=')
                flags[k] = v if _ else True
            if flags.get('impl'):
                # A plain export without frame or record: its argument lines follow.
                cur = Fn(int(tok[1]), tok[2], 'ANY', flags, [])
                plains.append(cur)
        elif tok[0] == 'family':
            cur = None
            fid = int(tok[2])
            if tok[1] == 'cbtype':
                for k in tok[3:]:
                    add_name(fid, 'QLVOCallbackFcn_' + k)
                    cbtypes.append((fid, k))
                    fid += 1
                continue
            # `impl` among the kinds: the registration layer exists, export the family.
            fam_impl = 'impl' in tok[3:]
            toks = [t for t in tok if t != 'impl']
            if toks[1] == 'cb':
                prefix, oarg, otype, kinds = toks[3], toks[4], toks[5], toks[6:]
                groups = [(prefix, oarg, otype, k, i) for i, k in enumerate(kinds)]
            else:
                kind = toks[3]
                groups = [tuple(g.split(':')) + (kind, 'CBCORE_KIND_MSGHANDLER') for g in toks[4:]]
            for prefix, oarg, otype, k, kindno in groups:
                ge = oarg == '-'
                fa = 'r_callbacks' if ge else 'r_cb_funcs'
                ca = 'r_context_values' if ge else 'r_cb_context_values'
                obj = [] if ge else [Arg('%s %s modify' % (oarg, otype))]
                fp = 'f_' + k
                bodies = [
                    ['%s fnptr' % fp, 'p user_context_value'],
                    ['%s fnptr_out' % fp, 'p user_context_value_out'],
                    ['%s fnptr' % fp, 'p user_context_value', 'priority int'],
                    ['%s fnptr' % fp, 'p user_context_value'],
                    ['%s fnptr' % fp, 'p user_context_value', 'r_numCallbacks int_out', 'maxNumCallbacks int',
                     '%s fnptr_array out opt len=maxNumCallbacks len1=min(maxNumCallbacks,dref(r_numCallbacks))' % fa,
                     '%s user_context_value_array out opt len=maxNumCallbacks len1=min(maxNumCallbacks,dref(r_numCallbacks))' % ca,
                     'r_cb_priority_values int_array out opt len=maxNumCallbacks len1=min(maxNumCallbacks,dref(r_numCallbacks))']]
                # Record sizes of the registration functions (without the object: 8 less).
                sizes = [32, 32, 40, 32, 72] if not ge else [24, 24, 32, 24, 64]
                for op, body, rec in zip(CB_OPS, bodies, sizes):
                    cbflags = {'group': 'cb', 'rec': str(rec), 'fkind': k}
                    if fam_impl:
                        cbflags.update({'impl': True, 'cbop': op, 'cbkind': str(kindno),
                                        'cbobj': None if ge else oarg})
                    f = Fn(fid, prefix + op + k, 'LOGCB', cbflags, obj + [Arg(b) for b in body])
                    fns.append(f)
                    add_name(fid, f.name)
                    fid += 1
        else:
            fail('line %d: unknown directive %s' % (ln, tok[0]))
    # 64-bit twins
    out = []
    for f in fns:
        out.append(f)
        if f.flags.get('has64'):
            tw = Fn(f.id + 1, f.name + '64', f.ctx, {}, f.args, twin=f)
            out.append(tw)
            add_name(tw.id, tw.name)
    return out, names, cbtypes, plains


def expr(text, fn, sizes_known=True):
    """Translates a length text into C++ over the packed record `a`."""
    argnames = {a.name for a in fn.args}
    out, toks = [], re.findall(r'[A-Za-z_]\w*|\d+|[-+*/(),]', text)
    i = 0
    while i < len(toks):
        t = toks[i]
        if t == 'dref':
            out.append('cf_dref(a.%s)' % toks[i + 2])
            i += 4
            continue
        if t == 'attr':
            prim = fn.args[0].name if fn.args and fn.args[0].is_obj else None
            out.append('cf_hook_prob_intattrib(%s, "%s")' % ('a.' + prim if prim else 'nullptr', toks[i + 2].upper()))
            i += 4
            continue
        if t == 'at':  # element idx of an array argument, 0 when it is NULL
            out.append('cf_at(a.%s, ' % toks[i + 2])
            i += 4
            continue
        if t == 'sum':  # sum of the first n entries of an array argument
            out.append('cf_sum(a.%s, ' % toks[i + 2])
            i += 4
            continue
        if t == 'min':
            out.append('cf_min64')
        elif t in argnames:
            out.append('(int64_t)a.%s' % t)
        elif re.match(r'[A-Za-z_]', t):
            fail('unknown name %s in length rule of %s' % (t, fn.name))
        else:
            out.append(t)
        i += 1
    return ''.join(out)


def slot_codes(fn, a, phase):
    """C++ length of each size slot of argument a."""
    if a.type != 'str_array':
        return [length_code(fn, a, phase)]
    form = a.opts['names'].split(':')
    count = 'cf_clamp(%s)' % expr(form[-1], fn)
    if form[0] == 'in':      # consecutive NUL-ended names given by the caller
        return ['cf_names_bytes(a.%s, %s)' % (a.name, count), count]
    if form[0] == 'out':     # consecutive names written into a buffer of form[1] bytes
        return ['cf_clamp((int64_t)a.%s)' % form[1], count]
    prim = 'a.' + fn.args[0].name
    width = '(8 * cf_clamp(cf_hook_prob_intattrib(%s, "NAMELENGTH")) + 1)' % prim
    return [width, '(%s * %s)' % (width, count), count]


def length_code(fn, a, phase):
    o = a.opts
    if 'buf' in o:
        return o['buf']
    if 'bytes' in o:
        return 'cf_clamp((int64_t)a.%s)' % o['bytes']
    if 'matstart' in o:
        if phase == 1:
            return '0'
        form = o['matstart'].split(':')
        if form[0] == 'ended':  # a matrix ended by its start array: n + 1 starts
            return '((int64_t)a.%s < 0 ? 0 : (int64_t)a.%s + 1)' % (form[1], form[1])
        _, n, cnt = form
        return 'cf_clamp(a.%s ? (int64_t)a.%s : (int64_t)a.%s + 1)' % (cnt, n, n)
    if 'matcount' in o:
        if phase == 1:
            return '0'
        st = next(x for x in fn.args if x.name == o['matcount'])
        return '(a.%s ? cf_clamp((int64_t)a.%s) : 0)' % (a.name, st.opts['matstart'].split(':')[1])
    if 'matindex' in o and 'len' not in o:
        if phase == 1:
            return '0'
        st = next(x for x in fn.args if x.name == o['matindex'])
        form = st.opts['matstart'].split(':')
        if form[0] == 'ended':
            return 'cf_ended_total(a.%s, (int64_t)a.%s)' % (st.name, form[1])
        _, n, cnt = form
        return 'cf_loader_total(a.%s, a.%s, (int64_t)a.%s)' % (st.name, cnt, n)
    rule = o.get('len1', o.get('len')) if phase == 1 else o.get('len')
    if rule is None:
        fail('array %s of %s has no length rule' % (a.name, fn.name))
    return 'cf_clamp(%s)' % expr(rule, fn)


def cb_call(f):
    """The callback-core call of one registration function."""
    fl = f.flags
    obj = 'a.' + fl['cbobj'] if fl['cbobj'] else 'nullptr'
    kind = fl['cbkind']
    fn = next(a.name for a in f.args if a.type in ('fnptr', 'fnptr_out'))
    op = fl['cbop']
    if op == 'setcb':
        return 'cbcore_set(%s, %s, reinterpret_cast<void *>(a.%s), a.p)' % (obj, kind, fn)
    if op == 'getcb':
        return 'cbcore_get(%s, %s, reinterpret_cast<void **>(a.%s), a.p)' % (obj, kind, fn)
    if op == 'addcb':
        return 'cbcore_add(%s, %s, reinterpret_cast<void *>(a.%s), a.p, a.priority)' % (obj, kind, fn)
    if op == 'removecb':
        return 'cbcore_remove(%s, %s, reinterpret_cast<void *>(a.%s), a.p)' % (obj, kind, fn)
    arrs = [a.name for a in f.args if a.type in ('fnptr_array', 'user_context_value_array')]
    return ('cbcore_getarray(%s, %s, reinterpret_cast<void *>(a.%s), a.p, a.r_numCallbacks, a.maxNumCallbacks, '
            'reinterpret_cast<void **>(a.%s), reinterpret_cast<void **>(a.%s), a.r_cb_priority_values)' % (
                obj, kind, fn, arrs[0], arrs[1]))


def main():
    src, outdir = sys.argv[1], sys.argv[2]
    fns, names, cbtypes, plains = parse(src)
    # Build-time checks of the description.
    for i in range(1, MAX_ID + 1):
        if i not in RESERVED and i not in names:
            fail('id %d has no name' % i)
    if len(set(names.values())) != len(names):
        fail('function names are not unique')
    recorded = [f for f in fns if f.id <= 717]
    variants = [f for f in recorded if f.twin]
    if len(recorded) != EXPECTED_RECORDED or len(variants) != EXPECTED_VARIANTS or \
            len(recorded) - len(variants) != EXPECTED_DESCRIPTORS:
        fail('expected %d recorded functions (%d descriptors, %d twins), found %d (%d twins)' % (
            EXPECTED_RECORDED, EXPECTED_DESCRIPTORS, EXPECTED_VARIANTS, len(recorded), len(variants)))
    for f in fns:
        if f.twin and f.name != f.twin.name + '64':
            fail('twin %s' % f.name)
    described = [f for f in fns if f.args is not None and not f.desc.flags.get('noframe')]
    sigs = pubgen.parse_cbkinds(sys.argv[4]) if len(sys.argv) > 5 else {}

    h = ['// Generated by tools/apigen.py from opt/api/interface.def. Do not edit.',
         '#pragma once', '#include <cstdint>', '#include "qlvo.h"', '#include "api/cf_frame.h"', '']
    cpp = ['// Generated by tools/apigen.py from opt/api/interface.def. Do not edit.',
           '#include "cf_generated.h"', '#include <cstdio>', '']
    exported = []  # the exports, in id order: declared in the public header

    # Id-to-name table.
    cpp.append('static const char *const kFunctionNames[%d] = {' % MAX_ID)
    for i in range(1, MAX_ID + 1):
        cpp.append('  "%s",' % names.get(i, 'UNKNOWN'))
    cpp += ['};', 'const char *cf_function_name(int id) {',
            '  unsigned k = static_cast<unsigned>(id) - 1u;',
            '  return k < %du ? kFunctionNames[k] : "UNKNOWN";' % MAX_ID, '}',
            'const int cf_named_function_count = %d;' % len(names),
            'const int cf_descriptor_count = %d;' % (len(recorded) - len(variants)),
            'const int cf_variant64_count = %d;' % len(variants), '']

    # Records and descriptors.
    for f in described:
        offs, size = f.layout()
        h.append('struct Cf_Args_%s {' % f.name)
        h.append('  int func_id;\n  int rec_size;')
        for a in f.args:
            h.append('  %s %s;' % (a.ctype(f.wide), a.name))
        h.append('};')
        h.append('static_assert(sizeof(Cf_Args_%s) == %d, "record size");' % (f.name, size))
        want = f.desc.flags.get('rec64' if f.wide else 'rec')
        if want:
            h.append('static_assert(sizeof(Cf_Args_%s) == %s, "record size given by the interface");' % (f.name, want))
        for a, o in zip(f.args, offs):
            h.append('static_assert(offsetof(Cf_Args_%s, %s) == %d);' % (f.name, a.name, o))
        sz = f.sized_args()
        if sz:
            h.append('struct Cf_ArrayArgSizes_%s {\n  int func_id;\n  int rec_size;' % f.name)
            nslots = sum(len(a.slots()) for a in sz)
            for a in sz:
                for sl in a.slots():
                    h.append('  int64_t %s;' % sl)
            h.append('};')
            h.append('static_assert(sizeof(Cf_ArrayArgSizes_%s) == %d);' % (f.name, 8 + 8 * nslots))
            if f.desc.flags.get('sizes'):
                h.append('static_assert(sizeof(Cf_ArrayArgSizes_%s) == %s);' % (f.name, f.desc.flags['sizes']))
        h.append('')
    # Argument descriptors and function descriptors of every described function.
    for f in fns:
        if f.twin or f.id > 717:
            continue
        if f.args:
            cpp.append('static const Cf_ArgDescriptor kArgs_%s[] = {' % f.name)
            for a in f.args:
                dirn = {'in': 0, 'out': 1, 'inout': 2}[a.direction]
                cpp.append('  {"%s", "%s", %d, %s, %d, %d, "%s"},' % (
                    a.type, a.name, a.kind(), a.access(), OBJ_CLASS.get(a.type, 0), dirn,
                    a.opts.get('len', a.opts.get('buf', a.opts.get('bytes', ''))) if a.sized else ''))
            cpp.append('};')
    cpp.append('const Cf_FunctionDescriptor cf_descriptors[] = {')
    index = {}
    for f in [g for g in fns if g.id <= 717 and not g.twin]:
        index[f.id] = len(index)
        nchecks = 0 if f.args is None else sum(1 for a in f.args if (a.is_obj and a.direction == 'in') or a.sized)
        cpp.append('  {0, "%s", %d, %d, %d, %s, %s, "%s", "%s", %d, %d},' % (
            f.name, 2 if f.flags.get('unguarded') else 1, 1 if f.flags.get('modifies') else 0,
            -1 if f.args is None else len(f.args),
            ('kArgs_%s' % f.name) if f.args else 'nullptr', CTX[f.ctx],
            f.flags.get('consumes', '_'), f.flags.get('legacy', ''), 1 if nchecks > 1 else 0,
            1 if f.args and any(a.sized for a in f.args) else 0))
    cpp.append('};')
    cpp.append('static const short kDescriptorIndex[718] = {')
    cpp.append(','.join(str(index.get(i, index.get(i - 1, -1) if i - 1 in index and
                                  names.get(i, '').endswith('64') else -1)) for i in range(718)))
    cpp += ['};', 'const Cf_FunctionDescriptor *cf_function_descriptor(int id) {',
            '  if (id < 1 || id > 717 || kDescriptorIndex[id] < 0) return nullptr;',
            '  return &cf_descriptors[kDescriptorIndex[id]];', '}', '']

    # Traits and entries.
    h.insert(6, 'extern const Cf_FunctionDescriptor cf_descriptors[];')
    for f in described:
        sz = f.sized_args()
        objs = [a for a in f.args if a.is_obj and a.direction == 'in']
        nchecks = len(objs) + len(sz)
        prim = 'a.%s' % f.args[0].name if f.args and f.args[0].is_obj else 'nullptr'
        d = f.desc
        h.append('struct Cf_Fn_%s {' % f.name)
        h.append('  using Args = Cf_Args_%s;' % f.name)
        h.append('  using Sizes = %s;' % ('Cf_ArrayArgSizes_' + f.name if sz else 'Cf_NoSizes'))
        h.append('  static constexpr int kId = %d;' % f.id)
        h.append('  static constexpr const char *kName = "%s";' % f.name)
        h.append('  static constexpr bool kHasSizes = %s;' % ('true' if sz else 'false'))
        h.append('  static constexpr bool kGuarded = %s;' % ('false' if d.flags.get('unguarded') else 'true'))
        h.append('  static constexpr bool kModifies = %s;' % ('true' if d.flags.get('modifies') else 'false'))
        h.append('  static constexpr int kNumObjects = %d;' % len(objs))
        h.append('  static constexpr int kContext = %s;' % CTX[d.ctx])
        h.append('  static const Cf_FunctionDescriptor *descriptor() { return &cf_descriptors[%d]; }' % index[d.id])
        h.append('  static void *primary([[maybe_unused]] const Args &a) { return %s; }' % prim)
        names_in = [a for a in sz if a.type == 'str_array' and a.opts['names'].startswith('in')]
        h.append('  static int64_t names_bound([[maybe_unused]] const Sizes *c) { return %s; }' % (
            'c->%s_bytes < 0 ? 0 : c->%s_bytes' % (names_in[0].name, names_in[0].name) if names_in else '-1'))
        h.append('  static int checks([[maybe_unused]] const Args &a, [[maybe_unused]] const Sizes *caller,')
        h.append('                    [[maybe_unused]] const Sizes &req, [[maybe_unused]] int checked,')
        h.append('                    [[maybe_unused]] Cf_ObjectRef *refs) {')
        h.append('    [[maybe_unused]] const Cf_FunctionDescriptor *fd = descriptor();')
        h.append('    [[maybe_unused]] int r = 0;')
        single = 1 if nchecks == 1 else 0
        for k, a in enumerate(f.args):
            if a in objs:
                # The clean in-use walk links the call's reference in the same locked section.
                h.append('    if (checked && (r = cf_hook_check_object(primary(a), a.%s, &fd->args[%d], kName, %d, %d,' % (
                    a.name, k, single, 1 if 'nullok' in a.opts else 0))
                h.append('                                             &refs[%d], refs, kNumObjects)) != 0) return r;' % objs.index(a))
        for a in f.args:
            # An output the call writes through (not marked opt) must not be NULL, in either mode.
            if a.type.endswith('_out') and not a.is_obj and 'opt' not in a.opts:
                h.append('    if (!a.%s && (r = cf_hook_null_output(primary(a), "%s", kName, %d)) != 0) return r;' % (
                    a.name, a.name, single))
        for a in sz:
            # Names given by the caller: the number of names is compared before the bytes.
            order = a.slots()[::-1] if a.type == 'str_array' and a.opts['names'].startswith('in') else a.slots()
            for sl in order:
                h.append('    if (caller->%s < 0 || (a.%s && checked && caller->%s < req.%s)) {' % (sl, a.name, sl, sl))
                h.append('      if ((r = cf_hook_size_failed(primary(a), "%s", kName, req.%s, caller->%s, %d)) != 0) return r;' % (
                    a.name, sl, sl, single))
                h.append('    }')
            # A NULL array the call must read or write (not marked opt) is refused
            # when its required length is positive, in either mode.
            if a.type == 'str_array' and a.direction == 'in' and 'opt' not in a.opts:
                h.append('    if (!a.%s && req.%s_count > 0 &&' % (a.name, a.name))
                h.append('        (r = cf_hook_size_failed(primary(a), "%s", kName, req.%s_count, 0, %d)) != 0) return r;' % (
                    a.name, a.name, single))
            if 'opt' not in a.opts and 'implnull' not in a.opts and a.type != 'str_array' and \
                    not (a.type == 'chr_star' and a.direction == 'out'):
                # A matrix of no vectors reads no start array.
                vecs = ' && (int64_t)a.%s > 0' % a.opts['matstart'].split(':')[1] if 'matstart' in a.opts else ''
                h.append('    if (!a.%s && req.%s > 0%s &&' % (a.name, a.name, vecs))
                h.append('        (r = cf_hook_size_failed(primary(a), "%s", kName, req.%s, 0, %d)) != 0) return r;' % (
                    a.name, a.name, single))
        if d.ctx != 'ANY' and prim != 'nullptr' and f.args[0].type == 'QLVOprob':
            h.append('    if (checked && %s && (r = cf_hook_context_check(%s, kContext, "%s")) != 0) return r;' % (
                prim, prim, d.name))
        h.append('    return 0;\n  }')
        h.append('  static void refs_remove([[maybe_unused]] const Args &a, [[maybe_unused]] Cf_ObjectRef *refs,')
        h.append('                          [[maybe_unused]] int result) {')
        for k, a in enumerate(objs):
            if a.access() == 'CF_ACCESS_NONE':
                continue
            # A consumed object is gone after a successful call; after a failed one it
            # survives and must not keep a reference into this frame.
            cond = 'refs[%d].object && result != 0' % k if 'consumed' in a.opts else 'refs[%d].object' % k
            h.append('    if (%s) cf_hook_ref_remove(a.%s, &refs[%d]);' % (cond, a.name, k))
        h.append('  }')
        h.append('  static int call(Args &a);')
        h.append('};')
        # Array-size rule.
        if sz:
            _, size = f.layout()
            cpp.append('static int cf_sizes_%s(int phase, void *args, void *sizes) {' % f.name)
            cpp.append('  if (!cf_record_size_ok("struct Cf_Args_%s", %d, args) ||' % (f.name, size))
            cpp.append('      !cf_record_size_ok("struct Cf_ArrayArgSizes_%s", %d, sizes)) return CF_RECORD_SIZE_ERROR;' % (
                f.name, 8 + 8 * sum(len(a.slots()) for a in sz)))
            cpp.append('  [[maybe_unused]] const auto &a = *static_cast<const Cf_Args_%s *>(args);' % f.name)
            cpp.append('  auto *s = static_cast<Cf_ArrayArgSizes_%s *>(sizes);' % f.name)
            cpp.append('  if (phase == 0) {')
            for a in sz:
                for sl, code in zip(a.slots(), slot_codes(f, a, 0)):
                    cpp.append('    s->%s = %s;' % (sl, code))
            cpp.append('  } else {')
            for a in sz:
                for sl, code in zip(a.slots(), slot_codes(f, a, 1)):
                    cpp.append('    s->%s = %s;' % (sl, code))
            if f.desc.flags.get('query'):
                # Counts that only the problem's data can give (infeasibilities, IIS, quadratic rows).
                # Only a live problem's data is read (the rules run before the handle checks).
                prim_q = 'a.%s' % f.args[0].name if f.args and f.args[0].is_obj else 'nullptr'
                cpp.append('  }\n  return cf_hook_live_problem(%s) ? cf_hook_size_query(%d, phase, args, sizes) : 0;\n}' % (
                    prim_q, f.id))
            else:
                cpp.append('  }\n  return 0;\n}')
        if d.flags.get('impl'):
            params = pubgen.export_params(f, sigs)
            # impl=<function> names the implementation; else <name>_internal.
            target = d.flags['impl'] if d.flags['impl'] is not True else None
            target = (target + ('64' if f.wide else '')) if target else f.name + '_internal'
            i64t = bool(d.flags.get('i64t'))
            iparams = ', '.join('%s %s' % (a.ictype(f.wide, i64t), a.name) for a in f.args) or 'void'
            if d.flags.get('cbop'):
                # Registration functions of a callback family call the callback core.
                h.append('inline int Cf_Fn_%s::call(Args &a) { return %s; }' % (f.name, cb_call(f)))
            else:
                h.append('int %s(%s);' % (target, iparams))
                h.append('inline int Cf_Fn_%s::call([[maybe_unused]] Args &a) { return %s(%s); }' % (
                    f.name, target, ', '.join(a.pass_expr(f.wide, i64t) for a in f.args)))
            exported.append(f)
            fill = pubgen.record_fill(f, sigs)
            cpp.append('extern "C" QLVO_API int %s(%s) {' % (f.name, params))
            cpp.append('  Cf_Args_%s a{%d, static_cast<int>(sizeof(Cf_Args_%s))%s};' % (f.name, f.id, f.name, fill))
            if d.flags.get('captureinit'):
                # A successful initialisation makes the calling thread the recorder's init thread.
                cpp.append('  const int r = cf_frame_run<Cf_Fn_%s, &Cf_Fn_%s::call>(a, nullptr);' % (f.name, f.name))
                cpp.append('  if (r == 0) cf_logging_CaptureInitThread();\n  return r;\n}')
            else:
                cpp.append('  return cf_frame_run<Cf_Fn_%s, &Cf_Fn_%s::call>(a, nullptr);\n}' % (f.name, f.name))
            if sz:
                sparams = pubgen.sizes_params(f, sigs)
                cpp.append('extern "C" QLVO_API int %s_witharraysizes(%s) {' % (f.name, sparams))
                cpp.append('  Cf_Args_%s a{%d, static_cast<int>(sizeof(Cf_Args_%s))%s};' % (f.name, f.id, f.name, fill))
                cpp.append('  Cf_ArrayArgSizes_%s c{%d, static_cast<int>(sizeof(Cf_ArrayArgSizes_%s))%s};' % (
                    f.name, f.id, f.name, ''.join(', (int64_t)%s_size' % sl for a in sz for sl in a.slots())))
                cpp.append('  return cf_frame_run<Cf_Fn_%s, &Cf_Fn_%s::call>(a, &c);\n}' % (f.name, f.name))
        h.append('')
    # Record sizes of every generated record, for the table tests.
    cpp.append('const Cf_RecordSizeRow cf_record_sizes[] = {')
    for f in described:
        cpp.append('  {%d, "%s", sizeof(Cf_Args_%s), %s},' % (
            f.id, f.name, f.name, ('sizeof(Cf_ArrayArgSizes_%s)' % f.name) if f.sized_args() else '0'))
    cpp.append('};')
    cpp.append('const int cf_record_size_count = %d;' % len(described))
    # Every guarded export called with all-zero arguments (the guard's table test).
    guarded = [f for f in described if f.desc.flags.get('impl') and not f.desc.flags.get('unguarded')]
    for f in guarded:
        cpp.append('static int cf_zero_%s() { return %s(%s); }' % (
            f.name, f.name, ', '.join('static_cast<%s>(0)' % pubgen.public_type(a, f, sigs) for a in f.args)))
    cpp.append('const Cf_ZeroCall cf_zero_calls[] = {')
    for f in guarded:
        cpp.append('  {%d, "%s", &cf_zero_%s},' % (f.id, f.name, f.name))
    cpp.append('  {0, nullptr, nullptr}};')
    cpp.append('const int cf_zero_call_count = %d;' % len(guarded))
    # Plain exports: no frame, no record; the export calls its implementation.
    for f in plains:
        params = ', '.join('%s %s' % (a.ctype(False), a.name) for a in f.args) or 'void'
        i64t = bool(f.flags.get('i64t'))
        iparams = ', '.join('%s %s' % (a.ictype(False, i64t), a.name) for a in f.args) or 'void'
        target = f.flags['impl'] if f.flags['impl'] is not True else f.name + '_internal'
        h.append('int %s(%s);' % (target, iparams))
        f.plain = True
        exported.append(f)
        cpp.append('extern "C" QLVO_API int %s(%s) {' % (f.name, params))
        cpp.append('  [[maybe_unused]] Cf_Args_Plain_%s a{%s};' % (f.name, ', '.join(a.name for a in f.args)))
        cpp.append('  return %s(%s);\n}' % (target, ', '.join(a.pass_expr(False, i64t) for a in f.args)))
        h.append('struct Cf_Args_Plain_%s {%s};' % (f.name, ''.join(' %s %s;' % (a.ctype(False), a.name) for a in f.args)))
    cpp.append('extern "C" QLVO_API int QLVOcf_getarraysizes(int funcID, int phase, void *args, void *sizes) {')
    cpp.append('  switch (funcID) {')
    for f in described:
        if f.sized_args():
            cpp.append('    case %d: return cf_sizes_%s(phase, args, sizes);' % (f.id, f.name))
    cpp += ['    default: return 0;', '  }', '}']
    h.insert(5, '#include <cstddef>\n#include "api/cf_sizes_support.h"\n')
    if any(f.flags.get('cbop') for f in fns):
        # The callback core behind the registration functions of the callback families.
        h.insert(6, '#include "callback/cbcore.h"')
    for name, lines in (('cf_generated.h', h), ('cf_tables.cpp', cpp)):
        with open('%s/%s' % (outdir, name), 'w') as fh:
            fh.write('\n'.join(lines) + '\n')
    exported.sort(key=lambda f: f.id)
    msgs = pubgen.parse_messages(sys.argv[6]) if len(sys.argv) > 6 else {}
    docs = pubgen.parse_docs(sys.argv[5], {f.name: f for f in exported}, msgs) if len(sys.argv) > 5 else []
    pubgen.emit_public_header('%s/qlvo_functions.h' % outdir, exported, sigs, docs)
    if len(sys.argv) > 3:
        lines = emit_argtypes(sys.argv[3], described, [k for _, k in cbtypes], index)
        with open('%s/cf_argtypes.cpp' % outdir, 'w') as fh:
            fh.write('\n'.join(lines) + '\n')


ARGTYPE_COUNT = 343   # type ids 0-342
ARGTYPE_ROOTS = 38    # types with their own operation entry


def parse_argtypes(path, cbkinds):
    """The argument-type records: (id, name, C type, base name or None,
    shape tuple or None, enumeration name, resource kind name)."""
    recs = []

    def add(i, name, ctype, base=None, shape=None, enum=None, res=None):
        if i != len(recs):
            fail('%s: type id %d out of order (expected %d)' % (path, i, len(recs)))
        recs.append((i, name, ctype, base, shape, enum, res))

    for ln, line in enumerate(open(path), 1):
        s = line.split('#', 1)[0].strip()
        if not s:
            continue
        tok = shlex.split(s)
        if tok[0] == 'root':
            shape = tuple(int(x) for x in tok[4].split(','))
            forms = tuple(tok[5].split(',')) if len(tok) > 5 else (None, None)
            add(int(tok[1]), tok[2], tok[3], shape=shape + forms)
        elif tok[0] == 'type':
            res = tok[2].split('_')[0] if tok[4].startswith('QLVOresourceRef') else None
            add(int(tok[1]), tok[2], tok[3], base=tok[4], res=res)
        elif tok[:2] == ['family', 'enum']:
            i = int(tok[2])
            for n in tok[3:]:
                add(i, n, 'int', base='int', enum=n)
                add(i + 1, n + '_out', 'int*', base='int_out', enum=n)
                i += 2
        elif tok[:2] == ['family', 'object']:
            i = int(tok[2])
            for n in tok[3:]:
                add(i, n, n, base='QLVOobject')
                add(i + 1, n + '_out', n + '*', base='QLVOobject_out')
                i += 2
        elif tok[:2] == ['family', 'callback']:
            i = int(tok[2])
            for k in cbkinds:
                n = 'QLVOCallbackFcn_' + k
                add(i, n, n, base='QLVOCallbackFcn')
                add(i + 1, n + '_out', n + ' *', base='QLVOCallbackFcn_out')
                add(i + 2, n + '_array', n + ' *', base='QLVOCallbackFcn_array')
                i += 3
        else:
            fail('%s line %d: unknown directive %s' % (path, ln, tok[0]))
    byname = {r[1]: r for r in recs}
    if len(recs) != ARGTYPE_COUNT or len(byname) != ARGTYPE_COUNT:
        fail('%s: expected %d unique argument types, found %d' % (path, ARGTYPE_COUNT, len(recs)))
    roots = [r for r in recs if r[4]]
    if len(roots) != ARGTYPE_ROOTS:
        fail('%s: expected %d root types, found %d' % (path, ARGTYPE_ROOTS, len(roots)))
    for r in recs:
        if r[3] and (r[3] not in byname or not byname[r[3]][4]):
            fail('%s: base %s of %s is not a root type' % (path, r[3], r[1]))
        if r[4] and r[4][4] and (r[4][4] not in byname or r[4][5] not in byname):
            fail('%s: width forms of %s unknown' % (path, r[1]))
    return recs, byname


def table_type(arg, byname, fkind):
    """The argument type of an interface argument: the interface's short log
    names of callback pointers and text buffers resolved to table names."""
    t = arg.type
    if t.startswith('fnptr'):
        suffix = t[len('fnptr'):]
        for k in ([fkind, 'mse_' + fkind, fkind.replace('user_', '', 1)] if fkind else []):
            if 'QLVOCallbackFcn_' + k in byname:
                return 'QLVOCallbackFcn_' + k + suffix
        return 'QLVOCallbackFcn' + suffix
    if t == 'chr_star':
        return 'chr_star_in_out' if arg.direction == 'inout' else 'chr_star'
    if t not in byname:
        fail('argument %s: log type %s has no argument type' % (arg.name, t))
    return t


def emit_argtypes(path, described, cbkinds, index):
    recs, byname = parse_argtypes(path, cbkinds)
    roots = [r for r in recs if r[4]]

    def root_of(r):
        return byname[r[3]] if r[3] else r

    out = ['// Generated by tools/apigen.py from opt/api/argtypes.def and opt/api/interface.def. Do not edit.',
           '#include "cf_generated.h"', '#include "api/cf_arg_logging.h"', '']
    for r in roots:
        out.append('extern const Cf_ArgTypeOps cf_argops_%s;' % r[1])
    shapes = []
    for r in roots:
        if r[4] not in shapes:
            shapes.append(r[4])
    enums = [r[5] for r in recs if r[5] and not r[1].endswith('_out')]
    res = sorted({r[6] for r in recs if r[6]})
    out.append('static const Cf_ArgEnumInfo kEnums[%d] = {%s};' % (len(enums), ', '.join('{"%s"}' % e for e in enums)))
    out.append('static const Cf_ArgResourceKind kResources[%d] = {%s};' % (len(res), ', '.join('{"%s"}' % e for e in res)))
    out.append('static const Cf_ArgShape kShapes[%d] = {' % len(shapes))
    for sh in shapes:
        f32 = '&cf_ArgTypeTable[%d]' % byname[sh[4]][0] if sh[4] else 'nullptr'
        f64 = '&cf_ArgTypeTable[%d]' % byname[sh[5]][0] if sh[5] else 'nullptr'
        out.append('  {%d, %d, %d, %d, %s, %s},' % (sh[0], sh[1], sh[2], sh[3], f32, f64))
    out.append('};')
    # Descriptors of the callback types (their argument lists are not described yet).
    out.append('static const Cf_FunctionDescriptor kCallbackTypes[%d] = {' % len(cbkinds))
    out += ['  {1, "QLVOCallbackFcn_%s", 2, 0, -1, nullptr, FCXT_ANY, "_", "", 0, 0},' % k for k in cbkinds]
    out.append('};')

    def callback_of(r):
        for i, k in enumerate(cbkinds):
            if r[1] in ('QLVOCallbackFcn_' + k, 'QLVOCallbackFcn_%s_out' % k, 'QLVOCallbackFcn_%s_array' % k):
                return '&kCallbackTypes[%d]' % i
        return 'nullptr'
    out.append('const Cf_ArgType cf_ArgTypeTable[%d] = {' % ARGTYPE_COUNT)
    for r in recs:
        root = root_of(r)
        out.append('  {%d, "%s", "%s", %s, &kShapes[%d], %s, %s, %s},' % (
            r[0], r[1], r[2], '&cf_ArgTypeTable[%d]' % root[0] if r[3] else 'nullptr',
            shapes.index(root[4]), callback_of(r), '&kEnums[%d]' % enums.index(r[5]) if r[5] else 'nullptr',
            '&kResources[%d]' % res.index(r[6]) if r[6] else 'nullptr'))
    out.append('};')
    out.append('const Cf_ArgTypeOps *const cf_ArgTypeOpsTable[%d] = {' % ARGTYPE_COUNT)
    out += ['  &cf_argops_%s,' % root_of(r)[1] for r in recs]
    out.append('};')
    out.append('const int cf_ArgTypeRootIds[%d] = {%s};' % (ARGTYPE_ROOTS, ', '.join(str(r[0]) for r in roots)))
    out.append('')
    # Bindings: one per argument of every packed record, the 64-bit twins with their own offsets.
    rows = []
    for f in described:
        if not f.args or f.id > 717:
            continue
        d = f.desc
        sized = f.sized_args()
        out.append('static const Cf_ArgBinding kBind_%s[%d] = {' % (f.name, len(f.args)))
        for k, a in enumerate(f.args):
            tid = byname[table_type(a, byname, d.flags.get('fkind'))][0]
            size_off = 'offsetof(Cf_ArrayArgSizes_%s, %s)' % (f.name, a.slots()[0]) if a in sized else '-1'
            layout = 0 if a.type != 'str_array' else (1 if a.opts['names'].startswith('fixed') else 2)
            out.append('  {&cf_descriptors[%d], &cf_descriptors[%d].args[%d], %d, %d, &cf_ArgTypeOpsTable[%d], '
                       'offsetof(Cf_Args_%s, %s), %s, %d},' % (index[d.id], index[d.id], k, 1 if f.wide else 0, tid,
                                                               tid, f.name, a.name, size_off, layout))
        out.append('};')
        rows.append((f.id, f.name, len(f.args)))
    out.append('static const Cf_FunctionBindings kBindings[%d] = {' % len(rows))
    out += ['  {%d, kBind_%s, %d},' % (i, n, c) for i, n, c in rows]
    out.append('};')
    out.append('const Cf_FunctionBindings *cf_function_bindings(int func_id) {')
    out.append('  static const short kIndex[718] = {%s};' % ','.join(
        str(next((j for j, row in enumerate(rows) if row[0] == i), -1)) for i in range(718)))
    out.append('  if (func_id < 1 || func_id > 717 || kIndex[func_id] < 0) return nullptr;')
    out.append('  return &kBindings[kIndex[func_id]];\n}')
    out.append('const int cf_function_bindings_count = %d;' % len(rows))
    return out


if __name__ == '__main__':
    main()
