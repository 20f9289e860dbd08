#!/usr/bin/env python3
"""Fails when a layer of the source tree reaches up.

The folders under source/ stand in a fixed order. A file may include headers
of its own layer and of the layers below it, never of one above; a library
may link only libraries of lower layers (or the foundation, which every
layer stands on), and the link graph may hold no cycle. Test folders mirror
the source folders and obey the same order.

A library may span several folders of one rank (the foundation's three, the
model's five); they may include each other, in the directions the table of
the library's inner order allows where it has one. A sub-folder may be a
library of its own with a rank of its own (the rank table names it by its
path).

Only the window system stand-in (source/xplatform/qt and its tests)
includes Qt headers; a Qt include anywhere else under source/ or tests/
is a violation too. The application (source/gui) speaks to the framework
(tcl/gui and the toolbox calls of carbon) and never includes a header of
the window system stand-in itself. The screen services (alerts, progress, cursor, window)
have two bodies, the daemon's (tq_headless) and the GUI's (in tq_tclgui,
and the drawing surface's in tq_qt):
no target may link both, directly or through others.

Usage: check_layers.py [<source tree root>]   (default: the working folder)
       check_layers.py --self-test
Prints every violation and exits 1 when there is one; a path without a
folder source/ is refused with status 2.
"""

import os
import re
import subprocess
import sys

# Lowest first. Folders on one rank may not include each other unless they
# are the same library (the foundation's three folders are one library, and
# so are the model's).
RANKS = {
    "xplatform": 0, "util": 0, "tcl": 0,
    # The daemon's bodies of the screen services whose headers are in the
    # foundation (alerts, progress, cursor, window); the GUI has its own in
    # tcl/gui, and a program links one of the two.
    "headless": 0.1,
    # The GUI's own libraries: the window system stand-in (the only code
    # that includes Qt), the toolbox calls on it, and the application
    # framework on those. Only the GUI links them.
    "xplatform/qt": 0.2,
    "carbon": 0.3,
    "tcl/gui": 0.4,
    "snmp": 1,
    "document": 1.5,
    "file": 2,
    "net": 3,
    "ot": 3.5,
    # The colours and the keepers of an off-screen picture, which the map
    # view and the chart panes share: below the model.
    "draw": 3.8,
    # One library by design, not by accident: the map file reader makes the
    # map's objects, vertices, edges and charts, which read and write
    # themselves through it, and the chart and event-log files name the
    # objects they belong to. INNER_USES says which way includes run inside.
    "model": 4, "logs": 4, "mapfile": 4, "mapview": 4, "charts": 4,
    "probes": 5,
    "notify": 6,
    "web": 7,
    "remote": 8,
    "telnet": 8.5,
    # The map documents without windows, which both programs link.
    "mapdoc": 8.7,
    "gui": 9,
    "daemon": 10, "authsockd": 10,
}
LIBRARY_OF = {"xplatform": "foundation", "util": "foundation", "tcl": "foundation",
              "model": "model", "logs": "model", "mapfile": "model", "mapview": "model",
              "charts": "model"}

