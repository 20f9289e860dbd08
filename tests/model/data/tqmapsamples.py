#!/usr/bin/env python3
"""Map files made by the independent codec, written into a folder:

    tqmapsamples.py <folder>

v<N>.map       one device, network, link, vertices, edges and a chart in the
               form of format version N (0, 10, 11, 12, 14, 15, 16, 19, 23, 30,
               31, 32, 33)
oldicons.map   version 10 whose vertices name icons by their old numbers
rec-*.map      graph records every reader must refuse (rec-ok-*: must load)
sel-*.map      pasted selections, likewise
v12script.map  version 12 with an old-style device record: protocol 11 (a
               TCP script) and script number 2 in the device's fields
v15trail.map   version 15 with bytes after 'END0'
v34.map        a newer format
unknownprobe.map, interval0.map, interval10.map
bad-*.map      crafted files every reader must refuse
"""
import copy
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tqmapfile  # noqa: E402

COLORS = [[i * 257, 0xFFFF - i, i * 3] for i in range(13)]


def device(**kw):
    d = {"uid": 41, "name": "edge-gw", "dns": "gw.example", "transport": 2, "addr": 0x0A010203,
         "community": "sekret", "sys": ["gw", "Router OS", "noc", "hall"], "enterprise": 9, "services": 6,
         "timeout": 4, "maxlost": 5, "interval": 120, "function": 1, "acked": 1,
         "users": [[5, 30, 77, 0, 1]], "hint": 1, "comment": "6e6f7465", "attrs": 0x10, "tcp_port": 25,
         "old_script": 0, "tcp_data": None, "ack_msg": "known"}
    d.update(kw)
    return d


def vertex(num, obj, **kw):
    v = {"num": num, "obj": obj, "left": 10, "top": 20, "width": -3, "height": 40, "visible": 1, "shape": 128,
         "color": 9, "label_pos": 2, "font": 3, "size": 12, "style": 1, "label": "edge-gw\r${ADDRESS}", "label_visible": 0,
         "icon_file": 1, "image_file": 1}
    v.update(kw)
    return v


def sample(version, probe_map=None, probe=3, interval=90, extra_records=()):
    recs = [
        ["TQh0", {"version": version, "date": 0x12345678, "app": "Topowatcher 9.9"}],
        ["LUid", {"id": 60}],
        ["ITh0", {"version": 1, "maxlost": 4, "alarm": 20, "warning": 7}],
        ["IWm0", {"values": [11, 22, 33, 44]}],
        ["PCm0", {"map": probe_map if probe_map is not None else [[3, "com.quillbay.ping"]]}],
        ["Icf0", {"icons": [[1, "Shapes"]], "images": [[1, "sky.png"]]}],
        ["Grp0", {"use_colors": 1, "colors": COLORS, "graph_id": 777}],
        ["Irt0", {"users": [[1, 0, 77, 0, 0]]}],
        ["Rtr1", {"num": 1, "probe": probe, "device": device()}],
        ["Net0", {"num": 1, "name": "backbone", "ids": [[2, 0x0A010200, 0, 0xFFFFFF00, 1]], "comment": "6e6574"}],
        ["RVx0", vertex(1, 1)],
        ["NVx0", vertex(2, 1, shape=-3, left=100, label="backbone\r${NETID}")],
        ["BVx0", {**vertex(3, 0), "shape": 500, "icon_file": 9}],
        ["Lnk0", {"num": 1, "router": 1, "network": 1, "uid": 42, "ifindex": 2, "type": 6, "speed": 10000000,
                  "mtu": 1500, "descr": "en0", "phys": "0011223344aa",
                  "addrs": [[2, 0x0A010203, 0xFFFFFF00, 1]], "pref_speed": 100000000, "polling": 0,
                  "full_duplex": 1, "more": [1, 0, 1, 0, 1], "status": 1, "ifname": "eth0", "alias": "uplink"}],
        ["LEg0", {"num": 1, "link": 1, "thickness": 3, "style": 2, "visible": 1}],
        ["GEg0", {"num": 2, "v1": 1, "v2": 3, "thickness": 1, "style": 0, "visible": 0}],
        ["RfP0", {"vertex": 3}],
        ["BIm0", {"block": "00112233"}],
        ["ChW0", {"uid": 43, "rect": [1, 2, 3, 4], "vmax": 500, "vmin": 5, "spp": 30, "spt": 600, "ppt": 20,
                  "decimals": 1, "ticks": 4, "height": 90, "bytes": [1, 0x81, 0, 1, 0, 1, 1], "title": "Traffic",
                  "extra": "abcd", "sets": [["tLnk", 1, 7, [1, 2, 3], 0, "in"], ["tRtr", 1, 2, [4, 5, 6], 3, ""]],
                  "log": "Chart Log"}],
        ["IPo1" if version >= 1 else "IPo0", {"interval": interval, "enabled": 1}],
        ["WAc0", {"acl": {"version": 2, "rules": [[[10, 0, 0, 0], [10, 255, 255, 255], [1, 0, 1, 0], "ops"]]},
                  "folder": "gwmap"}],
        ["KAc0", {"acl": {"version": 3, "rules": [[[192, 168, 0, 0], [192, 168, 0, 255], [1, 0, 0, 1, 9], "x"]]}}],
    ]
    recs += list(extra_records)
    recs.append(["END0", {}])
    if version > 15:
        recs += [["WRct", {"rect": [10, 10, 400, 600]}], ["PrRc", {"block": None}], ["GrPo", {"h": 5, "v": 6}],
                 ["ChRc", {"selector": -1, "id": 43, "rect": [0, 0, 100, 200]}], ["END1", {}]]
    return {"records": recs}


