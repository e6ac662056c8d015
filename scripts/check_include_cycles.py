#!/usr/bin/env python3
"""Checks the includes between the program's folders: one door to the device,
no include that runs back up the layers, and no cycle.

Each folder holds one layer. The top-level CMakeLists.txt names the widget
folders (VELMORAX_WIDGET_FOLDERS, VELMORAX_PLATFORM_WIDGET_FOLDERS, each with
the folders below it); every other folder under app/, device/ and platform/
is core, built without widgets. A top folder other than those of FOLDERS
holds no layer: code of the program that reads a file there fails, whatever
the file includes in turn. Tests, benchmarks, fuzz targets and build tools
(NOT_PROGRAM) are not the program and are not checked.

Two readings, both of every file of C++ code (.h, .hpp, .cpp, ...):

- The sources: every #include, with quotes or angle brackets, resolved as the
  compiler resolves it with the program's include path (a quoted name first
  against the including file's folder, then against the source root; a name
  in angle brackets against the source root; `../` and `./` followed). A name
  that resolves to no file of the source tree (a Qt or system header, a
  generated form) is skipped; an #include of a macro cannot be followed and
  fails the check. This reading needs no build and names the line to change.

- The build (--build BUILD): every file the compiler really read for each
  object of the program, from the dependency files it wrote: every header,
  however deep it was included and wherever the include path of that target
  found it. CMake's Unix Makefiles generator leaves them beside the objects
  (<object>.d); Ninja folds them into its log, which `ninja -t deps` prints.
  The objects of the program are those of the targets its own CMakeLists.txt
  files define (not those of NOT_PROGRAM), whatever they are compiled from:
  a file generated in the build folder, or one outside the folders of the
  layers, is held to the rules of its target (widget code when the target
  compiles widget code or no file of a layer), and the latter is in no
  layer. A build of another generator is refused with a message, as is a
  build in which a source of the program has no object yet or its compile
  failed (build it first).

A file is what it is, not what a link calls it: a link in a widget folder to
a header behind the door is that header, in both readings.

The door: widget code reaches the device only through the headers in DOOR
(the page-link kit, the named link controls, the setters, the device record
and the firmware headers, ...). Any other file of a core folder of device/
or of platform/hidusb/ (the library's call header, the simulator's controls,
the worker, the report decoder, discovery) is behind the door; a widget
object that reads one fails, also when a door header or any other header
carries it in.

Layers, from the bottom up: the core of platform/, app/ and device/, then the
widget folders of platform/, app/, device/, then pages/ and shell/ (for
example platform < app < device < platform/desktop < app/widgets < device/list
< pages < shell). An include from a folder to one of a higher layer runs back
up and fails.

Cycles: folders of one layer may include each other (the pages do), but not
in a cycle. A header with no .cpp behind it that includes no file of ours (a
plain shared type such as DeviceAllInfo) depends on nothing, so including it
cannot close a cycle; it is left out. Every other header counts, a class
header because it ties its includer to the .cpp behind it.

Usage: check_include_cycles.py [source root] [--build BUILD]
       (default root: the script's parent)
"""
import collections
import os
import re
import shutil
import subprocess
import sys

ROOT = None
# The program's top folders, in layer order from the bottom up.
FOLDERS = ('platform', 'app', 'device', 'pages', 'shell')
# Top folders of code that is not the program.
NOT_PROGRAM = ('tests', 'bench', 'fuzz', 'tools')
# What widget code may include from the device link's core and the library.
DOOR = (
    'device/advancedvalues.h',
    'device/buttonfunction.h',
    'device/configfile.h',
    'device/devicecache.h',
    'device/devicelist.h',
    'device/devicestate.h',
    'device/dpicodec.h',
    'device/dpistage.h',
    'device/firmwarecheck.h',
    'device/firmwareflash.h',
    'device/firmwareplan.h',
    'device/lightstate.h',
    'device/linkcontrols.h',
    'device/pagelink.h',
    'device/receiverpairing.h',
    'device/recordvalues.h',
    'device/screensync.h',
    'device/setters.h',
    'device/upgraderecord.h',
    'device/writenotices.h',
    'platform/hidusb/firmwareimage.h',
    'platform/hidusb/records.h',
)
BEHIND_THE_DOOR = ('device/', 'platform/hidusb/')
# Files of C++ code; the first ones are headers.
HEADERS = ('.h', '.hh', '.hpp', '.hxx', '.inl', '.ipp', '.tpp')
CODE = HEADERS + ('.cpp', '.cc', '.cxx', '.c')
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(.*)$', re.M)
NAME = re.compile(r'^(?:"([^"]+)"|<([^>]+)>)')
WIDGET_FOLDERS = ()


