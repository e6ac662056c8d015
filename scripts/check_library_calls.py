#!/usr/bin/env python3
"""Checks the built objects: no widget code calls what is behind the door to
the device.

Behind the door are the objects compiled from the device link's core folders
and platform/hidusb/ (see check_include_cycles.py), except those of the
door's own headers (device/pagelink.cpp for device/pagelink.h, ...): the
library's calls and its Library, the simulator and its controls, the worker,
the report decoder, the rest of discovery. Every function and datum such an
object defines (strong symbols only: an inline function or a template that
many objects emit is nobody's call) is one widget code must not use. What a
door header declares is the door's only when an object of the door's own
files defines it, or when DEFINED_BEHIND names it (the device list, defined
by discovery; the worker's owner, defined beside the worker): a name a door
header merely spells (a prototype of the library's written into it, called
from an inline function or a template there) is not.

The objects are found the way check_include_cycles.py finds them, from the
build's dependency files: every object of the program's targets, whatever it
was compiled from (Unix Makefiles or Ninja). Every object held to the door
(one compiled from a widget folder, or any object of a widget target, also
one generated in the build, such as moc's, or compiled from a file outside
the layers' folders; or, when given, those compiled from the CALLER files
and folders) is read with nm; one that leaves a symbol behind the door
undefined uses it and is printed with it. An object of a core target that is
generated or compiled from outside the layers' folders is behind the door
too, but for what it defines of a class of a header in front of it (moc's
code for the hub's signals).

Usage: check_library_calls.py NM SOURCE_ROOT BUILD [CALLER...]
"""
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # keeps the source tree as it was
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_include_cycles as layers  # noqa: E402

# nm's letters of a strong definition in an object: text, data, read-only
# data, bss, small data and common.
STRONG = set('TDRBGSC')
# What the compiler emits for a class rather than for a function or datum.
SPECIAL = ('vtable for ', 'typeinfo for ', 'typeinfo name for ', 'VTT for ', 'construction vtable for ')
SPECIAL_PREFIX = re.compile(r'^(?:guard variable for |%s)' % '|'.join(SPECIAL))


class ToolFailed(Exception):
    pass


def run(command, **kwargs):
    try:
        return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout
    except OSError as e:
        raise ToolFailed('%s could not be run: %s' % (command[0], e))
    except subprocess.CalledProcessError as e:
        raise ToolFailed('%s failed (exit status %d): %s' % (command[0], e.returncode, (e.stderr or '').strip()))


def nm_table(nm, objects, *flags):
    """{object: [(type, symbol)]} as nm prints them."""
    table = {o: [] for o in objects}
    for i in range(0, len(objects), 200):
        batch = objects[i:i + 200]
        out = run([nm, *flags, *batch])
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
    out = run(['c++filt'], input='\n'.join(symbols)).splitlines()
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


# What a door header declares and an object behind the door defines: a name
# of a function or datum, or of a class for all its members.
DEFINED_BEHIND = {
    # The device list, which discovery keeps.
    'device/devicelist.h': ('listPage', 'listedDevices', 'deviceTotal', 'refreshDeviceEntry', 'applyDuplicateRule',
                            'applyCableRule', 'ListChangeHold'),
    # The worker's owner, defined beside the worker.
    'device/linkcontrols.h': ('WorkerOwner',),
}


def qualified(name):
    """A demangled symbol's qualified name, without a template function's
    return type, parameters, template arguments, qualifiers and ABI tags
    ("vtable for X" gives X)."""
    parts = [re.sub(r'\[abi:[^\]]*\]', '', p).strip() for p in scope_names(name)]
    if not parts:
        return ''
    if ' ' in parts[0] and not parts[0].startswith('operator'):
        parts[0] = parts[0].rsplit(' ', 1)[1]
    if len(parts) > 1 and ' ' in parts[-1] and not parts[-1].startswith('operator'):
        parts[-1] = parts[-1].split(' ', 1)[0]
    return '::'.join(parts)


def listed(name, names):
    q = qualified(name)
    return any(q == n or q.startswith(n + '::') for n in names)


def class_homes():
    """{class name: {headers}}: the classes, structs and unions each header
    of the tree defines (not those it only names ahead)."""
    homes = {}
    for header in layers.sources():
        if header.endswith(layers.HEADERS):
            text = re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\])*"', ' ', layers.read(header), flags=re.S)
            for name in re.findall(r'\b(?:class|struct|union)\s+(\w+)\b[^;{()]*\{', text):
                homes.setdefault(name, set()).add(header)
    return homes


def of_class_in_front(name, homes, behind):
    """Whether a symbol belongs to a class that only headers in front of the
    door define (its outermost class of ours decides)."""
    parts = qualified(name).split('::')
    scopes = parts if name.startswith(SPECIAL) else parts[:-1]
    for part in scopes:
        if part in homes:
            return not any(behind(h) for h in homes[part])
    return False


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

    def calls_from(o):
        if callers:
            return any(layers.under(o.source, c) for c in callers)
        return o.widget

    # Objects whose every strong symbol is behind the door, and objects of a
    # core target compiled from no file of a layer, whose symbols are behind
    # it but for those of a class of a header in front of it.
    behind_objects = [o for o in objects if behind(o.source)]
    foreign_objects = [o for o in objects if not o.widget and not layers.in_layer(o.source)]
    caller_objects = [o for o in objects if calls_from(o)]
    if not behind_objects or not caller_objects:
        print('found %d objects behind the door and %d objects to check in %s: nothing to compare'
              % (len(behind_objects), len(caller_objects), build))
        return 1
    try:
        defined = {}
        for group in (behind_objects, foreign_objects):
            by_path = {o.path: o for o in group}
            for obj, symbols in nm_table(nm, sorted(by_path), '-g', '--defined-only').items():
                for kind, sym in symbols:
                    if kind in STRONG:
                        defined.setdefault(sym, by_path[obj])
        names = demangled(defined)
        foreign = {o.path for o in foreign_objects}
        homes = class_homes() if foreign else {}
        allowed = [n for ns in DEFINED_BEHIND.values() for n in ns]
        defined = {s: o for s, o in defined.items()
                   if not listed(names[s], allowed)
                   and not (o.path in foreign and of_class_in_front(names[s], homes, behind))}
        found = set()
        by_path = {o.path: o for o in caller_objects}
        for obj, symbols in nm_table(nm, sorted(by_path), '-u').items():
            for _, sym in symbols:
                if sym in defined:
                    found.add((by_path[obj].name, names[sym], defined[sym].name))
    except ToolFailed as e:
        print(e)
        return 1
    for source, name, where in sorted(found):
        print('%s calls %s (of %s, behind the door)' % (source, name, where))
    if found:
        print('%d use(s) of what is behind the door from these objects (widget code reaches the device through '
              'device/pagelink.h, device/linkcontrols.h and the other headers of the door)' % len(found))
        return 1
    print('none of the %d objects checked uses any of the %d functions and data defined by the %d objects behind '
          'the door' % (len(caller_objects), len(defined), len(behind_objects) + len(foreign_objects)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
