"""Public side of the interface generator (used by tools/apigen.py): the
exported signatures as callers see them and the installed header
qlvo_functions.h.

The header declares every exported function of the interface description
(opt/api/interface.def) with a contract comment made of two parts:
- what the description itself knows, written out for each argument: object
  handles and their access, directions, array element types and length rules
  ("length last-first+1", "may be NULL"), text buffers and their sizes, name
  buffers and their layouts; so the lengths printed are the lengths the entry
  frame checks;
- the prose of opt/api/interface.doc (what the function does, notes on
  arguments, the return values), keyed by function and argument names that are
  checked against the description: a contract naming a function or argument
  the description does not have fails the build. Messages are named there by
  their catalogue names ({MSG_NOPROBLEMINPUT}) and written out as the number a
  user sees printed (opt/msg/messages.def), or as their text when they print
  no number of their own.
Callback registration functions take the typed callback pointers declared
here from the callback-kind description (opt/callback/cbkinds.def).
Documented functions come first, in the order and sections of the contracts
file; the remaining exports follow with their argument lines only."""
import copy
import fnmatch
import re
import sys
import textwrap

GENERIC_CB = 'Cf_CallbackFcn'   # callback pointer of a kind whose signature is not described
WIDTH = 100                     # line width of the generated header
CB_TYPEDEF = 'QLVOcbfn_'        # prefix of the typed callback pointers


def fail(msg):
    sys.stderr.write('apigen: %s\n' % msg)
    sys.exit(1)


# ---- callback signatures -------------------------------------------------------------------

def _macro_calls(text, macro):
    """Argument lists (top-level comma split) of every macro(...) call in text."""
    out = []
    for m in re.finditer(r'\b%s\(' % macro, text):
        depth, i, start, parts = 1, m.end(), m.end(), []
        while depth:
            c = text[i]
            if c == '(':
                depth += 1
            elif c == ')':
                depth -= 1
            elif c == ',' and depth == 1:
                parts.append(text[start:i].strip())
                start = i + 1
            i += 1
        parts.append(text[start:i - 1].strip())
        out.append(parts)
    return out


def parse_cbkinds(path):
    """{kind: (result type, full parameter list)} of the kinds with a described signature."""
    text = '\n'.join(line.split('//', 1)[0] for line in open(path))
    text = re.sub(r'^\s*#.*$', '', text, flags=re.M)
    sigs = {}
    for p in _macro_calls(text, 'CB_KIND'):
        extra = p[6].strip()[1:-1].strip().lstrip(',')
        sigs[p[0]] = (p[5], _params('QLVOprob prob, void *data' + (', ' + extra if extra.strip() else '')))
    for p in _macro_calls(text, 'CB_SIGNATURE'):
        sigs[p[0]] = (p[1], _params(p[2].strip()[1:-1]))
    return sigs


def _params(text):
    """A parameter list on one line, single-spaced."""
    return ', '.join(re.sub(r'\s+', ' ', x).strip() for x in text.split(','))


def _param(ctype, name):
    ctype = re.sub(r'\*\s+\*', '**', ctype)
    return ctype + name if ctype.endswith('*') else '%s %s' % (ctype, name)


def _decl(head, params):
    """head(params); wrapped at the header's width, continuation under the first parameter."""
    line = '%s(%s);' % (head, params)
    if len(line) <= WIDTH:
        return [line]
    out, cur, pad = [], head + '(', ' ' * (len(head) + 1)
    parts = params.split(', ')
    for i, part in enumerate(parts):
        piece = part + (', ' if i + 1 < len(parts) else ');')
        if len(cur) + len(piece.rstrip()) > WIDTH and cur.strip() and not cur.endswith('('):
            out.append(cur.rstrip())
            cur = pad
        cur += piece
    out.append(cur)
    return out


def cb_kind(fn):
    return fn.desc.flags.get('fkind')


def public_type(a, fn, sigs):
    """C type of argument a in the export's signature: the record's type, with
    a typed callback pointer where the kind's signature is described."""
    c = a.ctype(fn.wide)
    k = cb_kind(fn)
    if a.type.startswith('fnptr') and k in sigs:
        return c.replace(GENERIC_CB, CB_TYPEDEF + k)
    return c


def export_params(fn, sigs):
    return ', '.join(_param(public_type(a, fn, sigs), a.name) for a in fn.args) or 'void'


