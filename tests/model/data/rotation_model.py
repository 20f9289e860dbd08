"""A plain model of when a rotating event log's period starts and ends.

Each input line: tz per_day per_week per_month h0 m0 dow0 dom0 h1 m1 dow1 dom1 now
(now in seconds since 1970; days of week 1 = Sunday). Each output line: the
period's start and end in seconds since 1970. Local times come from zoneinfo.
"""
import calendar
import sys
from datetime import datetime, timedelta
from zoneinfo import ZoneInfo


def at(tz, day, hour, minute):
    return int(datetime(day.year, day.month, day.day, hour, minute, tzinfo=tz).timestamp())


def in_month(tz, year, month, offset, dom, hour, minute):
    m = month - 1 + offset
    y = year + m // 12
    m = m % 12 + 1
    # A day past the month's end is the month's last day.
    day = datetime(y, m, min(dom, calendar.monthrange(y, m)[1]))
    return at(tz, day, hour, minute)


def period(tz, pd, pw, pm, p, now):
    local = datetime.fromtimestamp(now, tz).replace(second=0)
    today = local.date()
    hm = (local.hour, local.minute)
    d = lambda n: today + timedelta(days=n)
    if pd:
        t0, t1 = (p[0][0], p[0][1]), (p[1][0], p[1][1])
        if pd == 1:
            if hm < t0:
                return at(tz, d(-1), *t0), at(tz, today, *t0)
            return at(tz, today, *t0), at(tz, d(1), *t0)
        if hm < t0:
            return at(tz, d(-1), *t1), at(tz, today, *t0)
        if hm < t1:
            return at(tz, today, *t0), at(tz, today, *t1)
        return at(tz, today, *t1), at(tz, d(1), *t0)
    if pw:
        dow = (local.weekday() + 1) % 7 + 1
        back = lambda w: (dow - w) % 7
        fwd = lambda w: (w - dow) % 7
        sback = lambda w: back(w) or 7
        sfwd = lambda w: fwd(w) or 7
        k0 = (p[0][2], p[0][0], p[0][1])
        k1 = (p[1][2], p[1][0], p[1][1])
        now_k = (dow,) + hm
        t0, t1 = (p[0][0], p[0][1]), (p[1][0], p[1][1])
        if pw == 1:
            if now_k < k0:
                return at(tz, d(-sback(k0[0])), *t0), at(tz, d(fwd(k0[0])), *t0)
            return at(tz, d(-back(k0[0])), *t0), at(tz, d(sfwd(k0[0])), *t0)
        if now_k < k0:
            return at(tz, d(-sback(k1[0])), *t1), at(tz, d(fwd(k0[0])), *t0)
        if now_k < k1:
            return at(tz, d(-back(k0[0])), *t0), at(tz, d(fwd(k1[0])), *t1)
        return at(tz, d(-back(k1[0])), *t1), at(tz, d(sfwd(k0[0])), *t0)
    k0 = (p[0][3], p[0][0], p[0][1])
    k1 = (p[1][3], p[1][0], p[1][1])
    mo = lambda off, k: in_month(tz, local.year, local.month, off, k[0], k[1], k[2])
    now_s = int(local.timestamp())
    if pm == 1:
        off = -1 if now_s < mo(0, k0) else 0
        return mo(off, k0), mo(off + 1, k0)
    if now_s < mo(0, k0):
        return mo(-1, k1), mo(0, k0)
    if now_s < mo(0, k1):
        return mo(0, k0), mo(0, k1)
    return mo(0, k1), mo(1, k0)


for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    tz = ZoneInfo(f[0])
    n = list(map(int, f[1:]))
    p = [n[3:7], n[7:11]]
    start, end = period(tz, n[0], n[1], n[2], p, n[11])
    print(start, end)