def cmake_list(name):
    path = os.path.join(ROOT, 'CMakeLists.txt')
    if not os.path.exists(path):
        return ()
    text = open(path, encoding='utf-8').read()
    m = re.search(r'set\(%s\s+([^)]*)\)' % name, text)
    return tuple(m.group(1).split()) if m else ()


def use_root(path):
    """Reads the tree at `path` (also for check_library_calls.py)."""
    global ROOT, WIDGET_FOLDERS
    ROOT = os.path.realpath(path)
    WIDGET_FOLDERS = cmake_list('VELMORAX_WIDGET_FOLDERS') + cmake_list('VELMORAX_PLATFORM_WIDGET_FOLDERS')
    INCLUDES.clear()
    SOURCES.clear()


def under(path, folder):
    return path == folder or path.startswith(folder + '/')


def top(path):
    return path.split('/', 1)[0]


def in_layer(path):
    return top(path) in FOLDERS


def is_widget(path):
    return any(under(os.path.dirname(path), f) for f in WIDGET_FOLDERS)


def is_behind_the_door(path):
    return path.startswith(BEHIND_THE_DOOR) and not is_widget(path) and path not in DOOR


def rank(path):
    return FOLDERS.index(top(path)) + (len(FOLDERS) if is_widget(path) else 0)


def layer_name(path):
    return '%s (%s)' % (top(path), 'widgets' if is_widget(path) else 'core')


def ours(rel):
    return not os.path.isabs(rel) and not rel.startswith('..') and os.path.isfile(os.path.join(ROOT, rel))


def in_tree(real):
    return real.startswith(ROOT + os.sep)


def tree_name(path):
    """The name in the tree of the file at `path` (absolute, or relative to
    the root), its links followed; the real path for a file out of the tree."""
    real = os.path.realpath(os.path.join(ROOT, path))
    return os.path.relpath(real, ROOT).replace(os.sep, '/') if in_tree(real) else real


SOURCES = []


def sources():
    """The files of code in the folders of the layers, each once by its real
    name (a link is the file it names; one to a file out of those folders is
    left to the includes that name it)."""
    if not SOURCES:
        seen = set()
        for folder in FOLDERS:
            for dirpath, _, files in os.walk(os.path.join(ROOT, folder)):
                for f in sorted(files):
                    if f.endswith(CODE):
                        name = tree_name(os.path.join(dirpath, f))
                        if in_layer(name) and name not in seen and os.path.isfile(os.path.join(ROOT, name)):
                            seen.add(name)
                            SOURCES.append(name)
    return SOURCES


def read(path):
    return open(os.path.join(ROOT, path), encoding='utf-8', errors='replace').read()


INCLUDES = {}


