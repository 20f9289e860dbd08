#!/usr/bin/env python3
"""An independent codec of the map file: a list of records to bytes and back.

A document is {"records": [[code, fields], ...]}; the header's version
governs which fields the later records carry. Texts are bytes shown as
Latin-1 characters, blocks are hex strings (None for "no block").

    tqmapfile.py encode in.json out.bin
    tqmapfile.py decode in.bin          (JSON on standard output)

The header's end-of-main offset and record count are computed unless the
header's fields give them. A pseudo-record ["raw", {"hex": ...}] puts bytes
in as they are.
"""
import json
import struct
import sys

UNCOUNTED = {"PCm0", "Icf0", "END0"}


class Writer:
    def __init__(self):
        self.b = bytearray()

    def byte(self, v): self.b += struct.pack(">B", v & 0xFF)
    def short(self, v): self.b += struct.pack(">H", v & 0xFFFF)
    def long(self, v): self.b += struct.pack(">I", v & 0xFFFFFFFF)
    def code(self, c): self.b += c.encode("latin-1") if isinstance(c, str) else struct.pack(">I", c)

    def string(self, s):
        raw = s.encode("latin-1")
        self.byte(len(raw))
        self.b += raw

    def block(self, h):
        if h is None:
            self.long(0xFFFFFFFF)
        else:
            raw = bytes.fromhex(h)
            self.long(len(raw))
            self.b += raw

    def rect(self, r):
        for v in r:
            self.short(v)

    def color(self, c):
        for v in c:
            self.short(v)

    def ref(self, kind, num):
        self.code(kind) if kind != 0 else self.long(0)
        self.long(num)

    def tshort(self, v): self.byte(0xF5); self.short(v)
    def tlong(self, v): self.byte(0xF7); self.long(v)
    def tbool(self, v): self.byte(0xF9); self.byte(v)
    def tblock(self, h): self.byte(0xFB); self.block(h)
    def tref(self, kind, num): self.byte(0xFE); self.ref(kind, num)
    def tstring(self, s): self.byte(0xF3); self.string(s)


class Reader:
    def __init__(self, data):
        self.d = data
        self.p = 0

    def take(self, n):
        if self.p + n > len(self.d):
            raise EOFError("data ends at %d" % self.p)
        r = self.d[self.p:self.p + n]
        self.p += n
        return r

    def byte(self): return self.take(1)[0]
    def short(self): return struct.unpack(">h", self.take(2))[0]
    def ushort(self): return struct.unpack(">H", self.take(2))[0]
    def long(self): return struct.unpack(">i", self.take(4))[0]
    def ulong(self): return struct.unpack(">I", self.take(4))[0]
    def code(self): return self.take(4).decode("latin-1")

    def string(self): return self.take(self.byte()).decode("latin-1")

    def block(self):
        n = self.ulong()
        return None if n == 0xFFFFFFFF else self.take(n).hex()

    def rect(self): return [self.short() for _ in range(4)]
    def color(self): return [self.ushort() for _ in range(3)]

    def ref(self):
        kind = self.ulong()
        num = self.long()
        return [0 if kind == 0 else struct.pack(">I", kind).decode("latin-1"), num]

    def tag(self, t):
        got = self.byte()
        if got != t:
            raise ValueError("tag %02x where %02x belongs at %d" % (got, t, self.p - 1))

    def tshort(self): self.tag(0xF5); return self.short()
    def tlong(self): self.tag(0xF7); return self.long()
    def tbool(self): self.tag(0xF9); return self.byte()
    def tblock(self): self.tag(0xFB); return self.block()
    def tref(self): self.tag(0xFE); return self.ref()
    def tstring(self): self.tag(0xF3); return self.string()


def icon_shape(shape):
    return (shape & 0xFFFF) < 61536


# ---------------------------------------------------------------- encoding

def put_users(w, users):
    w.long(len(users))
    for f, rep, uid, delay, count in users:
        w.short(f); w.short(rep); w.long(uid); w.long(delay); w.short(count)