def replace(doc, code, fields, nth=1):
    doc = copy.deepcopy(doc)
    seen = 0
    for rec in doc["records"]:
        if rec[0] == code:
            seen += 1
            if seen == nth:
                rec[1].update(fields)
    return doc


def write(folder, name, doc=None, raw=None):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(raw if raw is not None else tqmapfile.encode(doc))


def main():
    folder = sys.argv[1]
    for v in (0, 10, 11, 12, 14, 15, 16, 17, 19, 20, 21, 22, 23, 30, 31, 32, 33, 34):
        write(folder, "v%d.map" % v, sample(v))
    script = sample(12)
    script["records"] = [["Rtr0", {"num": 1, "protocol": 11, "device": device(old_script=2)}] if r[0] == "Rtr1" else r
                         for r in script["records"]]
    write(folder, "v12script.map", script)
    write(folder, "v15trail.map", raw=tqmapfile.encode(sample(15)) + b"\xf7garbage after the end")
    write(folder, "unknownprobe.map", sample(33, probe_map=[[3, "com.example.gone"]]))
    write(folder, "interval0.map", sample(33, interval=0))
    write(folder, "interval10.map", sample(33, interval=10))
    base = sample(33)
    write(folder, "bad-bigblock.map", {"records": base["records"][:4] + [
        ["raw", {"hex": "f7" + b"PCm0".hex() + "7ffffff0" + "00" * 16}]] + base["records"][5:]})
    write(folder, "bad-userspast.map", {"records": base["records"][:7] + [
        ["raw", {"hex": "f7" + b"Irt0".hex() + "00100000" + "00" * 14}]] + base["records"][8:]})
    net = copy.deepcopy(base)
    write(folder, "bad-netidspast.map", {"records": net["records"][:9] + [
        ["raw", {"hex": "f7" + b"Net0".hex() + b"tNet".hex() + "00000001" + "00" + "7fffffff"}]]
        + net["records"][10:]})
    write(folder, "bad-aclpast.map", replace(base, "KAc0", {"acl": {"version": 2, "count": 5000, "rules": []}}))
    write(folder, "bad-setspast.map", replace(base, "ChW0", {"count": 0x10000000}))
    write(folder, "bad-linkdevice.map", replace(base, "Lnk0", {"router": 9}))
    write(folder, "bad-vertexdevice.map", replace(base, "RVx0", {"obj": 9}))
    write(folder, "bad-edgelink.map", replace(base, "LEg0", {"link": 9}))
    write(folder, "bad-edgevertex.map", replace(base, "GEg0", {"v2": 9}))
    write(folder, "bad-chartprovider.map", replace(base, "ChW0", {"sets": [["tRtr", 9, 1, [0, 0, 0], 1, ""]]}))
    write(folder, "bad-atreversed.map", replace(base, "Net0", {"ids": [[1, 10 << 16, 5 << 16, 0xFFFF0000, 0]]}))
    write(folder, "bad-linkat.map", replace(base, "Lnk0", {"addrs": [[1, 0x00050001, (10 << 16) | 5, 1]]}))
    table = bytes.fromhex(tqmapfile.code_table([[3, "com.quillbay.ping"]]))
    forged = table[:8] + b"\x00\x00\x7f\x00" + table[12:]
    write(folder, "bad-forgedtable.map", {"records": base["records"][:4] + [
        ["raw", {"hex": "f7" + b"PCm0".hex() + len(forged).to_bytes(4, "big").hex() + forged.hex()}]]
        + base["records"][5:]})
    write(folder, "bad-duplicatenumber.map", replace(base, "NVx0", {"num": 1}))
    write(folder, "bad-threshversion.map", replace(base, "ITh0", {"version": 2}))
    write(folder, "bad-refpointclass.map", {"records": [r if r[0] != "RfP0" else
                                                       ["raw", {"hex": "f7" + b"RfP0".hex() + "fe" + b"tEdg".hex() + "00000001"}]
                                                       for r in base["records"]]})
    write(folder, "bad-negativeversion.map", replace(base, "TQh0", {"version": -1}))
    graph_records(folder, base)