def includes(path):
    """[(written, resolved or None, named)] for every #include of `path` (a
    name in the tree, or an absolute path for a file the build generated):
    written is the text between the quotes or brackets, resolved the file of
    the source tree it names, by its real name (the real path of a file out
    of the tree that a link in it names); named is False for an #include that
    names no file (a macro), whose written is then the rest of the line."""
    if path in INCLUDES:
        return INCLUDES[path]
    out = []
    for rest in INCLUDE.findall(read(path)):
        m = NAME.match(rest.strip())
        if not m:
            out.append((rest.strip(), None, False))
            continue
        quoted, angled = m.group(1), m.group(2)
        written = quoted or angled
        candidates = [os.path.join(os.path.dirname(path), written)] if quoted else []
        candidates.append(written)
        resolved = None
        for c in candidates:
            # The first that exists is the one the compiler takes; `..` after
            # a linked folder runs from where the link leads, as there.
            full = os.path.join(ROOT, c)
            if os.path.isfile(full):
                # A file of the tree, or a link in it to a file out of it;
                # not a file named out of the tree (a system header).
                name = tree_name(full)
                resolved = name if ours(name) or in_tree(os.path.normpath(full)) else None
                break
        out.append((written, resolved, True))
    INCLUDES[path] = out
    return out


def unreadable():
    return [(p, w) for p in sources() for w, _, named in includes(p) if not named]


def door_breaches():
    return [(p, inc, w) for p in sources() if is_widget(p) for w, inc, _ in includes(p)
            if inc and is_behind_the_door(inc)]


def back_up():
    return [(p, inc, w) for p in sources() for w, inc, _ in includes(p)
            if inc and in_layer(inc) and rank(inc) > rank(p)]


def no_layer():
    return [(p, inc, w) for p in sources() for w, inc, _ in includes(p) if inc and not in_layer(inc)]


def is_leaf(path):
    if not path.endswith(HEADERS) or any(
            os.path.exists(os.path.join(ROOT, os.path.splitext(path)[0] + ext)) for ext in CODE[len(HEADERS):]):
        return False
    return not any(inc for _, inc, _ in includes(path))


# --- the build: what the compiler read for each object ----------------------


class NoBuild(Exception):
    pass


def cache_value(build, name):
    path = os.path.join(build, 'CMakeCache.txt')
    if os.path.isfile(path):
        for line in open(path, encoding='utf-8', errors='replace'):
            if line.startswith(name + ':'):
                return line.split('=', 1)[1].strip()
    return ''


def depfile_tokens(text):
    """Target and prerequisites of the first rule of a make-style dependency
    file (later rules are the phony targets some compilers add)."""
    text = text.replace('\\\r\n', ' ').replace('\\\n', ' ')
    rule = text.split('\n', 1)[0]
    m = re.match(r'\s*((?:\\.|[^:\\]|:(?!\s|$))+):(?:\s|$)', rule)
    if not m:
        return None, []

    def unescape(t):
        return re.sub(r'\\([ #\\])', r'\1', t).replace('$$', '$')

    deps = [unescape(t) for t in re.findall(r'(?:\\.|[^\s\\])+', rule[m.end():])]
    return unescape(m.group(1).strip()), deps


def make_deps(build):
    """[(object, [read files])] from the dependency files the compiler wrote
    beside the objects (CMake's Makefile generators)."""
    out = []
    for dirpath, dirs, files in os.walk(build):
        # A build of its own inside this one (the planted trees of a test).
        dirs[:] = sorted(d for d in dirs if not os.path.isfile(os.path.join(dirpath, d, 'CMakeCache.txt')))
        for f in sorted(files):
            if not f.endswith(('.o.d', '.obj.d')):
                continue
            path = os.path.join(dirpath, f)
            try:
                text = open(path, encoding='utf-8', errors='replace').read()
            except OSError:
                continue
            target, deps = depfile_tokens(text)
            if not target or not deps:
                continue
            # Relative names are relative to the folder the compiler ran in:
            # the one of the target's CMakeFiles/ with the Makefile
            # generators, which need not be the one the target is named from.
            bases = [path.rsplit(os.sep + 'CMakeFiles' + os.sep, 1)[0], dirpath, build]
            probe = next((d for d in deps if not os.path.isabs(d)), '')
            base = next((b for b in bases if os.path.exists(os.path.join(b, probe))), bases[0])
            out.append((path[:-2], [os.path.join(base, d) for d in deps]))
    return out


