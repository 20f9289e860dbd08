#!/usr/bin/env python3
"""Writes a daemon configuration file from the commented sample.

Usage: make_run_config.py <sample> <output> Key=Value... -Key...

Every given key gets the value: its first line in the sample that sets it
(comment lines do not) is replaced, later lines that set it again are
dropped, and a key the sample does not set is added at the end. "-Key"
drops every line that sets the key, so the daemon keeps its default (a
run from the build tree keeps the invoking user: no User or Group). Values are
written in double quotes, so blanks and "#" in a path are kept. Everything
else, comments included, is copied as it is. The output is replaced in one
step (written beside it, then renamed).
"""
import os
import re
import sys

# A line that sets a key: optional blanks, the key (a letter, then letters
# and digits), then blanks or the end of the line.
KEY_LINE = re.compile(r"^\s*([A-Za-z][A-Za-z0-9]*)(?:\s|$)")


def build(sample_lines, settings):
    """The configuration's lines: the sample's with the settings applied.
    settings is a list of (key, value); a value of None drops the key."""
    wanted = {}
    for key, value in settings:
        if not KEY_LINE.match(key) or KEY_LINE.match(key).group(1) != key:
            raise ValueError("not a key name: %r" % key)
        if value is None:
            wanted[key.lower()] = (key, None)
            continue
        # The reader takes a quoted value up to the next quote, and a line
        # up to its end: neither can stand in a value.
        if '"' in value or "\n" in value or "\r" in value:
            raise ValueError("a value for %s holds a quote or a line end" % key)
        wanted[key.lower()] = (key, value)
    out, done = [], set()
    for line in sample_lines:
        m = KEY_LINE.match(line)
        name = m.group(1).lower() if m else None
        if name in wanted:
            if wanted[name][1] is None:
                out.append("# %s: left out for this run.\n" % wanted[name][0])
                continue
            if name not in done:
                key, value = wanted[name]
                out.append('%s "%s"\n' % (key, value))
                done.add(name)
            continue
        out.append(line if line.endswith("\n") else line + "\n")
    added = [wanted[n] for n in wanted if n not in done and wanted[n][1] is not None]
    if added:
        out.append("\n# Set for this installation.\n")
        out.extend('%s "%s"\n' % kv for kv in added)
    return out


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    sample, output = argv[1], argv[2]
    settings = []
    for arg in argv[3:]:
        if arg.startswith("-"):
            settings.append((arg[1:], None))
            continue
        key, sep, value = arg.partition("=")
        if not sep:
            sys.stderr.write("make_run_config.py: not Key=Value: %s\n" % arg)
            return 2
        settings.append((key, value))
    with open(sample, encoding="utf-8") as f:
        lines = f.readlines()
    try:
        text = "".join(build(lines, settings))
    except ValueError as e:
        sys.stderr.write("make_run_config.py: %s\n" % e)
        return 1
    scratch = output + ".new"
    with open(scratch, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(scratch, 0o644)
    os.replace(scratch, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