def put_device(w, d, v):
    if v >= 19: w.long(d["uid"])
    w.string(d["name"]); w.string(d["dns"])
    w.tshort(d["transport"]); w.tlong(d["addr"])
    w.string(d["community"])
    for s in d["sys"]:
        w.string(s)
    w.short(d["enterprise"]); w.short(d["services"])
    w.long(d["timeout"]); w.long(d["maxlost"]); w.long(d["interval"]); w.long(d["function"])
    w.byte(d["acked"])
    put_users(w, d["users"])
    if v >= 1: w.short(d["hint"])
    if v >= 2: w.block(d["comment"]); w.long(d["attrs"])
    if v >= 6: w.short(d["tcp_port"])
    if v >= 8: w.short(d["old_script"]); w.block(d["tcp_data"])
    if v >= 12: w.string(d["ack_msg"])


def put_acl(w, acl):
    w.code(acl.get("magic", "AcLs"))
    w.short(acl["version"])
    w.short(acl.get("count", len(acl["rules"])))
    for low, high, flags, name in acl["rules"]:
        w.b += bytes(low) + bytes(high) + bytes(flags)
        w.tstring(name)


def put_vertex(w, x, v):
    for k in ("left", "top", "width", "height"):
        w.tshort(x[k])
    w.tbool(x["visible"]); w.tshort(x["shape"]); w.tshort(x["color"]); w.tshort(x["label_pos"])
    w.tshort(x["font"]); w.tshort(x["size"]); w.tshort(x["style"])
    w.tstring(x["label"])
    if v >= 15: w.tbool(x["label_visible"])
    if icon_shape(x["shape"]):
        if v >= 14: w.tshort(x["icon_file"])
        if v >= 32: w.tshort(x["image_file"])


def put_refs(w, f, classes, keys):
    # A record may give its own reference classes ("classes"), to make
    # files that name an object by the wrong class.
    for kind, key in zip(f.get("classes", classes), keys):
        w.ref(kind, f[key])


def put_chart(w, c, v):
    if v >= 20: w.long(c["uid"])
    if v <= 15: w.rect(c["rect"])
    for k in ("vmax", "vmin", "spp", "spt"):
        w.long(c[k])
    for k in ("ppt", "decimals", "ticks", "height"):
        w.short(c[k])
    for b in c["bytes"]:
        w.byte(b)
    w.string(c["title"])
    if 5 <= v <= 20: w.block(c.get("extra"))
    w.long(c.get("count", len(c["sets"])))
    for kind, num, stat, color, width, title in c["sets"]:
        w.ref(kind, num); w.long(stat); w.byte(1); w.color(color)
        if v >= 21: w.short(width)
        w.string(title)
    if v >= 22: w.tstring(c["log"])