def ninja_deps(build):
    """[(object, [read files])] from Ninja's log of the dependency files."""
    ninja = cache_value(build, 'CMAKE_MAKE_PROGRAM') or shutil.which('ninja') or shutil.which('ninja-build')
    try:
        text = subprocess.run([ninja, '-C', build, '-t', 'deps'], check=True, capture_output=True,
                              text=True).stdout
    except (OSError, TypeError, subprocess.CalledProcessError) as e:
        raise NoBuild('`ninja -t deps` failed in %s (%s)' % (build, e))
    out = []
    for line in text.splitlines():
        if not line.strip():
            continue
        if not line[0].isspace():
            out.append((os.path.join(build, line.split(': #deps', 1)[0]), []))
        elif out:
            out[-1][1].append(os.path.join(build, line.strip()))
    return out


# An object of a target: <binary folder>/CMakeFiles/<target>.dir/<...>.o
TARGET_OBJECT = re.compile(r'^(.*?)/CMakeFiles/([^/]+)\.dir/.+\.(?:o|obj)$')
Object = collections.namedtuple('Object', 'path source name reads target widget rank generated')
Object.__doc__ = """An object of the program: `source` is the file it was compiled from
(its name in the tree, or its real path when the build generated it or it
lies out of the tree), `name` how messages show it, `reads` the files of the
tree the compiler read besides, `widget` whether it is held to the door,
`rank` the layer it may read up to (None: not known)."""


def build_objects(build):
    """[Object] for every object of the program's targets (see the module's
    comment): compiled from a file of a layer, generated in the build, or
    compiled from a file outside the layers' folders."""
    build = os.path.realpath(build)
    if os.path.isfile(os.path.join(build, 'build.ninja')):
        raw = ninja_deps(build)
    elif os.path.isfile(os.path.join(build, 'Makefile')):
        raw = make_deps(build)
        if not raw:
            raise NoBuild('no dependency file (<object>.d) in %s: build it first (the Makefile generators have '
                          'the compiler write them from CMake 3.20 on)' % build)
    else:
        raise NoBuild('%s holds no build of the Unix Makefiles or Ninja generator: the check reads the dependency '
                      'files of those two' % build)
    # The build folder of a target mirrors the folder of the CMakeLists.txt
    # that defines it.
    home = os.path.realpath(cache_value(build, 'CMAKE_HOME_DIRECTORY') or ROOT)
    real = {}

    def resolve(path):
        if path not in real:
            real[path] = os.path.realpath(path)
        return real[path]

    def in_build(path):
        return path == build or path.startswith(build + os.sep)

    def rel(path):
        """The tree's name of a file the compiler read, by its real path (the
        tree may be reached through a link, and a link in it is the file it
        names); the real path of a file out of the tree a link in it names;
        None for one of the build or of the system."""
        path = os.path.normpath(path)
        full = resolve(path)
        if in_tree(full) and not in_build(full):
            return os.path.relpath(full, ROOT).replace(os.sep, '/')
        folder = resolve(os.path.dirname(path))
        if in_tree(folder) and not in_build(folder) and not in_build(full):
            return full
        return None

    def of_the_program(folder):
        # Not a build inside this one (the planted trees', or a compiler
        # check's while it is configured), which has no CMakeLists.txt of
        # the tree behind it.
        source_folder = os.path.realpath(os.path.join(home, os.path.relpath(folder, build)))
        if source_folder != ROOT and not in_tree(source_folder) or \
                not os.path.isfile(os.path.join(source_folder, 'CMakeLists.txt')):
            return False
        return top(os.path.relpath(source_folder, ROOT).replace(os.sep, '/')) not in NOT_PROGRAM

    entries, failed = [], []
    for obj, deps in raw:
        obj = os.path.normpath(obj)
        m = TARGET_OBJECT.match(obj.replace(os.sep, '/'))
        if not m or not of_the_program(m.group(1)):
            continue
        # The compiled file is the one the object is named after (CMake names
        # it <source>.o); failing that, the first file of code, after any file
        # the compiler was given besides (a sanitizer's list of exceptions,
        # a precompiled header and its source).
        named = os.path.basename(obj).rsplit('.', 1)[0]
        first = next((d for d in deps if os.path.basename(d) == named), None) or \
            next((d for d in deps if d.endswith(CODE[len(HEADERS):])), deps[0] if deps else None)
        # Stale records of deleted sources.
        if not first or not os.path.isfile(first):
            continue
        source = rel(first) or resolve(first)
        if not os.path.isfile(obj):
            failed.append(source)
            continue
        entries.append((obj, source, sorted({r for r in map(rel, deps) if r and r != source}), m.group(2)))
    if failed:
        raise NoBuild('%d source(s) of the program have no object in %s, only the dependency file of their compile, '
                      'such as %s: the compile failed or did not finish (build again and mend what the compiler '
                      'tells)' % (len(failed), build, ', '.join(sorted(failed)[:3])))

    # A target holds widget code when it compiles a file of a widget folder,
    # or no file of a layer at all.
    ranks, widget_targets = {}, set()
    for _, source, _, target in entries:
        if in_layer(source):
            ranks.setdefault(target, []).append(rank(source))
            if is_widget(source):
                widget_targets.add(target)
    out = []
    for obj, source, reads, target in entries:
        generated = in_build(source)
        name = '[build] ' + os.path.relpath(source, build) if generated else source
        if in_layer(source):
            widget, up_to = is_widget(source), rank(source)
        else:
            widget = target in widget_targets or target not in ranks
            up_to = max(ranks[target]) if target in ranks else None
        out.append(Object(obj, source, name, reads, target, widget, up_to, generated))
    built = {o.source for o in out}
    missing = [p for p in sources() if not p.endswith(HEADERS) and p not in built]
    if missing:
        raise NoBuild('%d source(s) of the program have no object with a dependency file in %s, such as %s: build '
                      'first (cmake --build), and mend what the compiler tells if it fails'
                      % (len(missing), build, ', '.join(missing[:3])))
    return out


