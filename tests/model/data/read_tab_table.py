"""Reads a tab-separated export back the way a spreadsheet import does.

Usage: read_tab_table.py <file>

The file is Mac Roman text with carriage-return line ends. Python's csv
reader with the excel-tab dialect splits it into rows and fields; each row
is printed as the repr of its list of fields, one per line, so a tab, line
end or vertical tab that ended up inside a field shows as an escape.
"""
import csv
import sys

with open(sys.argv[1], encoding='mac_roman', newline='') as f:
    for row in csv.reader(f, dialect='excel-tab'):
        print(repr(row))
