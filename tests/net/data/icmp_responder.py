#!/usr/bin/python3
# An ICMP echo responder for the socket tests, run inside a network
# namespace whose kernel ignores echo requests (no netem here to delay
# them). Usage: icmp_responder.py IFACE DELAY_SECONDS MODE
#   MODE "echo":   answers each echo request after the delay
#   MODE "badsum": answers with a checksum one off, as if altered in transit
#   MODE "second": answers only a cycle's second request (identifier ending
#                  in hexadecimal 1), then sends a copy of that reply and a
#                  reply carrying the identifier 16 higher (the next cycle's)
# Prints "ready" once listening, then "request <hex of the ICMP message>"
# for every request it sees.
import sys
import time

from scapy.all import ICMP, IP, Raw, send, sniff

iface, delay, mode = sys.argv[1], float(sys.argv[2]), sys.argv[3]


def answer(p):
    icmp = p[ICMP]
    print("request", bytes(icmp).hex(), flush=True)
    if mode == "second" and icmp.id & 0xF != 1:
        return
    time.sleep(delay)
    reply = ICMP(type=0, code=0, id=icmp.id, seq=icmp.seq) / Raw(bytes(icmp.payload))
    if mode == "second":
        back = IP(src=p[IP].dst, dst=p[IP].src)
        send(back / reply, verbose=False)
        time.sleep(0.05)
        send(back / reply, verbose=False)
        time.sleep(0.05)
        later = ICMP(type=0, code=0, id=(icmp.id + 16) & 0xFFFF, seq=icmp.seq) / Raw(bytes(icmp.payload))
        send(back / later, verbose=False)
        print("answered", flush=True)
        return
    if mode == "badsum":
        good = ICMP(bytes(reply)).chksum
        reply.chksum = (good + 1) & 0xFFFF
    send(IP(src=p[IP].dst, dst=p[IP].src) / reply, verbose=False)


sniff(iface=iface, store=False, lfilter=lambda p: ICMP in p and p[ICMP].type == 8, prn=answer,
      started_callback=lambda: print("ready", flush=True))