def chain(source, target):
    """The includes from `source` to `target` as the sources spell them, or
    None when the compiler found it by a way the sources do not show (an
    include folder of one target)."""
    seen, todo = {source: None}, [source]
    while todo:
        nxt = []
        for p in todo:
            for _, inc, _ in includes(p):
                if inc and inc not in seen and (ours(inc) or inc == target):
                    seen[inc] = p
                    if inc == target:
                        out = [inc]
                        while seen[out[-1]]:
                            out.append(seen[out[-1]])
                        return out[::-1]
                    nxt.append(inc)
        todo = nxt
    return None


def read_breaches(objects, reported):
    """{(kind, file): [(source, chain)]} for what the compiler read: behind the
    door from widget code, back up the layers, or in no layer. A file whose
    last include the reading of the sources found for the same reason is not
    repeated."""
    found = {}
    for o in objects:
        # What the build generates (moc, forms) is the build's; a file out of
        # the layers' folders compiled into the program is in none.
        if not in_layer(o.source) and not o.generated:
            found.setdefault(('no layer', o.name), [])
        for f in o.reads:
            if not in_layer(f):
                kind = 'no layer'
            elif o.widget and is_behind_the_door(f):
                kind = 'door'
            elif o.rank is not None and rank(f) > o.rank:
                kind = 'back up'
            else:
                continue
            path = chain(o.source, f)
            if path and (kind, path[-2], f) in reported:
                continue
            path = [o.name] + path[1:] if path else None
            entry = found.setdefault((kind, f), [])
            if (o.name, path) not in entry:
                entry.append((o.name, path))
    return found


def graph(objects=()):
    edges, seen = {}, set()

    def edge(path, inc):
        src, dst = os.path.dirname(path), os.path.dirname(inc)
        edges.setdefault(src, {})
        if dst != src and (path, inc) not in seen and not is_leaf(inc):
            seen.add((path, inc))
            edges[src].setdefault(dst, []).append((path, inc))

    for path in sources():
        edges.setdefault(os.path.dirname(path), {})
        for _, inc, _ in includes(path):
            if inc and in_layer(inc):
                edge(path, inc)
    # What an object read in any depth runs along includes, so it closes a
    # cycle only where the includes do; it adds the includes the sources do
    # not show.
    for o in objects:
        for inc in o.reads:
            if in_layer(o.source) and in_layer(inc):
                edge(o.source, inc)
    return edges


