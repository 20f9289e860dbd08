"""Interface type names and speed texts as an outside source gives them.

Usage: link_types.py SPEED...

Prints, from the IANAifType-MIB module of pysnmp's MIB collection:
  type N NAME          for every enumeration value N from 1 to 218
  duplex N             for each full-duplex type named below (its number
                       looked up in the module)
and, for each SPEED on the command line, in bits per second and as a
high-speed figure in megabits per second:
  speed SPEED 0 TEXT
  speed SPEED 1 TEXT
where TEXT is the figure scaled to the largest unit it reaches, printed
with "%g".
"""
import os
import sys

import pysnmp_mibs
from pysnmp.smi import builder

FULL_DUPLEX = ['ds1', 'e1', 'basicISDN', 'primaryISDN', 'propPointToPointSerial', 'ppp', 'slip', 'ds3',
               'sip', 'frameRelay', 'rs232', 'atm', 'sonet', 'v35', 'hssi', 'modem', 'aal5', 'aflane8023',
               'aflane8025', 'isdn', 'ds0', 'hdlc', 'tunnel', 'pos']


def speed_text(speed, high):
    units = ['Bps', 'KBit', 'MBit', 'GBit'] if not high else ['MBit', 'GBit', 'TBit', 'PBit']
    if speed == 0:
        return 'Unknown speed'
    if speed < 1000:
        return '%d %s' % (speed, units[0])
    scale = 3 if speed >= 10**9 else 2 if speed >= 10**6 else 1
    return '%g %s' % (speed / 10**(3 * scale), units[scale])


def main():
    mibs = builder.MibBuilder()
    mibs.addMibSources(builder.DirMibSource(os.path.dirname(pysnmp_mibs.__file__)))
    mibs.loadModules('IANAifType-MIB')
    (if_type,) = mibs.importSymbols('IANAifType-MIB', 'IANAifType')
    values = if_type.namedValues
    for n in range(1, 219):
        print('type %d %s' % (n, values.getName(n)))
    for name in FULL_DUPLEX:
        print('duplex %d' % values.getValue(name))
    for arg in sys.argv[1:]:
        for high in (0, 1):
            print('speed %s %d %s' % (arg, high, speed_text(int(arg), high)))


main()