def encode(doc):
    w = Writer()
    v = 33
    count = 0
    header_at = None
    end = None
    for code, f in doc["records"]:
        if code == "raw":
            w.b += bytes.fromhex(f["hex"])
            continue
        w.byte(0xF7); w.code(code)
        if code not in UNCOUNTED and end is None:
            count += 1
        if code == "TQh0":
            v = f["version"]
            w.tlong(v)
            if v > 15:
                header_at = len(w.b)
                w.long(f.get("end", 0)); w.long(f.get("count", 0)); w.long(~f["date"] & 0xFFFFFFFF)
            w.tstring(f["app"])
            hdr = f
        elif code == "LUid": w.long(f["id"])
        elif code == "ITh0": w.short(f["version"]); w.short(f["maxlost"]); w.long(f["alarm"]); w.long(f["warning"])
        elif code == "IWm0":
            for x in f["values"]:
                w.long(x)
        elif code == "PCm0": w.block(code_table(f["map"]))
        elif code == "Icf0":
            w.block(code_table(f["icons"]))
            if v >= 32: w.block(code_table(f["images"]))
        elif code == "Grp0":
            if v >= 11:
                w.byte(f["use_colors"])
                for c in f["colors"]:
                    w.color(c)
            if v >= 17: w.tlong(f["graph_id"])
        elif code == "Irt0": put_users(w, f["users"])
        elif code == "Rtr0": w.ref("tRtr", f["num"]); w.short(f["protocol"]); put_device(w, f["device"], v)
        elif code == "Rtr1": w.ref("tRtr", f["num"]); w.long(f["probe"]); put_device(w, f["device"], v)
        elif code == "Net0":
            w.ref("tNet", f["num"]); w.string(f["name"]); w.long(len(f["ids"]))
            for t, lo, hi, mask, user in f["ids"]:
                w.tshort(t); w.tlong(lo); w.tlong(hi); w.tlong(mask); w.tbool(user)
            if v >= 7: w.block(f["comment"])
        elif code == "Lnk0":
            w.ref("tLnk", f["num"]); w.ref("tRtr", f["router"]); w.ref("tNet", f["network"])
            if v >= 19: w.long(f["uid"])
            w.long(f["ifindex"]); w.long(f["type"]); w.long(f["speed"]); w.long(f["mtu"])
            w.string(f["descr"]); w.b += bytes.fromhex(f["phys"])
            w.short(len(f["addrs"]))
            for t, a, m, age in f["addrs"]:
                w.tshort(t); w.tlong(a); w.tlong(m); w.tlong(age)
            if v >= 1: w.long(f["pref_speed"])
            if v >= 2: w.byte(f["polling"])
            if v >= 3: w.byte(f["full_duplex"])
            if v >= 23:
                for b in f["more"]:
                    w.byte(b)
                w.byte(f["status"]); w.string(f["ifname"]); w.string(f["alias"])
        elif code in ("RVx0", "NVx0"):
            put_refs(w, f, ["tVtx", "tRtr" if code == "RVx0" else "tNet"], ["num", "obj"]); put_vertex(w, f, v)
        elif code in ("BVx0", "GVx0"): put_refs(w, f, ["tVtx"], ["num"]); put_vertex(w, f, v)
        elif code == "LEg0":
            put_refs(w, f, ["tEdg", "tLnk"], ["num", "link"])
            w.short(f["thickness"]); w.short(f["style"]); w.byte(f["visible"])
        elif code == "GEg0":
            put_refs(w, f, ["tEdg", "tVtx", "tVtx"], ["num", "v1", "v2"])
            w.short(f["thickness"]); w.short(f["style"]); w.byte(f["visible"])
        elif code == "RfP0": w.tref("tVtx", f["vertex"])
        elif code == "BIm0": w.tblock(f["block"]); w.short(f.get("short", 100))
        elif code == "ChW0": put_chart(w, f, v)
        elif code == "IPo0": w.long(f["interval"])
        elif code == "IPo1": w.long(f["interval"]); w.byte(f["enabled"])
        elif code == "WAc0":
            w.byte(0); put_acl(w, f["acl"])
            if v >= 10: w.tstring(f["folder"])
        elif code == "KAc0": w.byte(0); put_acl(w, f["acl"])
        elif code == "SelR": w.rect(f["rect"])
        elif code == "END0":
            end = len(w.b)
        elif code == "WRct": w.rect(f["rect"])
        elif code == "PrRc": w.tblock(f["block"])
        elif code == "GrPo": w.long(f["h"]); w.long(f["v"])
        elif code == "ChRc":
            w.short(f["selector"])
            if f["selector"] == 0: w.short(f["id"])
            elif f["selector"] == -1: w.long(f["id"])
            w.rect(f["rect"])
        elif code == "END1": pass
        else:
            w.b += bytes.fromhex(f.get("hex", ""))
    if header_at is not None:
        if "end" not in hdr and end is not None:
            struct.pack_into(">I", w.b, header_at, end)
        if "count" not in hdr and end is not None:
            struct.pack_into(">I", w.b, header_at + 4, count)
    return bytes(w.b)


def code_table(pairs):
    if pairs is None:
        return None
    n = len(pairs)
    head = struct.pack(">I", n)
    codes = b"".join(struct.pack(">i", c) for c, _ in pairs)
    names = b""
    offsets = b""
    base = 4 + 8 * n
    for _, name in pairs:
        offsets += struct.pack(">i", base + len(names))
        raw = name.encode("latin-1")
        names += bytes([len(raw)]) + raw
    return (head + codes + offsets + names).hex()


# ---------------------------------------------------------------- decoding

def table_pairs(h):
    if h is None:
        return None
    d = bytes.fromhex(h)
    n = struct.unpack(">I", d[:4])[0]
    out = []
    for i in range(n):
        code = struct.unpack(">i", d[4 + 4 * i:8 + 4 * i])[0]
        off = struct.unpack(">i", d[4 + 4 * n + 4 * i:8 + 4 * n + 4 * i])[0]
        out.append([code, d[off + 1:off + 1 + d[off]].decode("latin-1") if off else ""])
    return out