def cycles(edges):
    # Tarjan's strongly connected components; every component of more than
    # one folder holds a cycle.
    index, low, stack, on, out = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            visit(v)
    return out


def shown(inc, written):
    return inc if written == inc else '%s (written %s)' % (inc, written)


READ_TEXT = {
    'door': ('past the door: %s, behind the door, is read by widget code: %s',
             '(widget code uses device/pagelink.h, device/linkcontrols.h and the other headers of the door, and '
             'they carry in nothing behind it)'),
    'back up': ('runs back up: %s is read by code of a lower layer: %s', ''),
    'no layer': ('in no layer: %s is read by the program: %s',
                 '(the program\'s code lives in the folders of the layers: %s)' % ', '.join(FOLDERS)),
}


def print_read(found):
    for (kind, f), readers in sorted(found.items()):
        text, why = READ_TEXT[kind]
        if not readers:
            print('in no layer: %s is compiled into the program %s' % (f, why))
            continue
        shown_readers = ['%s (%s)' % (s, ' -> '.join(p) if p else 'found by an include path of its target')
                         for s, p in readers[:3]]
        more = ' and %d more' % (len(readers) - 3) if len(readers) > 3 else ''
        print(text % (f, ', '.join(shown_readers) + more) + (' ' + why if why else ''))


def main(argv):
    args = argv[1:]
    build = None
    if '--build' in args:
        i = args.index('--build')
        if i + 1 >= len(args):
            print(__doc__)
            return 2
        build = args[i + 1]
        del args[i:i + 2]
    use_root(args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    if not WIDGET_FOLDERS:
        # Without them every folder would count as core, and no widget code
        # would be held to the door.
        print('CMakeLists.txt names no widget folders (VELMORAX_WIDGET_FOLDERS): the layers are unknown')
        return 1
    objects = []
    if build:
        try:
            objects = build_objects(build)
        except NoBuild as e:
            print(e)
            return 1
    failed = False
    reported = set()
    for path, written in unreadable():
        failed = True
        print('include not followed: %s includes %s (name the file)' % (path, written))
    for path, inc, written in door_breaches():
        failed = True
        reported.add(('door', path, inc))
        print('past the door: %s includes %s (widget code uses device/pagelink.h, device/linkcontrols.h '
              'and the other headers of the door)' % (path, shown(inc, written)))
    for path, inc, written in back_up():
        failed = True
        reported.add(('back up', path, inc))
        print('runs back up: %s includes %s (%s below %s)' % (path, shown(inc, written), layer_name(path),
                                                              layer_name(inc)))
    for path, inc, written in no_layer():
        failed = True
        reported.add(('no layer', path, inc))
        print('in no layer: %s includes %s (the program\'s code lives in the folders of the layers: %s)'
              % (path, shown(inc, written), ', '.join(FOLDERS)))
    found = read_breaches(objects, reported)
    if found:
        failed = True
        print_read(found)
    edges = graph(objects)
    for comp in cycles(edges):
        failed = True
        print('include cycle between: ' + ', '.join(comp))
        for a in comp:
            for b in comp:
                for path, inc in edges.get(a, {}).get(b, [])[:3]:
                    print('  %s -> %s   (%s includes %s)' % (a, b, path, inc))
    if not failed:
        print('%d folders: no include cycle, none runs back up, and widget code passes the door only through its '
              '%d headers' % (len(edges), len(DOOR)) +
              (', in the sources and in the %d files of the tree the compiler read for the %d objects of the program'
               % (len({f for o in objects for f in o.reads}), len(objects)) if build else ' (the sources only)'))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
