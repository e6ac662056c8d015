#!/usr/bin/env python3
"""Checks the built objects: no widget code calls what is behind the door to
the device.

Behind the door are the objects compiled from the device link's core folders
and platform/hidusb/ (see check_include_cycles.py), except those of the
door's own headers (device/pagelink.cpp for device/pagelink.h, ...): the
library's calls and its Library, the simulator and its controls, the worker,
the report decoder, the rest of discovery. Every function and datum such an
object defines (strong symbols only: an inline function or a template that
many objects emit is nobody's call) is one widget code must not use, unless
a door header declares it: a member of a class the door defines, or a
function or datum the door's code names (the device list, defined by
discovery; the worker's owner, defined beside the worker).

The objects are found the way check_include_cycles.py finds them, from the
build's dependency files: each object with the source it was compiled from
(Unix Makefiles or Ninja). Every object compiled from a widget folder (or
from the CALLER files and folders given) is read with nm; one that leaves a
symbol behind the door undefined uses it and is printed with it. Objects of
generated code (moc, forms) are not read.

Usage: check_library_calls.py NM SOURCE_ROOT BUILD [CALLER...]
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_include_cycles as layers  # noqa: E402

# nm's letters of a strong definition in an object: text, data, read-only
# data, bss, small data and common.
STRONG = set('TDRBGSC')
IDENTIFIER = re.compile(r'[A-Za-z_]\w*')
# What the compiler emits for a class rather than for a function or datum.
SPECIAL = ('vtable for ', 'typeinfo for ', 'typeinfo name for ', 'VTT for ', 'construction vtable for ')
SPECIAL_PREFIX = re.compile(r'^(?:guard variable for |%s)' % '|'.join(SPECIAL))


def nm_table(nm, objects, *flags):
    """{object: [(type, symbol)]} as nm prints them."""
    table = {o: [] for o in objects}
    for i in range(0, len(objects), 200):
        batch = objects[i:i + 200]
        out = subprocess.run([nm, *flags, *batch], check=True, capture_output=True, text=True).stdout
        current = batch[0] if len(batch) == 1 else None
        for line in out.splitlines():
            if line.endswith(':') and line[:-1] in table:
                current = line[:-1]
            elif current and line.strip():
                parts = line.split()
                if len(parts) >= 2:
                    table[current].append((parts[-2], parts[-1]))
    return table


def demangled(symbols):
    symbols = sorted(symbols)
    out = subprocess.run(['c++filt'], input='\n'.join(symbols), capture_output=True, text=True).stdout.splitlines()
    return dict(zip(symbols, out)) if len(out) == len(symbols) else {s: s for s in symbols}


def scope_names(name):
    """The names of a demangled symbol's scopes and entity, without its
    parameters or template arguments ("vtable for X" gives X)."""
    name = name[len(SPECIAL_PREFIX.match(name).group(0)):] if SPECIAL_PREFIX.match(name) else name
    depth, plain = 0, []
    for ch in name:
        if ch in '<(':
            depth += 1
        elif ch in '>)':
            depth -= 1
        elif depth == 0:
            plain.append(ch)
    return [n for n in ''.join(plain).split('::') if n]


def declared(header):
    """(scopes, names) of a header's code: the classes and namespaces it
    defines (not those it only names ahead), and every identifier in it."""
    text = layers.read(header)
    text = re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\])*"', ' ', text, flags=re.S)
    scopes = set(re.findall(r'\b(?:class|struct|union|namespace)\s+(\w+)\b[^;{()]*\{', text))
    return scopes, set(IDENTIFIER.findall(text))


def the_doors(name, scopes, names):
    """Whether a demangled symbol is declared by the door: its scopes are
    classes or namespaces the door defines, and its own name is one the
    door's code spells."""
    parts = scope_names(name)
    if not parts:
        return False
    if name.startswith(SPECIAL):
        return all(p in scopes for p in parts)
    own = IDENTIFIER.findall(parts[-1])
    return all(p in scopes for p in parts[:-1]) and bool(own) and own[0] in names


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    nm, root, build, callers = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    layers.use_root(root)
    if not layers.WIDGET_FOLDERS:
        print('CMakeLists.txt names no widget folders (VELMORAX_WIDGET_FOLDERS): the layers are unknown')
        return 1
    try:
        objects = layers.build_objects(build)
    except layers.NoBuild as e:
        print(e)
        return 1
    door_stems = {os.path.splitext(h)[0] for h in layers.DOOR}

    def behind(source):
        return layers.is_behind_the_door(source) and os.path.splitext(source)[0] not in door_stems

    def calls_from(source):
        if callers:
            return any(layers.under(source, c) for c in callers)
        return layers.is_widget(source)

    behind_objects = [(o, s) for o, s, _ in objects if behind(s)]
    caller_objects = [(o, s) for o, s, _ in objects if calls_from(s)]
    if not behind_objects or not caller_objects:
        print('found %d objects behind the door and %d objects to check in %s: nothing to compare'
              % (len(behind_objects), len(caller_objects), build))
        return 1
    # What the door's headers declare stays the door's wherever it is
    # defined (the device list lives in discovery, the worker's owner beside
    # the worker).
    door_scopes, door_names = set(), set()
    for header in layers.DOOR:
        if layers.ours(header):
            scopes, names = declared(header)
            door_scopes |= scopes
            door_names |= names
    defined = {}
    for obj, symbols in nm_table(nm, [o for o, _ in behind_objects], '-g', '--defined-only').items():
        source = dict(behind_objects)[obj]
        for kind, sym in symbols:
            if kind in STRONG:
                defined.setdefault(sym, source)
    names = demangled(defined)
    defined = {s: src for s, src in defined.items() if not the_doors(names[s], door_scopes, door_names)}
    found = set()
    for obj, symbols in nm_table(nm, [o for o, _ in caller_objects], '-u').items():
        for _, sym in symbols:
            if sym in defined:
                found.add((dict(caller_objects)[obj], names[sym], defined[sym]))
    for source, name, where in sorted(found):
        print('%s calls %s (of %s, behind the door)' % (source, name, where))
    if found:
        print('%d use(s) of what is behind the door from these objects (widget code reaches the device through '
              'device/pagelink.h, device/linkcontrols.h and the other headers of the door)' % len(found))
        return 1
    print('none of the %d objects checked uses any of the %d functions and data defined by the %d objects behind '
          'the door' % (len(caller_objects), len(defined), len(behind_objects)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
