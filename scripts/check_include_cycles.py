#!/usr/bin/env python3
"""Checks the includes between the program's folders: one door to the device,
no include that runs back up the layers, and no cycle.

Each folder holds one layer. The top-level CMakeLists.txt names the widget
folders (VELMORAX_WIDGET_FOLDERS, VELMORAX_PLATFORM_WIDGET_FOLDERS, each with
the folders below it); every other folder under app/, device/ and platform/
is core, built without widgets.

Every #include is read, with quotes or angle brackets, and resolved as the
compiler does: a quoted name first against the including file's folder, then
against the source root; a name in angle brackets against the source root.
`../` and `./` are followed. A name that resolves to no file of the program's
folders (a Qt or system header, a generated form) is not ours and is skipped;
an #include of a macro cannot be followed and fails the check.

The door: widget code reaches the device only through the headers in DOOR
(the page-link kit, the named link controls, the setters, the device record
and the firmware headers, ...). Any other header of a core folder of device/
or of platform/hidusb/ (the library's call header, the simulator's controls,
the worker, the report decoder, discovery) is behind the door.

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

Usage: check_include_cycles.py [source root]   (default: the script's parent)
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
# The program's top folders, in layer order from the bottom up.
FOLDERS = ('platform', 'app', 'device', 'pages', 'shell')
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
    'device/screensync.h',
    'device/setters.h',
    'device/upgraderecord.h',
    'platform/hidusb/firmwareimage.h',
    'platform/hidusb/records.h',
)
BEHIND_THE_DOOR = ('device/', 'platform/hidusb/')
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(.*)$', re.M)
NAME = re.compile(r'^(?:"([^"]+)"|<([^>]+)>)')


def cmake_list(name):
    path = os.path.join(ROOT, 'CMakeLists.txt')
    if not os.path.exists(path):
        return ()
    text = open(path, encoding='utf-8').read()
    m = re.search(r'set\(%s\s+([^)]*)\)' % name, text)
    return tuple(m.group(1).split()) if m else ()


WIDGET_FOLDERS = cmake_list('VELMORAX_WIDGET_FOLDERS') + cmake_list('VELMORAX_PLATFORM_WIDGET_FOLDERS')


def under(path, folder):
    return path == folder or path.startswith(folder + '/')


def is_widget(path):
    return any(under(os.path.dirname(path), f) for f in WIDGET_FOLDERS)


def rank(path):
    top = FOLDERS.index(path.split('/', 1)[0])
    return top + (len(FOLDERS) if is_widget(path) else 0)


def layer_name(path):
    return '%s (%s)' % (path.split('/', 1)[0], 'widgets' if is_widget(path) else 'core')


def ours(rel):
    return (not rel.startswith('..') and rel.split('/', 1)[0] in FOLDERS and rel.endswith(('.h', '.cpp'))
            and os.path.isfile(os.path.join(ROOT, rel)))


def sources():
    for top in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            for f in sorted(files):
                if f.endswith(('.cpp', '.h')):
                    yield os.path.relpath(os.path.join(dirpath, f), ROOT).replace(os.sep, '/')


def read(path):
    return open(os.path.join(ROOT, path), encoding='utf-8', errors='replace').read()


INCLUDES = {}


def includes(path):
    """[(written, resolved or None, named)] for every #include of `path`:
    written is the text between the quotes or brackets, resolved the file of
    ours it names; named is False for an #include that names no file (a
    macro), whose written is then the rest of the line."""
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
            rel = os.path.normpath(c).replace(os.sep, '/')
            if ours(rel):
                resolved = rel
                break
        out.append((written, resolved, True))
    INCLUDES[path] = out
    return out


def unreadable():
    return [(p, w) for p in sources() for w, _, named in includes(p) if not named]


def door_breaches():
    out = []
    for path in sources():
        if not is_widget(path):
            continue
        for written, inc, _ in includes(path):
            if inc and inc.startswith(BEHIND_THE_DOOR) and not is_widget(inc) and inc not in DOOR:
                out.append((path, inc, written))
    return out


def back_up():
    return [(p, inc, w) for p in sources() for w, inc, _ in includes(p) if inc and rank(inc) > rank(p)]


def is_leaf(path):
    if not path.endswith('.h') or os.path.exists(os.path.join(ROOT, path[:-2] + '.cpp')):
        return False
    return not any(inc for _, inc, _ in includes(path))


def graph():
    edges = {}
    for path in sources():
        src = os.path.dirname(path)
        edges.setdefault(src, {})
        for _, inc, _ in includes(path):
            if not inc or is_leaf(inc):
                continue
            dst = os.path.dirname(inc)
            if dst != src:
                edges[src].setdefault(dst, []).append((path, inc))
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


def main():
    if not WIDGET_FOLDERS:
        # Without them every folder would count as core, and no widget code
        # would be held to the door.
        print('CMakeLists.txt names no widget folders (VELMORAX_WIDGET_FOLDERS): the layers are unknown')
        return 1
    failed = False
    for path, written in unreadable():
        failed = True
        print('include not followed: %s includes %s (name the file)' % (path, written))
    for path, inc, written in door_breaches():
        failed = True
        print('past the door: %s includes %s (widget code uses device/pagelink.h, device/linkcontrols.h '
              'and the other headers of the door)' % (path, shown(inc, written)))
    for path, inc, written in back_up():
        failed = True
        print('runs back up: %s includes %s (%s below %s)' % (path, shown(inc, written), layer_name(path),
                                                              layer_name(inc)))
    edges = graph()
    found = cycles(edges)
    for comp in found:
        failed = True
        print('include cycle between: ' + ', '.join(comp))
        for a in comp:
            for b in comp:
                for path, inc in edges.get(a, {}).get(b, [])[:3]:
                    print('  %s -> %s   (%s includes %s)' % (a, b, path, inc))
    if not failed:
        print('%d folders: no include cycle, none runs back up, and widget code passes the door only through its '
              '%d headers' % (len(edges), len(DOOR)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