def get_users(r):
    return [[r.short(), r.short(), r.ulong(), r.ulong(), r.short()] for _ in range(r.ulong())]


def get_device(r, v):
    d = {}
    if v >= 19: d["uid"] = r.ulong()
    d["name"] = r.string(); d["dns"] = r.string()
    d["transport"] = r.tshort(); d["addr"] = r.tlong() & 0xFFFFFFFF
    d["community"] = r.string()
    d["sys"] = [r.string() for _ in range(4)]
    d["enterprise"] = r.short(); d["services"] = r.short()
    d["timeout"] = r.long(); d["maxlost"] = r.long(); d["interval"] = r.long(); d["function"] = r.long()
    d["acked"] = r.byte()
    d["users"] = get_users(r)
    if v >= 1: d["hint"] = r.short()
    if v >= 2: d["comment"] = r.block(); d["attrs"] = r.ulong()
    if v >= 6: d["tcp_port"] = r.ushort()
    if v >= 8: d["old_script"] = r.short(); d["tcp_data"] = r.block()
    if v >= 12: d["ack_msg"] = r.string()
    return d


def get_acl(r):
    acl = {"magic": r.code(), "version": r.short()}
    rules = []
    for _ in range(r.ushort()):
        low = list(r.take(4)); high = list(r.take(4))
        flags = list(r.take(5 if acl["version"] == 3 else 4))
        rules.append([low, high, flags, r.tstring()])
    acl["rules"] = rules
    return acl


def get_vertex(r, v, f):
    for k in ("left", "top", "width", "height"):
        f[k] = r.tshort()
    f["visible"] = r.tbool(); f["shape"] = r.tshort(); f["color"] = r.tshort(); f["label_pos"] = r.tshort()
    f["font"] = r.tshort(); f["size"] = r.tshort(); f["style"] = r.tshort(); f["label"] = r.tstring()
    if v >= 15: f["label_visible"] = r.tbool()
    if icon_shape(f["shape"]):
        if v >= 14: f["icon_file"] = r.tshort()
        if v >= 32: f["image_file"] = r.tshort()
    return f


def get_chart(r, v):
    c = {}
    if v >= 20: c["uid"] = r.ulong()
    if v <= 15: c["rect"] = r.rect()
    for k in ("vmax", "vmin", "spp", "spt"):
        c[k] = r.long()
    for k in ("ppt", "decimals", "ticks", "height"):
        c[k] = r.short()
    c["bytes"] = [r.byte() for _ in range(7)]
    c["title"] = r.string()
    if 5 <= v <= 20: c["extra"] = r.block()
    sets = []
    for _ in range(r.ulong()):
        kind, num = r.ref()
        stat = r.long(); r.byte(); color = r.color()
        width = r.short() if v >= 21 else 1
        sets.append([kind, num, stat, color, width, r.string()])
    c["sets"] = sets
    if v >= 22: c["log"] = r.tstring()
    return c