# Which folders of its own library a folder of source/ may include. The map's
# data (model: the objects; logs: their event logs and chart data files)
# name each other and the map file's reader and writer, through which they
# read and write themselves, but never a view. The reader and writer
# (mapfile) build and save everything, the views included. The views
# (mapview: the graph canvas, vertices, edges, layouts, the icon store;
# charts: the strip-chart panes) stand on the data and the reader and
# never on each other. A library without an entry here (the foundation)
# is not ordered inside. Tests and their fixtures build whole maps with
# their views and are not held to this order.
INNER_USES = {
    "model": {"logs", "mapfile"},
    "logs": {"model", "mapfile"},
    "mapfile": {"model", "logs", "mapview", "charts"},
    "mapview": {"model", "logs", "mapfile"},
    "charts": {"model", "logs", "mapfile"},
}
# The files of source/ that may reach a view from the data all the same, and
# why.
INNER_EXCEPTIONS = {
    # The start-up table makes and loads every subsystem of the model, the
    # chart defaults among them.
    ("source/model/UTQGlobals.cpp", "charts"),
    # A device finds the vertex that shows it among its dependents.
    ("source/model/CRouter_Links.cpp", "mapview"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
QT_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]((?:Qt[A-Za-z]*/)?Q[A-Za-z]*(?:\.h)?)[>"]', re.M)
QT_FOLDER = "xplatform/qt"
# The folders of source/ that reach the window system only through the
# framework.
THROUGH_FRAMEWORK = ("gui",)
# The two bodies of the screen services, which no target may hold both of.
DAEMON_BODIES = "tq_headless"
GUI_BODIES = ("tq_tclgui", "tq_qt")
LINK = re.compile(r"target_link_libraries\(\s*([\w:.-]+)([^)]*)\)", re.S)
DEFINE = re.compile(r"(?:tq_add_library|add_library|add_executable)\(\s*([\w:.-]+)")
STATIC = re.compile(r"(?:tq_add_library\(\s*|add_library\(\s*(?=[\w:.-]+\s+STATIC\b))([\w:.-]+)")
SOURCE_SUFFIXES = (".cpp", ".h", ".c", ".hpp")


def layer_of(rel):
    """The layer of a path relative to source/ or tests/: the longest
    folder prefix that has a rank, None when there is none."""
    parts = rel.replace(os.sep, "/").split("/")
    for n in range(len(parts), 0, -1):
        name = "/".join(parts[:n])
        if name in RANKS:
            return name
    return None


def library(folder):
    return LIBRARY_OF.get(folder, folder)


def may_use(user, used):
    """Whether code of folder `user` may name code of folder `used`."""
    if library(user) == library(used):
        return True
    return RANKS[used] < RANKS[user]


def inner_order_allows(rel, user, used):
    """Whether the source file `rel` (relative to the root) of folder `user`
    may include a header of folder `used` of the same library."""
    if user == used or user not in INNER_USES or library(user) != library(used):
        return True
    return used in INNER_USES[user] or (rel, used) in INNER_EXCEPTIONS


def header_folders(root):
    """Maps each header name to the source folders that hold it."""
    where = {}
    src = os.path.join(root, "source")
    for dirpath, _, files in os.walk(src):
        folder = layer_of(os.path.relpath(dirpath, src))
        if folder is None:
            continue
        for f in files:
            if f.endswith((".h", ".hpp")):
                where.setdefault(f, set()).add(folder)
    return where


def check_includes(root, where, problems):
    for top in ("source", "tests"):
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for dirpath, _, files in os.walk(base):
            folder = layer_of(os.path.relpath(dirpath, base))
            if folder is None:
                continue
            for f in files:
                if not f.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, f)
                with open(path, encoding="utf-8", errors="replace") as fh:
                    text = fh.read()
                for name in QT_INCLUDE.findall(text):
                    if folder != QT_FOLDER:
                        rel = os.path.relpath(path, root)
                        problems.append(f"{rel} includes the Qt header {name} outside {QT_FOLDER}")
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                for name in INCLUDE.findall(text):
                    owners = where.get(os.path.basename(name), set())
                    if owners and not any(may_use(folder, o) for o in owners):
                        problems.append(f"{rel} includes {name} from {sorted(owners)[0]}, a higher layer")
                    elif top == "source" and owners and not any(inner_order_allows(rel, folder, o) for o in owners):
                        problems.append(f"{rel} includes {name} from {sorted(owners)[0]}, against the order inside its library")
                    elif top == "source" and folder in THROUGH_FRAMEWORK and owners == {QT_FOLDER}:
                        problems.append(f"{rel} includes {name} from {QT_FOLDER}, past the framework")


def read_targets(root):
    """What the CMake files under source/ define: the folder whose rank each
    library or program takes, the static libraries among them, and every
    (target, used) pair of the link lines."""
    folder_of = {}
    static = set()
    links = []
    src = os.path.join(root, "source")
    for dirpath, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        rel = os.path.relpath(dirpath, src)
        folder = layer_of(rel)
        with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as fh:
            text = re.sub(r"#.*", "", fh.read())
        for target in DEFINE.findall(text):
            if rel == ".":
                folder_of.setdefault(target, "xplatform")  # the foundation
            elif folder is not None:
                folder_of.setdefault(target, folder)
        static.update(t for t in STATIC.findall(text) if t in folder_of)
        for target, rest in LINK.findall(text):
            for used in rest.split():
                if used not in ("PUBLIC", "PRIVATE", "INTERFACE"):
                    links.append((target, used))
    return folder_of, static, links


def check_links(root, problems):
    """Every library or program defined in a source folder links only downward."""
    folder_of, _, links = read_targets(root)
    graph = {}
    for target, used in links:
        graph.setdefault(target, set()).add(used)
        a, b = folder_of.get(target), folder_of.get(used)
        if a and b and not may_use(a, b):
            problems.append(f"{target} ({a}) links {used} ({b}), a higher layer")
    # A cycle among our own targets, whatever their folders.
    state = {}

    def visit(node, trail):
        state[node] = 1
        for nxt in graph.get(node, ()):
            if nxt not in folder_of:
                continue
            if state.get(nxt) == 1:
                problems.append("link cycle: " + " -> ".join(trail + [node, nxt]))
            elif nxt not in state:
                visit(nxt, trail + [node])
        state[node] = 2

    for node in list(graph):
        if node not in state:
            visit(node, [])

    def reach(node):
        seen, todo = set(), [node]
        while todo:
            for nxt in graph.get(todo.pop(), ()):
                if nxt not in seen:
                    seen.add(nxt)
                    todo.append(nxt)
        return seen

    for node in sorted(graph):
        both = reach(node) | {node}
        gui = [b for b in GUI_BODIES if b in both]
        if DAEMON_BODIES in both and gui:
            problems.append(f"{node} links both {DAEMON_BODIES} and {gui[0]}: one program, one body of each screen service")


def write_file(root, rel, text):
    """Writes a file of a self-test's small tree; returns its path."""
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        fh.write(text)
    return path


def found_exactly(problems, expected):
    """Whether each expected line begins one problem and there are no
    others; says what differs when not."""
    missing = [e for e in expected if not any(p.startswith(e) for p in problems)]
    if missing or len(problems) != len(expected):
        print("self-test failed; found:", problems, "missing:", missing)
        return False
    return True


def self_test():
    """The check must catch an upward include, an upward link and a cycle,
    also for a low library inside a high folder, and must let that library
    be used from the layers above its own rank only."""
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            write_file(root, rel, text)
        write("source/CMakeLists.txt", "tq_add_library(tq_foundation FOLDERS xplatform util tcl)\n")
        write("source/tcl/CObject.h", "#include \"CSocket.h\"\n")
        write("source/util/UString.h", "#include \"CObject.h\"\n")
        write("source/snmp/CMakeLists.txt", "tq_add_library(tq_snmp)\ntarget_link_libraries(tq_snmp PUBLIC tq_net)\n")
        write("source/net/CMakeLists.txt", "tq_add_library(tq_net)\ntarget_link_libraries(tq_net PUBLIC tq_snmp tq_foundation)\n")
        write("source/net/CSocket.h", "#include \"UString.h\"\n")
        # Transport reaching into the map model.
        write("source/net/CStreamServer.cpp", "#include \"CSocket.h\"\n#include \"CInternet.h\"\n")
        # The model, its logs, map files and views: one library over five
        # folders, which include each other in the library's inner order;
        # the model may not link the device kinds above it.
        write("source/model/CMakeLists.txt",
              "tq_add_library(tq_model FOLDERS . ../logs ../mapfile ../mapview ../charts)\n"
              "target_link_libraries(tq_model PUBLIC tq_net tq_probes)\n")
        write("source/model/CInternet.h", "#include \"CSocket.h\"\n#include \"CTQFileLoader.h\"\n")
        write("source/mapfile/CTQFileLoader.h",
              "#include \"CInternet.h\"\n#include \"CEventLogFile.h\"\n#include \"CVertexPane.h\"\n")
        write("source/logs/CEventLogFile.h", "#include \"CInternet.h\"\n")
        write("source/mapview/CVertexPane.h", "#include \"CInternet.h\"\n#include \"CTQFileLoader.h\"\n")
        # A view on another view, and the data on a view: only the listed
        # file may, and the tests' fixtures may.
        write("source/charts/CStripChartPane.h", "#include \"CEventLogFile.h\"\n#include \"CVertexPane.h\"\n")
        write("source/model/CRouter.cpp", "#include \"CVertexPane.h\"\n")
        write("source/model/CRouter_Links.cpp", "#include \"CVertexPane.h\"\n")
        write("tests/model/support/MapDocFixture.h", "#include \"CVertexPane.h\"\n#include \"CStripChartPane.h\"\n")
        write("source/probes/CMakeLists.txt", "tq_add_library(tq_probes)\ntarget_link_libraries(tq_probes PUBLIC tq_model)\n")
        write("source/probes/CPingRouter.h", "#include \"CInternet.h\"\n")
        # The drawing layer below the model reaching up to a device kind.
        write("source/draw/CGraphPane.h", "#include \"CPingRouter.h\"\n")
        # The document handle's library: low in rank. It may be included
        # and linked from the file layer up, but it may not reach up itself.
        write("source/daemon/CMakeLists.txt",
              "add_executable(topowatcherd main.cpp)\ntarget_link_libraries(topowatcherd PRIVATE tq_probes tq_document)\n")
        write("source/daemon/CDaemonMain.h", "#include \"RTQDoc.h\"\n#include \"CPingRouter.h\"\n")
        write("source/document/CMakeLists.txt",
              "tq_add_library(tq_document)\ntarget_link_libraries(tq_document PUBLIC tq_file tq_foundation)\n")
        write("source/document/RTQDoc.h", "#include \"CSocket.h\"\n#include \"CObject.h\"\n")
        write("source/file/CMakeLists.txt", "tq_add_library(tq_file)\ntarget_link_libraries(tq_file PUBLIC tq_foundation)\n")
        write("source/file/CTQPrefs.h", "#include \"RTQDoc.h\"\n#include \"CDaemonMain.h\"\n")
        write("tests/file/CTQPrefs_test.cpp", "#include \"RTQDoc.h\"\n")
        write("tests/document/RTQDoc_test.cpp", "#include \"CTQPrefs.h\"\n")
        write("tests/net/CSocket_test.cpp", "#include \"CSocket.h\"\n#include \"CTQFileLoader.h\"\n")
        # Qt only in the stand-in folder and its tests.
        write("source/xplatform/qt/XCanvasWindow.cpp", "#include <QWidget>\n#include <QtGui/QImage>\n")
        write("tests/xplatform/qt/XCanvasWindow_test.cpp", "#include <QTest>\n")
        # The application past the framework; its tests may look there.
        write("source/xplatform/qt/XCanvasWindow.h", "#include \"XGeometry.h\"\n")
        write("source/xplatform/XGeometry.h", "")
        write("source/gui/CTQWindow.cpp", "#include \"XCanvasWindow.h\"\n#include \"XGeometry.h\"\n")
        write("tests/gui/CTQWindow_test.cpp", "#include \"XCanvasWindow.h\"\n")
        write("source/tcl/CView.cpp", "#include <QString>\n")
        # A program holding the daemon's screen bodies and, through the
        # framework, the GUI's.
        write("source/headless/CMakeLists.txt",
              "add_library(tq_headless OBJECT a.cpp)\ntarget_link_libraries(tq_headless PUBLIC tq_foundation)\n")
        write("source/tcl/gui/CMakeLists.txt",
              "tq_add_library(tq_tclgui)\ntarget_link_libraries(tq_tclgui PUBLIC tq_foundation)\n")
        write("source/gui/CMakeLists.txt",
              "add_executable(tq_mixed main.cpp)\ntarget_link_libraries(tq_mixed PRIVATE tq_tclgui tq_headless)\n")
        problems = []
        check_includes(root, header_folders(root), problems)
        check_links(root, problems)
        expected = ["source/tcl/CObject.h includes CSocket.h",
                    "tq_snmp (snmp) links tq_net (net)",
                    "link cycle:",
                    "source/net/CStreamServer.cpp includes CInternet.h",
                    "source/charts/CStripChartPane.h includes CVertexPane.h from mapview, against the order",
                    "source/model/CRouter.cpp includes CVertexPane.h from mapview, against the order",
                    "tq_model (model) links tq_probes (probes)",
                    "link cycle:",
                    "source/draw/CGraphPane.h includes CPingRouter.h",
                    "source/document/RTQDoc.h includes CSocket.h",
                    "tq_document (document) links tq_file (file)",
                    "source/file/CTQPrefs.h includes CDaemonMain.h",
                    "tests/document/RTQDoc_test.cpp includes CTQPrefs.h",
                    "tests/net/CSocket_test.cpp includes CTQFileLoader.h",
                    "source/tcl/CView.cpp includes the Qt header QString outside",
                    "source/gui/CTQWindow.cpp includes XCanvasWindow.h from xplatform/qt, past the framework",
                    "tq_mixed links both tq_headless and tq_tclgui"]
        if not found_exactly(problems, expected):
            return 1
        # Run as a user runs it: a path that is no tree, or a file, is said
        # and fails; the small tree is checked and its breaches fail.
        for path, status, said in ((os.path.join(root, "missing"), 2, "is no source tree root"),
                                   (os.path.join(root, "source", "CMakeLists.txt"), 2, "is no source tree root"),
                                   (root, 1, "includes CSocket.h")):
            run = subprocess.run([sys.executable, os.path.abspath(__file__), path], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
            if run.returncode != status or said not in run.stdout:
                print(f"self-test failed: check_layers.py {path} ended with status {run.returncode}, wanted {status}"
                      f" and {said!r}:\n{run.stdout}")
                return 1
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) > 2 or sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip(), file=sys.stderr if len(sys.argv) > 2 else sys.stdout)
        return 2 if len(sys.argv) > 2 else 0
    root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    # A path that is no source tree has nothing to check: saying nothing
    # would read as a tree that passed.
    if not os.path.isdir(os.path.join(root, "source")):
        print(f"check_layers.py: {root} is no source tree root (it has no folder source/)", file=sys.stderr)
        return 2
    problems = []
    check_includes(root, header_folders(root), problems)
    check_links(root, problems)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