def sizes_params(fn, sigs):
    return ', '.join(_param(public_type(a, fn, sigs), a.name) +
                     (''.join(', int %s_size' % sl for sl in a.slots()) if a.sized else '') for a in fn.args)


def record_fill(fn, sigs):
    """Initialisers of the packed record from the export's arguments."""
    out = []
    for a in fn.args:
        pt, rt = public_type(a, fn, sigs), a.ctype(fn.wide)
        out.append(', ' + (a.name if pt == rt else 'reinterpret_cast<%s>(%s)' % (rt, a.name)))
    return ''.join(out)


# ---- contracts -----------------------------------------------------------------------------

NO_NUMBER = 9999   # printed number of a catalogue message that has none of its own


def parse_messages(path):
    """{catalogue name: what the header says of the message}: its printed number,
    or its text up to the first line break when it prints no number."""
    out = {}
    for line in open(path, encoding='utf-8'):
        if line.startswith('#') or not line.strip():
            continue
        f = line.rstrip('\n').split('\t')
        text = f[6].strip()[1:-1].split('\\n')[0]
        out[f[1]] = '"%s"' % text if int(f[3]) == NO_NUMBER else f[3]
    return out


def _messages(text, msgs, where):
    def sub(m):
        if m.group(1) not in msgs:
            fail('%s: unknown message %s' % (where, m.group(1)))
        return msgs[m.group(1)]
    return re.sub(r'\{(\w+)\}', sub, text)

class Doc:
    """One contract: explicit names, or patterns ('QLVO*setcb*') whose matches not
    documented otherwise are grouped by callback kind (one group when they are
    no registration functions), <kind> and <type> in the text standing for the
    kind and its callback type."""
    def __init__(self, names, section):
        self.names, self.section = names, section
        self.text, self.args, self.ret = [], {}, []
        self.patterns = []

    def for_kind(self, kind, cbtype):
        d = copy.copy(self)
        sub = lambda lines: [t.replace('<kind>', kind).replace('<type>', cbtype) for t in lines]
        d.text, d.ret = sub(self.text), sub(self.ret)
        d.args = {k: sub(v) for k, v in self.args.items()}
        return d


class Section:
    def __init__(self, title):
        self.title, self.intro = title, []


def parse_docs(path, exported, msgs):
    """The contracts file: sections ('== Title' with indented lines of rules common
    to the section before its first entry; a line of "|" breaks a paragraph), entries 'QLVOa[, QLVOb]: text' with
    indented continuation lines, '@arg text' notes and '@return text'."""
    docs, section, cur, target = [], None, None, None
    for ln, line in enumerate(open(path), 1):
        if line.startswith('#') or not line.strip():
            continue
        line = _messages(line, msgs, '%s line %d' % (path, ln))
        s = line.strip()
        if line.startswith('== '):
            section, cur = Section(s[3:]), None
            docs.append(section)
            continue
        if not line[0].isspace():
            m = re.match(r'([A-Za-z_0-9*, ]+):(.*)$', s)
            if not m:
                fail('%s line %d: expected "name: text"' % (path, ln))
            names = [n.strip() for n in m.group(1).split(',')]
            patterns = [n for n in names if '*' in n]
            for n in names:
                if n not in exported and not fnmatch.filter(exported, n):
                    fail('%s line %d: %s is not an exported function of the description' % (path, ln, n))
            cur = Doc([n for n in names if n not in patterns], section)
            cur.patterns = patterns
            docs.append(cur)
            target = cur.text
            target.append(m.group(2).strip())
            continue
        if cur is None and section is not None:
            section.intro.append(s)
            continue
        if cur is None:
            fail('%s line %d: text outside an entry' % (path, ln))
        m = re.match(r'@(\w+)\s*(.*)$', s)
        if m and m.group(1) == 'return':
            target = cur.ret
            target.append(m.group(2))
        elif m:
            arg = m.group(1)
            covered = cur.names + [n for p in cur.patterns for n in fnmatch.filter(exported, p)]
            if not any(arg in (a.name for a in exported[n].args) for n in covered):
                fail('%s line %d: %s has no argument %s' % (path, ln, '/'.join(cur.names), arg))
            target = cur.args.setdefault(arg, [])
            target.append(m.group(2))
        else:
            target.append(s)
    seen = {}
    for d in docs:
        for n in getattr(d, 'names', []):
            if n in seen:
                fail('%s: %s has two contracts' % (path, n))
            seen[n] = d
    return docs


