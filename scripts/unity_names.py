#!/usr/bin/env python3
"""unity_names.py <build dir> [target]: the file-local names a unity build would share.

Lists, for each library and test program, the names a .cpp declares at namespace scope with
internal linkage (in its anonymous namespace, static, or const) that another .cpp of the same
target declares too, or names where it means something else (a class's member, another
namespace's name): compiled in one batch, the first is a redefinition the compiler stops at, the
second a name the compiler may take for the other file's without a word; and the names spelt
as a word Qt defines as a macro (slots, signals), which a batch turns into nothing. Reads the
build's compile_commands.json (either build mode). Ends with status 1 when it lists any.
A reader of tokens, not a compiler: it may list a name that is no clash (a member the other file
names inside its class, say); give such a name a distinct one all the same."""
import json, re, sys, collections, os

tok_re = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|#[^\n]*(?:\\\n[^\n]*)*|[A-Za-z_]\w*|::|->|\S', re.S)

def tokens(text):
    for m in tok_re.finditer(text):
        t = m.group(0)
        if t.startswith('//') or t.startswith('/*'): continue
        if t.startswith('#'):
            d = re.match(r'#\s*define\s+(\w+)', t)
            if d: yield ('define', d.group(1))
            u = re.match(r'#\s*undef\s+(\w+)', t)
            continue
        if t[0] in '"\'' or t.startswith('R"'): yield ('str', t); continue
        yield ('tok', t)

# Words Qt's headers define as macros: in a batch after a file that includes Qt, a name spelt so
# is no name at all.
QT_WORDS = ('slots', 'signals')

def qt_words(path):
    """The names in the file spelt as a word Qt defines as a macro (its access sections apart)."""
    toks = [t for kind, t in tokens(open(path, errors='replace').read()) if kind == 'tok']
    found = set()
    for i, t in enumerate(toks):
        if t not in QT_WORDS: continue
        if t == 'slots' and i and toks[i-1] in ('public', 'private', 'protected'): continue
        if t == 'signals' and i + 1 < len(toks) and toks[i+1] == ':': continue
        found.add(t)
    return found

KEYW = set('char int long short unsigned signed bool void auto double float const TEST TEST_F TEST_P TYPED_TEST INSTANTIATE_TEST_SUITE_P Q_OBJECT Q_DECLARE_METATYPE BENCHMARK if for while switch return sizeof alignof decltype static_cast reinterpret_cast const_cast dynamic_cast catch new delete operator noexcept requires static_assert co_await throw typeid'.split())

def scan(path):
    """(internal declared names, free-call names, macro names, using-directives at file scope)"""
    text = open(path, errors='replace').read()
    toks = list(tokens(text))
    internal = set(); found = set(); calls = set(); macros = set(); usings = set()
    stack = []  # entries: 'anon', 'ns', 'other'
    paths = []  # the namespace's name for each entry ('' for anonymous ones and other braces)
    i = 0; n = len(toks)
    pending_ns = None
    stmt = []  # tokens of the current statement at namespace scope
    def in_anon(): return bool(stack) and stack[-1] == 'anon'
    def at_ns_scope(): return all(s in ('anon','ns') for s in stack)
    while i < n:
        kind, t = toks[i]
        if kind == 'define': macros.add(t); i += 1; continue
        if kind == 'str': stmt.append(t); i += 1; continue
        prev = toks[i-1][1] if i else ''
        if re.match(r"[A-Za-z_]", t) and prev not in ('.', '->', '::') and t not in KEYW:
            calls.add(t)
        if t == 'namespace' and at_ns_scope():
            j = i + 1; names = []
            while j < n and toks[j][1] not in ('{', ';', '='):
                names.append(toks[j][1]); j += 1
            if j < n and toks[j][1] == '{':
                stack.append('anon' if not names or names == ['inline'] else 'ns')
                paths.append(''.join(n for n in names if n != 'inline'))
                i = j + 1; stmt = []; continue
            if j < n and toks[j][1] == '=' and len(names) == 1:
                # a namespace alias
                prefix = '::'.join(p for p in paths if p)
                internal.add((prefix + '::' + names[0]) if prefix else names[0])
            i = j + 1; stmt = []; continue
        if t == 'using' and at_ns_scope() and i+1<n and toks[i+1][1]=='namespace':
            j=i+2; nm=[]
            while j<n and toks[j][1]!=';': nm.append(toks[j][1]); j+=1
            if not stack or stack==['ns']*len(stack): usings.add(''.join(nm))
        if t == '{':
            if at_ns_scope():
                decl_names(stmt, found, in_anon(), True)
                if in_anon() and stmt[:1] == ['enum'] and stmt[1:2] not in (['class'], ['struct']):
                    found.update(enumerators(toks, i + 1))
                prefix = '::'.join(p for p in paths if p)
                internal.update((prefix + '::' + x) if prefix else x for x in found); found.clear()
            stack.append('other'); paths.append(''); stmt = []; i += 1; continue
        if t == '}':
            if stack: stack.pop(); paths.pop()
            stmt = []; i += 1; continue
        if t == ';':
            if at_ns_scope():
                decl_names(stmt, found, in_anon(), False)
                prefix = '::'.join(p for p in paths if p)
                internal.update((prefix + '::' + x) if prefix else x for x in found); found.clear()
            stmt = []; i += 1; continue
        if at_ns_scope(): stmt.append(t)
        i += 1
    return internal, calls, macros, usings

