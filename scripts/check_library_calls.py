#!/usr/bin/env python3
"""Checks the built objects: no widget code calls the device-access library.

The library's calls are the functions its call object defines (hidusb.cpp.o
in the platform's core archive). Every object of the archives given after it
(the UI and the platform's widget part) is read with nm; an object that
leaves one of those functions undefined calls it, and is printed with the
call. Widget code reaches the device through the page-link kit and the named
link controls, which are core.

Usage: check_library_calls.py NM PLATFORM_ARCHIVE ARCHIVE...
"""
import subprocess
import sys

CALL_OBJECT = 'hidusb.cpp.o'


def members(nm, archive, *flags):
    """{member: [(type, symbol), ...]} as nm prints them for an archive."""
    out = subprocess.run([nm, *flags, archive], check=True, capture_output=True, text=True).stdout
    table, member = {}, None
    for line in out.splitlines():
        if line.endswith(':') and ' ' not in line:
            member = line[:-1]
            table[member] = []
        elif member and line.strip():
            parts = line.split()
            table[member].append((parts[-2], parts[-1]))
    return table


def demangled(nm_symbol):
    return subprocess.run(['c++filt', nm_symbol], capture_output=True, text=True).stdout.strip() or nm_symbol


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    nm, platform, archives = sys.argv[1], sys.argv[2], sys.argv[3:]
    calls = {sym for kind, sym in members(nm, platform, '-g', '--defined-only').get(CALL_OBJECT, []) if kind == 'T'}
    if not calls:
        print('no library calls found in %s of %s' % (CALL_OBJECT, platform))
        return 1
    found = 0
    for archive in archives:
        for member, symbols in sorted(members(nm, archive, '-u').items()):
            for _, sym in symbols:
                if sym in calls:
                    found += 1
                    print('%s: %s calls %s' % (archive.rsplit('/', 1)[-1], member, demangled(sym)))
    if found:
        print('%d call(s) of the device-access library from these objects' % found)
        return 1
    print('no widget object calls any of the %d device-access library functions' % len(calls))
    return 0


if __name__ == '__main__':
    sys.exit(main())
