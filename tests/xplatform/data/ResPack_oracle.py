"""Checks a program's appended resources against the folders they came from.

Usage: ResPack_oracle.py <folder>... <program>

Reads the trailer (start offset S, then b'tQ!r'), parses the resource-file
image at S with struct, and compares every resource with what the folder's
sources describe. Prints "ok", or the differences and exits 1.
"""
import os
import re
import struct
import sys


def window_template(text):
    fields = {'bounds': [0, 0, 0, 0], 'proc': [0], 'visible': [0], 'closebox': [0], 'refcon': [0]}
    title = b''
    for line in text.splitlines():
        words = line.split()
        if words and words[0] == 'title':
            title = line.split('title', 1)[1].lstrip(' \t').encode('mac_roman')
            continue
        words = line.split('#')[0].split()
        if words:
            fields[words[0]] = [int(w, 0) for w in words[1:]]
    return (struct.pack('>4hhhhI', *fields['bounds'], fields['proc'][0], fields['visible'][0],
                        fields['closebox'][0], fields['refcon'][0] & 0xFFFFFFFF)
            + bytes([len(title)]) + title)


def expected(folder, res):
    for type_name in sorted(os.listdir(folder)):
        if type_name.startswith('.'):
            continue
        code = re.sub(rb'%([0-9A-Fa-f]{2})', lambda m: bytes([int(m.group(1), 16)]), type_name.encode())
        assert len(code) == 4, type_name
        for file_name in sorted(os.listdir(os.path.join(folder, type_name))):
            if file_name.startswith('.'):
                continue
            raw = open(os.path.join(folder, type_name, file_name), 'rb').read()
            stem = file_name
            if stem.endswith('.strs'):
                stem = stem[:-5]
                lines = raw.decode('utf-8').split('\n')
                if lines and lines[-1] == '':
                    lines.pop()
                data = struct.pack('>H', len(lines))
                for line in lines:
                    b = line.rstrip('\r').encode('mac_roman')
                    data += bytes([len(b)]) + b
            elif stem.endswith('.text'):
                stem = stem[:-5]
                data = raw.decode('utf-8').replace('\r\n', '\n').replace('\n', '\r').encode('mac_roman')
            elif stem.endswith('.wind'):
                stem = stem[:-5]
                data = window_template(raw.decode('utf-8'))
            elif stem.endswith('.longs'):
                stem = stem[:-6]
                data = b''
                for line in raw.decode().splitlines():
                    for word in line.split('#')[0].split():
                        if word.startswith("'"):
                            data += word[1:5].encode('latin-1')
                        else:
                            data += struct.pack('>I', int(word, 0) & 0xFFFFFFFF)
            else:
                data = raw
            rid, _, name = stem.partition(' ')
            assert (code, int(rid)) not in res, (code, rid)
            name = re.sub(rb'%([0-9A-Fa-f]{2})', lambda m: bytes([int(m.group(1), 16)]), name.encode())
            res[(code, int(rid))] = (name, data)
    return res


def appended(program):
    blob = open(program, 'rb').read()
    assert blob[-4:] == b'tQ!r', 'no trailer'
    s = struct.unpack('>I', blob[-8:-4])[0]
    data_off, map_off, data_len, map_len = struct.unpack('>IIII', blob[s:s + 16])
    m = blob[s + map_off:s + map_off + map_len]
    type_list_off, name_list_off = struct.unpack('>HH', m[24:28])
    assert type_list_off == 28
    (ntypes,) = struct.unpack('>h', m[28:30])
    res = {}
    for t in range(ntypes + 1):
        code, count, ref_off = struct.unpack('>4shH', m[30 + 8 * t:38 + 8 * t])
        for r in range(count + 1):
            e = 28 + ref_off + 12 * r
            rid, name_off, attr = struct.unpack('>hHB', m[e:e + 5])
            doff = int.from_bytes(m[e + 5:e + 8], 'big')
            assert attr == 0 and m[e + 8:e + 12] == b'\0\0\0\0'
            name = b''
            if name_off != 0xFFFF:
                n = name_list_off + name_off
                name = m[n + 1:n + 1 + m[n]]
            at = s + data_off + doff
            (length,) = struct.unpack('>I', blob[at:at + 4])
            assert doff + 4 + length <= data_len
            res[(code, rid)] = (name, blob[at + 4:at + 4 + length])
    return res


if __name__ == '__main__':
    want = {}
    for folder in sys.argv[1:-1]:
        expected(folder, want)
    got = appended(sys.argv[-1])
    if want == got:
        print('ok')
    else:
        for key in sorted(set(want) | set(got)):
            if want.get(key) != got.get(key):
                print(key, 'expected', want.get(key), 'found', got.get(key))
        sys.exit(1)
