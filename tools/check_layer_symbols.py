#!/usr/bin/env python3
"""Fails when a library's object code reaches up a layer.

check_layers.py reads includes and link lines; a call through a local
declaration ("int Poll();" written in a low file, defined in a high one)
passes both and only fails to link in a program that lacks the high
library. This check reads the built archives instead: for each of our static
libraries it takes the symbols its objects leave undefined and looks for
them among the symbols the other libraries define. A symbol that only
libraries it may not use define (a higher rank, or another library of the
same rank) is an upward reference. One that a library it may use defines as
well (an inline function or template emitted in both) is not.

The ranks and the folder of each library come from check_layers.py, so a
library or rank added there is checked here without a change.

The screen services (alerts, progress, cursor, window) are declared in the
foundation and have one body per program: the daemon's (the object library
tq_headless, given with --seams) or the GUI's (in tq_tclgui). A symbol the
daemon's bodies define is one every program supplies, so needing it is no
upward reference, whichever library also defines it.

Usage:
  check_layer_symbols.py --nm NM [--seams OBJ,OBJ...] <source root> <target>=<archive> ...
      every static library that the source tree defines must be named
  check_layer_symbols.py --self-test --nm NM --cxx CXX --ar AR
Prints every upward reference and exits 1 when there is one.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# nm's letters for symbols that other objects can link against; the lower
# case ones are local to their object, except unique globals and indirect
# functions.
GLOBAL_DEFINED = set("ABCDGIRSTVW") | {"u", "i"}
UNDEFINED = {"U", "w", "v"}


def read_archive(nm, archive):
    """(defined, undefined) global symbol names of one archive; a symbol
    one member needs and another defines is not undefined."""
    out = subprocess.run([nm, "-P", "-A", archive], check=True, capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        # "archive[member]: name type [value size]"
        fields = line.split(": ", 1)[-1].split()
        if len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        if kind in UNDEFINED:
            undefined.add(name)
        elif kind in GLOBAL_DEFINED:
            defined.add(name)
    return defined, undefined - defined


def demangle(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True, text=True).stdout
        return out.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return list(names)


def check(root, nm, archives, problems, seams=()):
    """archives: {target: archive path}; seams: object files of the
    daemon's bodies. Appends one line per upward reference (and per
    library the two sides disagree on) to problems."""
    folder_of, static, _ = check_layers.read_targets(root)
    supplied = set()
    for obj in seams:
        supplied |= read_archive(nm, obj)[0]
    for target in sorted(static - set(archives)):
        problems.append(f"{target} is a library of the source tree, but no archive was given for it")
    for target in sorted(set(archives) - static):
        problems.append(f"{target} has an archive, but the source tree defines no static library of that name")
    known = {t: read_archive(nm, path) for t, path in archives.items() if t in static}
    for user, (_, needed) in sorted(known.items()):
        upward = {}
        for name in sorted(needed - supplied):
            definers = [t for t, (defs, _) in known.items() if t != user and name in defs]
            if definers and not any(check_layers.may_use(folder_of[user], folder_of[t]) for t in definers):
                upward[name] = definers
        for name, readable in zip(upward, demangle(list(upward))):
            where = ", ".join(f"{t} ({folder_of[t]})" for t in upward[name])
            problems.append(f"{user} ({folder_of[user]}) uses {readable}, defined only in {where}, a higher layer")


def self_test(nm, cxx, ar):
    """Builds small archives in a tree of the real ranks and checks that an
    upward call through a local declaration, an upward read of a variable
    and a call between two libraries of one rank are caught, while
    downward calls, a low library inside a high folder used from above,
    and a symbol that a library above defines too (weakly, as inline
    functions and templates are) but one below also defines pass."""
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            return check_layers.write_file(root, rel, text)

        libraries = {
            # name: (folder, cmake line, sources)
            "tq_foundation": (".", "tq_add_library(tq_foundation FOLDERS xplatform util tcl)",
                              {"Base.cpp": "int Base() { return 1; }\n"}),
            "tq_snmp": ("snmp", "tq_add_library(tq_snmp)",
                        {"Low.cpp": "int ServerPoll();\nextern int gServerCount;\nint Base();\n"
                                    "int Low() { return ServerPoll() + gServerCount + Base(); }\n"}),
            "tq_document": ("document", "tq_add_library(tq_document)",
                             {"Doc.cpp": "int Base();\nint Doc() { return Base(); }\n"}),
            "tq_net": ("net", "tq_add_library(tq_net)",
                          {"Server.cpp": "int Low();\nint Doc();\nint gServerCount = 3;\n"
                                     "int ServerPoll() { return Low() + Doc(); }\n"
                                     "__attribute__((weak)) int Base() { return 2; }\n"}),
            "tq_daemon": ("daemon", "tq_add_library(tq_daemon)",
                          {"Daemon.cpp": "int ServerPoll();\nint Daemon() { return ServerPoll(); }\n"}),
            "tq_authsockd": ("authsockd", "tq_add_library(tq_authsockd)",
                             {"Helper.cpp": "int Daemon();\nint Helper() { return Daemon(); }\n"}),
        }
        archives = {}
        for name, (folder, cmake, sources) in libraries.items():
            write(f"source/{folder}/CMakeLists.txt", cmake + "\n")
            objects = []
            for file, text in sources.items():
                src = write(f"source/{folder}/{file}", text)
                obj = os.path.join(root, "build", name, file + ".o")
                os.makedirs(os.path.dirname(obj), exist_ok=True)
                subprocess.run([cxx, "-c", "-O0", src, "-o", obj], check=True)
                objects.append(obj)
            archives[name] = os.path.join(root, "build", f"lib{name}.a")
            subprocess.run([ar, "qc", archives[name]] + objects, check=True)

        # A body every program supplies (the daemon's in an object of its
        # own, the GUI's in a higher library): needed by the foundation.
        seam = write("build/seam/Seam.cpp", "int ScreenBody() { return 4; }\n")
        seam_obj = os.path.join(root, "build", "seam", "Seam.o")
        subprocess.run([cxx, "-c", "-O0", seam, "-o", seam_obj], check=True)
        for name, line in (("tq_foundation", "int ScreenBody();\nint UsesBody() { return ScreenBody(); }\n"),
                           ("tq_net", "int ScreenBody() { return 5; }\n")):
            src = write(f"build/{name}/Body.cpp", line)
            obj = os.path.join(root, "build", name, "Body.o")
            subprocess.run([cxx, "-c", "-O0", src, "-o", obj], check=True)
            subprocess.run([ar, "q", archives[name], obj], check=True)
        problems = []
        check(root, nm, archives, problems, [seam_obj])
        upward = ["tq_snmp (snmp) uses ServerPoll(), defined only in tq_net (net)",
                  "tq_snmp (snmp) uses gServerCount, defined only in tq_net (net)"]
        if not check_layers.found_exactly(
                problems, upward + ["tq_authsockd (authsockd) uses Daemon(), defined only in tq_daemon (daemon)"]):
            return 1
        # Without the daemon's bodies given, the foundation reaches up.
        problems = []
        check(root, nm, archives, problems)
        if not check_layers.found_exactly(
                problems, upward + ["tq_authsockd (authsockd) uses Daemon(), defined only in tq_daemon (daemon)",
                                    "tq_foundation (xplatform) uses ScreenBody(), defined only in tq_net (net)"]):
            return 1

        # Each library named once: a missing or an unknown archive is an error.
        problems = []
        given = dict(archives)
        given["tq_stray"] = given.pop("tq_daemon")
        check(root, nm, given, problems, [seam_obj])
        if not check_layers.found_exactly(problems, upward + ["tq_daemon is a library of the source tree, but no archive",
                                                              "tq_stray has an archive, but the source tree defines"]):
            return 1
    return 0


def main(argv):
    args = list(argv)

    def option(name):
        i = args.index(name)
        value = args[i + 1]
        del args[i:i + 2]
        return value

    try:
        nm = option("--nm")
        seams = [s for s in option("--seams").split(",") if s] if "--seams" in args else []
        if "--self-test" in args:
            args.remove("--self-test")
            return self_test(nm, option("--cxx"), option("--ar"))
        root, pairs = args[0], args[1:]
        archives = dict(p.split("=", 1) for p in pairs)
    except (ValueError, IndexError):
        print(__doc__)
        return 2
    problems = []
    check(root, nm, archives, problems, seams)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
