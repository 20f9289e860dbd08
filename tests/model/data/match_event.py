#!/usr/bin/env python3
"""Which notification events a subscription's filter wants, written from the
rules as an operator reads them (not from the program):

- a link going down or up counts as the device going down or up;
- an acknowledgement is the resolution of the problem it acknowledges for
  a recipient who asked for both sides of that problem (down and up, or the
  level and OK), whether or not it asked for acknowledgements; a recipient
  who asked for one side only gets it only with the ACK bit, and one who
  asked for up without down never gets the acknowledgement of an outage;
- every other event by its own bit.

Prints "event filter ack wanted" for the nine events, all 512 filters and
the acknowledgement codes 0, 1, 4 and 8.
"""

DOWN, UP, ALARM, WARNING, OK, ACK, LINK_DOWN, LINK_UP, TRAP = 1, 2, 4, 8, 16, 32, 64, 128, 256


def wants(event, f, ack):
    has = lambda bit: f & bit != 0
    if event == LINK_DOWN:
        return has(DOWN)
    if event == LINK_UP:
        return has(UP)
    if event == ACK:
        if ack == DOWN:
            return has(DOWN) if has(UP) else has(ACK)
        if ack in (ALARM, WARNING):
            return has(ack) if has(OK) else has(ACK)
        return has(ACK)
    return has(event)


for event in (DOWN, UP, ALARM, WARNING, OK, ACK, LINK_DOWN, LINK_UP, TRAP):
    for f in range(512):
        for ack in (0, 1, 4, 8):
            print(event, f, ack, int(wants(event, f, ack)))
