#!/usr/bin/python3
# A pass_persist helper for snmpd: serves the objects of a table file,
# one object a line: numeric OID, type, value (the rest of the line),
# read again when the file changes.
# Types are the ones snmpd's pass protocol knows (integer, gauge, counter,
# timeticks, ipaddress, objectid, string, octet). Strings pass as bytes
# (Latin-1 in and out), so a table may hold any byte but a line end.
import bisect
import os
import sys


def key(oid):
    return tuple(int(p) for p in oid.strip('.').split('.') if p)


sys.stdin.reconfigure(encoding='latin-1')
sys.stdout.reconfigure(encoding='latin-1')
objects = {}
ordered = []
read_as = None


def read_table():
    # Read again whenever the file has changed, so a test changes a value
    # by rewriting the table (the agent caches a plain pass script's
    # answers for half a minute; this helper answers every request).
    global objects, ordered, read_as
    info = os.stat(sys.argv[1])
    if (info.st_mtime_ns, info.st_size, info.st_ino) == read_as:
        return
    read_as = (info.st_mtime_ns, info.st_size, info.st_ino)
    objects = {}
    with open(sys.argv[1], encoding='latin-1') as table:
        for line in table:
            parts = line.rstrip('\n').split(' ', 2)
            if len(parts) >= 2:
                objects[key(parts[0])] = (parts[1], parts[2] if len(parts) > 2 else '')
    ordered = sorted(objects)


def answer(k):
    kind, value = objects[k]
    sys.stdout.write('.' + '.'.join(str(p) for p in k) + '\n' + kind + '\n' + value + '\n')


while True:
    command = sys.stdin.readline()
    if not command:
        break
    command = command.strip()
    if command == 'PING':
        sys.stdout.write('PONG\n')
    elif command in ('get', 'getnext'):
        k = key(sys.stdin.readline().strip())
        read_table()
        if command == 'get':
            found = k if k in objects else None
        else:
            at = bisect.bisect_right(ordered, k)
            found = ordered[at] if at < len(ordered) else None
        if found is None:
            sys.stdout.write('NONE\n')
        else:
            answer(found)
    elif command == 'set':
        sys.stdin.readline()
        sys.stdin.readline()
        sys.stdout.write('not-writable\n')
    sys.stdout.flush()
