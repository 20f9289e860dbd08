#!/usr/bin/env python3
"""scripts/test and scripts/run as a person starts them.

Usage: Scripts_test.py <source tree>

The scripts are copied into a temporary tree of their own (no CMakeLists,
nothing built), so that what they would install, configure or build shows
there. Checked:
- `scripts/test --help` and `scripts/run --help` print what the script does
  and how to build and run one test program or one label, exit with
  status 0, and make no build tree; the first names the optimisation of the
  sanitizer build that CMakeLists.txt sets;
- a build tree held by one run (tq_lock_tree, which tq_build takes) is
  refused to a second one at once: status 1 and a line that names the
  holder's pid; once the holder ends, the tree is free again.
Prints what failed and exits 1 otherwise.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def main(source):
    work = tempfile.mkdtemp(prefix="tq-scripts-")
    try:
        shutil.copytree(os.path.join(source, "scripts"), os.path.join(work, "scripts"))
        help_texts(work, source)
        tree_lock(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAILED:", f)
    print("ok" if not failures else "")
    return 1 if failures else 0


def help_texts(work, source):
    wanted = {
        "test": ["Usage: scripts/test", "build/asan", "cmake --build build/asan --target ",
                 "ctest --test-dir build/asan -R ", "ctest --test-dir build/asan -L ", "--gtest_filter=", "--install"],
        "run": ["Usage: scripts/run", "build/release", "Ctrl-C", "scripts/test --help"],
    }
    for script, phrases in wanted.items():
        # Without standard input, as CI starts commands: a script that went
        # on to install or build would stop at the missing project.
        p = subprocess.run([os.path.join(work, "scripts", script), "--help"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
        check(p.returncode == 0, "scripts/%s --help ended with status %d:\n%s" % (script, p.returncode, p.stdout))
        for phrase in phrases:
            check(phrase in p.stdout, "scripts/%s --help does not say %r:\n%s" % (script, phrase, p.stdout))
        check(not os.path.exists(os.path.join(work, "build")), "scripts/%s --help made a build tree" % script)
        if script == "test":
            # The sanitizer build's optimisation, as CMakeLists.txt sets it.
            with open(os.path.join(source, "CMakeLists.txt")) as f:
                opt = re.search(r'set\(TQ_SANITIZED_OPT "(-O\w+)"', f.read())
            said = re.search(r"UndefinedBehaviorSanitizer,\s+(-O\w+),", p.stdout)
            check(opt and said and said.group(1) == opt.group(1),
                  "scripts/test --help says the sanitizer build compiles at %s, CMakeLists.txt at %s"
                  % (said and said.group(1), opt and opt.group(1)))


def tree_lock(work):
    tree = os.path.join(work, "build", "asan")
    setup = os.path.join(work, "scripts", "setup.sh")
    take = 'source "$1" && tq_lock_tree "$2" && echo held && '
    holder = subprocess.Popen(["bash", "-c", take + "read line", "holder", setup, tree],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        if not check(holder.stdout.readline().strip() == "held", "the first run could not hold the tree"):
            return
        second = subprocess.run(["bash", "-c", take + "echo went-on", "second", setup, tree], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
        check(second.returncode == 1, "a second run on a held tree ended with status %d" % second.returncode)
        check("went-on" not in second.stdout, "a second run went on beside the first")
        check("pid %d" % holder.pid in second.stdout, "the refusal does not name the holder's pid %d: %r"
              % (holder.pid, second.stdout))
    finally:
        holder.stdin.close()
        holder.wait(300)
    again = subprocess.run(["bash", "-c", take + "true", "again", setup, tree], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    check(again.returncode == 0 and "held" in again.stdout, "the tree stayed held after its holder ended: %r"
          % again.stdout)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