def _len_text(rule):
    """A length rule of the description in the caller's words."""
    t = re.sub(r'attr\((\w+)\)', r'\1', rule)
    t = re.sub(r'dref\((\w+)\)', r'*\1', t)
    t = re.sub(r'at\((\w+),\s*([^)]*)\)', r'\1[\2]', t)
    t = re.sub(r'sum\((\w+),\s*([^)]*)\)', r'sum of \1[0..\2-1]', t)
    return t.replace(',', ', ')


def arg_facts(fn, a, sigs):
    """What the description says of argument a, or '' when nothing beyond its type
    (an object handle is only described when the call ends it or takes NULL)."""
    o = a.opts
    facts = []
    if a.is_obj:
        if 'consumed' in o:
            facts.append('ended by the call')
        if 'nullok' in o:
            facts.append('may be NULL')
        return ', '.join(f for f in facts if f)
    if a.type == 'str_array':
        form = o['names'].split(':')
        count = _len_text(form[-1])
        if form[0] == 'in':
            facts.append('in: %s NUL-terminated names one after another' % count)
        elif form[0] == 'out':
            facts.append('out: %s NUL-terminated names one after another in %s bytes' % (count, form[1]))
        else:
            facts.append('out: %s names in slots of 8*NAMELENGTH+1 characters' % count)
    elif a.type == 'chr_star':
        size = o.get('buf') or o.get('bytes')
        facts.append('%s: text buffer of %s bytes' % ('in-out' if a.direction == 'inout' else 'out', size))
    elif a.sized:
        elem = re.sub(r'\s*\*$', '', public_type(a, fn, sigs).replace('const ', '')).strip()
        dirn = {'in': 'in', 'out': 'out', 'inout': 'in-out'}[a.direction]
        if 'matstart' in o:
            form = o['matstart'].split(':')
            n = form[1]
            length = '%s+1 starts' % n if form[0] == 'ended' else \
                '%s starts when %s is given, else %s+1' % (n, form[2], n)
        elif 'matcount' in o:
            st = next(x for x in fn.args if x.name == o['matcount'])
            length = '%s lengths' % st.opts['matstart'].split(':')[1]
        elif 'matindex' in o and 'len' not in o:
            length = 'one entry per matrix element given by %s' % o['matindex']
        elif o.get('len') == '0':
            length = 'length not checked'
        else:
            length = 'length ' + _len_text(o['len'])
            if a.direction != 'in' and 'len1' in o and o['len1'] != o['len']:
                length += ' (%s written)' % _len_text(o['len1'])
        facts.append('%s: %s, %s' % (dirn, elem, length))
        if 'opt' in o:
            facts.append('may be NULL')
    elif a.type.endswith('_out') or a.type in ('int_star', 'dbl_star'):
        facts.append('out')
    return ', '.join(facts)


def _wrap(text, first, rest):
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False) or [first.rstrip()]


def contract_comment(fns, doc, sigs):
    """The comment above one documented entry (fns: the functions it covers)."""
    lines = _wrap(' '.join(doc.text), '/* ', ' * ') if doc and doc.text else []
    if doc and getattr(doc, 'brief', None):
        lines = _wrap(' '.join(doc.text) + ' Arguments as for the %s callbacks above.' % doc.brief, '/* ', ' * ')
        lines[-1] += ' */'
        return lines
    # One line per argument name of the group; facts that differ between the
    # group's functions (an input of one, an output of another) are left out.
    facts = {}
    for fn in [f for f in fns if not f.twin] or fns:  # a 64-bit twin differs only in its widths
        for a in fn.args:
            facts.setdefault(a.name, set()).add(arg_facts(fn, a, sigs))
    args, width = [], 0
    for name, found in facts.items():
        note = ' '.join(doc.args.get(name, [])) if doc else ''
        text = '; '.join(t for t in (found.pop() if len(found) == 1 else '', note) if t)
        if text:
            args.append((name, text))
            width = max(width, len(name))
    if not lines and not args:
        return []
    if not lines:
        lines = ['/* Arguments:']
    for name, text in args:
        lines += _wrap(text, ' *   %-*s  ' % (width, name), ' *   %s  ' % (' ' * width))
    if doc and doc.ret:
        lines += _wrap('Returns ' + ' '.join(doc.ret), ' * ', ' * ')
    lines[-1] += ' */'
    return lines