def decode(data):
    r = Reader(data)
    v = 0
    records = []
    while r.p < len(data):
        r.tag(0xF7)
        code = r.code()
        f = {}
        if code == "TQh0":
            v = f["version"] = r.tlong()
            if v > 15:
                f["end"] = r.ulong(); f["count"] = r.ulong(); f["date"] = ~r.ulong() & 0xFFFFFFFF
            f["app"] = r.tstring()
        elif code == "LUid": f["id"] = r.ulong()
        elif code == "ITh0": f.update(version=r.short(), maxlost=r.short(), alarm=r.ulong(), warning=r.ulong())
        elif code == "IWm0": f["values"] = [r.long() for _ in range(4)]
        elif code == "PCm0": f["map"] = table_pairs(r.block())
        elif code == "Icf0":
            f["icons"] = table_pairs(r.block())
            if v >= 32: f["images"] = table_pairs(r.block())
        elif code == "Grp0":
            if v >= 11: f["use_colors"] = r.byte(); f["colors"] = [r.color() for _ in range(13)]
            if v >= 17: f["graph_id"] = r.tlong() & 0xFFFFFFFF
        elif code == "Irt0": f["users"] = get_users(r)
        elif code in ("Rtr0", "Rtr1"):
            kind, f["num"] = r.ref()
            assert kind == "tRtr"
            if code == "Rtr0": f["protocol"] = r.short()
            else: f["probe"] = r.long()
            f["device"] = get_device(r, v)
        elif code == "Net0":
            kind, f["num"] = r.ref()
            f["name"] = r.string()
            f["ids"] = [[r.tshort(), r.tlong() & 0xFFFFFFFF, r.tlong() & 0xFFFFFFFF, r.tlong() & 0xFFFFFFFF, r.tbool()]
                        for _ in range(r.ulong())]
            if v >= 7: f["comment"] = r.block()
        elif code == "Lnk0":
            f["num"] = r.ref()[1]; f["router"] = r.ref()[1]; f["network"] = r.ref()[1]
            if v >= 19: f["uid"] = r.ulong()
            f["ifindex"] = r.long(); f["type"] = r.long(); f["speed"] = r.ulong(); f["mtu"] = r.ulong()
            f["descr"] = r.string(); f["phys"] = r.take(6).hex()
            f["addrs"] = [[r.tshort(), r.tlong() & 0xFFFFFFFF, r.tlong() & 0xFFFFFFFF, r.tlong()]
                          for _ in range(r.ushort())]
            if v >= 1: f["pref_speed"] = r.ulong()
            if v >= 2: f["polling"] = r.byte()
            if v >= 3: f["full_duplex"] = r.byte()
            if v >= 23:
                f["more"] = [r.byte() for _ in range(5)]
                f["status"] = r.byte(); f["ifname"] = r.string(); f["alias"] = r.string()
        elif code in ("RVx0", "NVx0"):
            f["num"] = r.ref()[1]; f["obj"] = r.ref()[1]; get_vertex(r, v, f)
        elif code in ("BVx0", "GVx0"): f["num"] = r.ref()[1]; get_vertex(r, v, f)
        elif code == "LEg0":
            f["num"] = r.ref()[1]; f["link"] = r.ref()[1]
            f["thickness"] = r.short(); f["style"] = r.short(); f["visible"] = r.byte()
        elif code == "GEg0":
            f["num"] = r.ref()[1]; f["v1"] = r.ref()[1]; f["v2"] = r.ref()[1]
            f["thickness"] = r.short(); f["style"] = r.short(); f["visible"] = r.byte()
        elif code == "RfP0": f["vertex"] = r.tref()[1]
        elif code == "BIm0": f["block"] = r.tblock(); f["short"] = r.short()
        elif code == "ChW0": f = get_chart(r, v)
        elif code == "IPo0": f["interval"] = r.long()
        elif code == "IPo1": f["interval"] = r.long(); f["enabled"] = r.byte()
        elif code == "WAc0":
            r.byte(); f["acl"] = get_acl(r)
            if v >= 10: f["folder"] = r.tstring()
        elif code == "KAc0": r.byte(); f["acl"] = get_acl(r)
        elif code == "SelR": f["rect"] = r.rect()
        elif code == "WRct": f["rect"] = r.rect()
        elif code == "PrRc": f["block"] = r.tblock()
        elif code == "GrPo": f["h"] = r.long(); f["v"] = r.long()
        elif code == "ChRc":
            f["selector"] = r.short()
            if f["selector"] == 0: f["id"] = r.short()
            elif f["selector"] == -1: f["id"] = r.ulong()
            f["rect"] = r.rect()
        elif code not in ("END0", "END1"):
            raise ValueError("unknown record %r" % code)
        if code == "END0": f["offset"] = r.p
        records.append([code, f])
        if code == "END1" or (code == "END0" and v <= 15):
            break
    return {"records": records, "rest": len(data) - r.p}


def main():
    if sys.argv[1] == "encode":
        with open(sys.argv[2]) as f:
            doc = json.load(f)
        with open(sys.argv[3], "wb") as f:
            f.write(encode(doc))
    else:
        with open(sys.argv[2], "rb") as f:
            print(json.dumps(decode(f.read())))


if __name__ == "__main__":
    main()