def enumerators(toks, i):
    """The names an unscoped enum's body from toks[i] declares in the enclosing scope."""
    names = []; depth = 0; expect = True
    while i < len(toks):
        t = toks[i][1]
        if t in ('(', '[', '{'): depth += 1
        elif t in (')', ']'): depth -= 1
        elif t == '}':
            if depth == 0: break
            depth -= 1
        elif depth == 0 and t == ',': expect = True; i += 1; continue
        elif depth == 0 and expect and re.match(r'[A-Za-z_]\w*$', t): names.append(t)
        expect = False
        i += 1
    return names

def later_declarators(stmt, k, out):
    """Adds the names of a declaration's further declarators (`int a = 1, b = 2;`), the
    first of which ends at stmt[k]."""
    depth = 0
    for j in range(k, len(stmt)):
        t = stmt[j]
        if t in ('(', '[', '{'): depth += 1
        elif t in (')', ']', '}'): depth -= 1
        elif t == ',' and depth == 0 and j + 1 < len(stmt) and re.match(r'[A-Za-z_]\w*$', stmt[j+1]) \
                and (j + 2 == len(stmt) or stmt[j+2] in ('=', '{', '[', ',')):
            out.add(stmt[j+1])

def decl_names(stmt, out, anon, brace):
    if not stmt: return
    static = stmt[0] == 'static' or (len(stmt) > 1 and stmt[:2] in (['inline','static'], ['static','inline'], ['constexpr','static']))
    if not anon and not static:
        # const / constexpr variables at namespace scope have internal linkage too
        if not ('const' in stmt[:4] or 'constexpr' in stmt[:3]) or 'extern' in stmt or '(' in stmt[:stmt.index('=')] if '=' in stmt else True:
            return
    if stmt[0] == 'template':
        # skip the template parameter list
        d = 0
        for k, t in enumerate(stmt):
            if t == '<': d += 1
            elif t == '>': d -= 1
            if d == 0 and k: stmt = stmt[k+1:]; break
    if not stmt: return
    if stmt[0] in ('struct', 'class', 'union', 'enum'):
        s = stmt[1:]
        if s and s[0] in ('class', 'struct'): s = s[1:]
        if s and re.match(r'[A-Za-z_]\w*$', s[0]): out.add(s[0])
        return
    if stmt[0] == 'using':
        if len(stmt) > 2 and stmt[2] == '=': out.add(stmt[1])
        return
    if stmt[0] == 'typedef':
        if re.match(r'\w+$', stmt[-1]): out.add(stmt[-1])
        return
    # function: the identifier before the first '(' at depth 0 (not after '=')
    depth = 0
    for k, t in enumerate(stmt):
        if t == '=' and depth == 0:
            # variable: name before '='
            if k and re.match(r'[A-Za-z_]\w*$', stmt[k-1]): out.add(stmt[k-1])
            later_declarators(stmt, k, out)
            return
        if t == '<': depth += 1
        elif t == '>': depth = max(0, depth-1)
        elif t == '[' and depth == 0:
            if k and re.match(r'[A-Za-z_]\w*$', stmt[k-1]): out.add(stmt[k-1])
            return
        elif t in ('(', '{') and depth == 0:
            if k and re.match(r'[A-Za-z_]\w*$', stmt[k-1]) and stmt[k-1] != 'operator':
                out.add(stmt[k-1])
            return
    if stmt and re.match(r'[A-Za-z_]\w*$', stmt[-1]) and len(stmt) > 1: out.add(stmt[-1])

def main():
    build = sys.argv[1]
    cc = json.load(open(os.path.join(build, 'compile_commands.json')))
    want = sys.argv[2] if len(sys.argv) > 2 else ''
    targets = collections.defaultdict(list)
    for e in cc:
        m = re.search(r'CMakeFiles/([^/]+)\.dir/', e.get('output', '') + ' ' + e['command'])
        f = e['file']
        if not m or '_autogen/' in f or 'zova_pch' in f: continue
        if re.search(r'/Unity/unity_\d+_cxx\.cxx$', f):
            sources = re.findall(r'#include "([^"]+)"', open(f).read())
        else:
            sources = [f]
        targets[m.group(1)].extend(sources)
    total = 0
    for tgt, files in sorted(targets.items()):
        if want and want != tgt: continue
        info = {f: scan(f) for f in files}
        declared = collections.defaultdict(set)
        for f, (internal, calls, macros, usings) in info.items():
            for nm in internal: declared[nm].add(f)
        problems = []
        for nm, fs in sorted(declared.items()):
            if nm in KEYW: continue
            others = [g for g in files if g not in fs and nm in info[g][1]]
            if len(fs) > 1 or others:
                problems.append((nm, sorted(fs), others))
        macro_words = [(w, f) for f in files for w in sorted(qt_words(f))]
        if problems or macro_words:
            print(f'{tgt}:')
            for nm, fs, others in problems:
                print(f'  {nm}: declared in {", ".join(os.path.relpath(x) for x in fs)}' + (f'; named in {", ".join(os.path.relpath(x) for x in others)}' if others else ''))
            for w, f in macro_words:
                print(f'  {w}: a word Qt defines as a macro, named in {os.path.relpath(f)}')
            total += len(problems) + len(macro_words)
    if total:
        print(f'{total} names to make distinct')
    return 1 if total else 0

if __name__ == "__main__":
    sys.exit(main())