def declarations(fn, sigs):
    out = _decl('QLVO_API int ' + fn.name, export_params(fn, sigs))
    if fn.sized_args() and not getattr(fn, 'plain', False):
        out += _decl('QLVO_API int %s_witharraysizes' % fn.name, sizes_params(fn, sigs))
    return out


def emit_public_header(path, exported, sigs, docs):
    """Writes qlvo_functions.h. exported: the exported functions in id order
    (each 64-bit twin right after its base function)."""
    byname = {f.name: f for f in exported}
    twins = {f.twin.name: f for f in exported if f.twin}
    out = ['/* qlvo_functions.h - the exported functions of the Quelvo library and their contracts.',
           ' * Generated by tools/apigen.py from opt/api/interface.def, opt/api/interface.doc and',
           ' * opt/callback/cbkinds.def; do not edit. Included by qlvo.h, which gives the rules',
           ' * common to every function (return codes, checked mode, CSTYLE indexing, the',
           ' * _witharraysizes forms).',
           ' *',
           ' * Argument lines: "in"/"out" arrays with their element type and length, which the',
           ' * entry checks in checked mode; "may be NULL" where the array is optional. */',
           '#ifndef QLVO_FUNCTIONS_H', '#define QLVO_FUNCTIONS_H', '#include "qlvo.h"',
           '#ifdef __cplusplus', 'extern "C" {', '#endif', '',
           '/* ---- Callback types ----------------------------------------------------------',
           ' * Each registration function of a kind (QLVOsetcb<kind>, QLVOaddcb<kind>, ...)',
           ' * takes its kind\'s type; data is the pointer given at registration. */',
           ]
    if any(GENERIC_CB in export_params(f, sigs) for f in exported):
        out += ['/* A callback of a kind whose arguments this build does not describe yet. */',
                'typedef void (*%s)(void);' % GENERIC_CB]
    for k, (res, params) in sigs.items():
        out += _decl('typedef %s (*%s%s)' % (res, CB_TYPEDEF, k), params)
    out += ['', '/* Array lengths of one recorded call: funcID, phase 0 before / 1 after the call,',
            ' * the packed argument record and its array-length record. Returns 0, or an error',
            ' * code (a record of the wrong size, a failing count query). */',
            'QLVO_API int QLVOcf_getarraysizes(int funcID, int phase, void *args, void *sizes);', '']
    done = set()

    def emit(fns, doc):
        group = []
        for f in fns:
            for g in (f, twins.get(f.name)):
                if g is not None and g.name not in done and g not in group:
                    group.append(g)
        out.extend(contract_comment(group, doc, sigs))
        for f in group:
            out.extend(declarations(f, sigs))
            done.add(f.name)
        out.append('')

    for d in docs:
        if isinstance(d, Section):
            out.append('/* ---- %s %s' % (d.title, '-' * max(3, WIDTH - 12 - len(d.title))))
            # Intro lines that hold only "|" separate paragraphs.
            for i, para in enumerate(' '.join(d.intro).split(' | ') if d.intro else []):
                out += ([' *'] if i else []) + _wrap(para, ' * ', ' * ')
            out[-1] += ' */'
            out.append('')
        elif d.patterns:
            groups = {}
            for f in exported:
                if not f.twin and f.name not in done and any(fnmatch.fnmatch(f.name, p) for p in d.patterns):
                    groups.setdefault(cb_kind(f) or '', []).append(f)
            first = None
            for kind, fns in groups.items():
                d_kind = d.for_kind(kind, CB_TYPEDEF + kind if kind in sigs else GENERIC_CB)
                if first is not None:
                    # The argument lines of the family stand once, at its first kind.
                    d_kind.args, d_kind.ret, d_kind.brief = {}, [], first
                emit(fns, d_kind)
                first = first or kind
        else:
            emit([byname[n] for n in d.names], d)
    out += ['/* ---- Further exports %s' % ('-' * (WIDTH - 26)),
            ' * No contract written yet: the argument lines come from the interface',
            ' * description alone. */', '']
    for f in exported:
        if f.name not in done and not f.twin:
            emit([f], None)
    out += ['#ifdef __cplusplus', '}', '#endif', '#endif', '']
    with open(path, 'w') as fh:
        fh.write('\n'.join(out))
    return sorted(f.name for f in exported if f.name not in done)