def insert_after(doc, code, record):
    doc = copy.deepcopy(doc)
    at = next(i for i, r in enumerate(doc["records"]) if r[0] == code)
    doc["records"].insert(at + 1, record)
    return doc


def selection(*records):
    """A pasted block: the device and network it shows, then the records."""
    keep = [copy.deepcopy(r) for r in sample(33)["records"] if r[0] in ("TQh0", "PCm0", "Icf0", "Rtr1", "Net0")]
    return {"records": keep + [["SelR", {"rect": [0, 0, 100, 100]}]] + list(records) + [["END0", {}]]}


def graph_records(folder, base):
    old = replace(replace(sample(10), "RVx0", {"shape": 133}), "BVx0", {"shape": 7})
    write(folder, "oldicons.map", insert_after(old, "BVx0", ["GVx0", vertex(4, 0, shape=300)]))

    rows = {
        "vertexclass": replace(base, "RVx0", {"classes": ["tRtr", "tRtr"]}),
        "deviceclass": replace(base, "RVx0", {"classes": ["tVtx", "tNet"]}),
        "networkclass": replace(base, "NVx0", {"classes": ["tVtx", "tRtr"]}),
        "linkclass": replace(base, "LEg0", {"classes": ["tEdg", "tRtr"]}),
        "edgeclass": replace(base, "GEg0", {"classes": ["tVtx", "tVtx", "tVtx"]}),
        "endclass": replace(base, "GEg0", {"classes": ["tEdg", "tVtx", "tNet"]}),
        "unknownnetwork": replace(base, "NVx0", {"obj": 9}),
        "unknownend": replace(base, "GEg0", {"v1": 9}),
        "vertexzero": replace(base, "BVx0", {"num": 0}),
        "edgezero": replace(base, "LEg0", {"num": 0}),
        "loop": replace(base, "GEg0", {"v2": 1}),
        "edgetwice": insert_after(base, "GEg0", ["GEg0", {"num": 2, "v1": 1, "v2": 2, "thickness": 1, "style": 0,
                                                          "visible": 1}]),
        "linkedgetwice": insert_after(base, "LEg0", ["LEg0", {"num": 1, "link": 1, "thickness": 1, "style": 0,
                                                              "visible": 1}]),
        "iconmappast": {"records": [r if r[0] != "Icf0" else
                                    ["raw", {"hex": "f7" + b"Icf0".hex() + tqmapfile_block([[1, "Shapes"]])
                                             + "7ffffff0" + "00" * 16}] for r in base["records"]]},
        "ok-plainvertex": insert_after(base, "BVx0", ["GVx0", vertex(4, 0, shape=-1, label="x" * 255)]),
        "ok-label255": replace(base, "BVx0", {"shape": -2, "label": "y" * 255}),
    }
    for name, doc in rows.items():
        write(folder, "rec-%s.map" % name, doc)

    device = vertex(1, 1)
    plain = vertex(2, 0, left=40)
    edge = {"num": 1, "v1": 1, "v2": 2, "thickness": 2, "style": 1, "visible": 1}
    pasted = {
        "deviceclass": [["RVx0", {**device, "classes": ["tVtx", "tNet"]}]],
        "unknowndevice": [["RVx0", {**device, "obj": 9}]],
        "loop": [["RVx0", device], ["BVx0", plain], ["GEg0", {**edge, "v2": 1}]],
        "edgetwice": [["RVx0", device], ["BVx0", plain], ["GEg0", edge], ["GEg0", edge]],
        "vertextwice": [["RVx0", device], ["BVx0", {**plain, "num": 1}]],
        "ok": [["RVx0", device], ["BVx0", plain], ["GEg0", edge]],
        # At the plane's corner, sized from its empty label about its centre.
        "ok-corner": [["SelR", {"rect": [-32768, -32768, 32767, 32767]}],
                      ["BVx0", vertex(1, 0, shape=-1, left=-32768, top=-32768, width=-3, height=-3, label="")]],
    }
    for name, records in pasted.items():
        write(folder, "sel-%s.map" % name, selection(*records))


def tqmapfile_block(pairs):
    table = bytes.fromhex(tqmapfile.code_table(pairs))
    return len(table).to_bytes(4, "big").hex() + table.hex()


if __name__ == "__main__":
    main()
