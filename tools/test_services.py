#!/usr/bin/env python3
"""Keeps the services of the packages the scripts install from starting.

The tests start their own instances of the servers whose packages
scripts/test installs (nginx, slapd, dovecot, inetutils-inetd...); the
system services those packages bring must neither run nor start at the next
boot. This tool turns them off, whether the packages came in the run that
calls it or in an earlier one.

Which services: those of every package in the dependency closure of the
named packages (Depends and Pre-Depends of what is installed, an
alternative or a virtual package resolved to the installed packages that
satisfy it), less the machine's own: a package that the machine's own
packages need too (the closure of the packages installed by hand that are
not named) keeps its services as they are, and so does every package
outside the closure. A service is a systemd unit (service, socket, timer,
path) under /lib/systemd/system or /usr/lib/systemd/system, or an init
script of /etc/init.d that starts in a multi-user runlevel (2 to 5); a
script that starts only at boot (rcS: sysctl, the clock) serves nothing and
is left alone.

Each such service is disabled (systemctl disable for the units; for the
init scripts update-rc.d NAME disable, and any start link still in
/etc/rc[2-5].d removed) and, when it runs, stopped: systemctl stop where
systemd runs; elsewhere the init script's stop, when a program of the
package runs as a daemon left to init (a test's own instance of a server is
its test's child and is never touched).

Usage:
  test_services.py PACKAGE...           turns the services off; one line each
  test_services.py --list [PACKAGE...]  names them and whether each starts;
                                        without names, those of the packages
                                        of scripts/run and scripts/test
  test_services.py --self-test          checks the choice on a made-up system
Needs root for the first form (sudo when run by another user).
"""

import glob
import os
import re
import signal
import subprocess
import sys
import tempfile

UNIT_DIRS = ("/lib/systemd/system/", "/usr/lib/systemd/system/")
UNIT = re.compile(r"^(/usr)?/lib/systemd/system/([^/]+\.(service|socket|timer|path))$")
INIT_SCRIPT = re.compile(r"^/etc/init\.d/([^/]+)$")
MULTI_USER = "2345"
DPKG_INFO = "/var/lib/dpkg/info"
# Where both scripts' package lists are (TQ_PACKAGES, TQ_TEST_PACKAGES).
SETUP = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "scripts", "setup.sh")


# ---------------------------------------------------------------------------
# The package database


def parse_status(text):
    """Installed packages from dpkg-query lines "name<TAB>status<TAB>depends
    <TAB>pre-depends<TAB>provides": ({name: [[alternative names]]}, {virtual
    name: [installed providers]})."""
    depends, providers = {}, {}
    for line in text.splitlines():
        fields = line.split("\t")
        if len(fields) != 5:
            continue
        name, status, dep, pre, provides = fields
        # "ii": installed; a half-configured package brought its files too.
        if len(status) < 2 or status[1] not in "iUFHWt" or status[0] not in "ihr":
            continue
        groups = []
        for field in (pre, dep):
            for group in field.split(","):
                names = [a.strip().split(" ")[0].split(":")[0] for a in group.split("|")]
                names = [n for n in names if n]
                if names:
                    groups.append(names)
        depends[name] = groups
        for p in provides.split(","):
            p = p.strip().split(" ")[0].split(":")[0]
            if p:
                providers.setdefault(p, []).append(name)
    return depends, providers


def closure(roots, depends, providers):
    """The installed packages among `roots` and everything they depend on."""
    seen = set()
    todo = [r for r in roots if r in depends]
    while todo:
        p = todo.pop()
        if p in seen:
            continue
        seen.add(p)
        for alternatives in depends[p]:
            # The first alternative that something installed satisfies.
            for a in alternatives:
                found = ([a] if a in depends else []) + providers.get(a, [])
                if found:
                    todo.extend(found)
                    break
    return seen


def test_packages(named, manual, depends, providers):
    """The packages whose services are turned off (see above)."""
    machine = closure(set(manual) - set(named), depends, providers)
    return closure(named, depends, providers) - machine


def services(files, start_levels):
    """(units, init scripts) of a package's file list; start_levels(script)
    gives the runlevels a script starts in."""
    units, scripts = [], []
    for f in files:
        m = UNIT.match(f)
        if m and m.group(2) not in units:
            units.append(m.group(2))
        m = INIT_SCRIPT.match(f)
        if m and set(start_levels(m.group(1))) & set(MULTI_USER):
            scripts.append(m.group(1))
    return units, scripts


def start_links(root, script):
    """The start links of an init script in the runlevels 0 to 6 and S."""
    return sorted(glob.glob(os.path.join(root, "etc", "rc[0-6S].d", "S[0-9][0-9]" + script)))


def start_levels(root, script):
    """Where the script starts: its start links, or (before links are made)
    the Default-Start of its LSB header."""
    levels = {os.path.basename(os.path.dirname(link))[2] for link in start_links(root, script)}
    try:
        with open(os.path.join(root, "etc", "init.d", script), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"^#\s*Default-Start:\s*(.*)$", line)
                if m:
                    levels |= set(m.group(1).split())
                    break
    except OSError:
        pass
    return "".join(sorted(levels))


# ---------------------------------------------------------------------------
# The machine


def run(argv, **kwargs):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, **kwargs)


def installed():
    out = run(["dpkg-query", "-W", "-f=${Package}\t${db:Status-Abbrev}\t${Depends}\t${Pre-Depends}\t${Provides}\n"])
    return parse_status(out.stdout)


def manual_packages(installed_names):
    """The installed packages not marked as installed automatically (what
    apt-mark showmanual lists, read from apt's own file)."""
    auto, name = set(), None
    try:
        with open("/var/lib/apt/extended_states", encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("Package:"):
                    name = line.split(":", 1)[1].strip()
                elif line.startswith("Auto-Installed:") and line.split(":", 1)[1].strip() == "1" and name:
                    auto.add(name)
    except OSError:
        pass
    return [p for p in installed_names if p not in auto]


def package_files(package, lists):
    """The files of an installed package, from dpkg's own lists (`lists`:
    the names in its info folder)."""
    files = []
    for name in (package + ".list", *(n for n in lists if n.startswith(package + ":") and n.endswith(".list"))):
        if name in lists:
            with open(os.path.join(DPKG_INFO, name), encoding="utf-8", errors="replace") as f:
                files.extend(line.rstrip("\n") for line in f)
    return files


def find_services(named, with_programs=False):
    """(package, units, init scripts, files) of each test package with a
    service; with_programs: and the programs of all the test packages."""
    depends, providers = installed()
    lists = set(os.listdir(DPKG_INFO))
    found, programs = [], set()
    for package in sorted(test_packages(named, manual_packages(depends), depends, providers)):
        files = package_files(package, lists)
        units, scripts = services(files, lambda s: start_levels("/", s))
        if units or scripts:
            found.append((package, units, scripts, files))
        if with_programs:
            programs |= programs_of(files)
    return (found, programs) if with_programs else found


def systemd_runs():
    return os.path.isdir("/run/systemd/system")


def unit_state(unit):
    if not os.path.exists("/usr/bin/systemctl") and not os.path.exists("/bin/systemctl"):
        return ""
    return run(["systemctl", "is-enabled", unit]).stdout.strip()


def script_starts(script):
    """The start links that keep a script starting in a multi-user runlevel."""
    return [l for l in start_links("/", script) if os.path.basename(os.path.dirname(l))[2] in MULTI_USER]


def detached_processes(programs):
    """Pids of the processes that run one of `programs` and were left to
    init (parent pid 1), as a daemon that an init script started is; a
    test's own instance stays its test's child."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.readlink("/proc/%s/exe" % entry)
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if ppid == 1 and exe in programs:
            found.append(int(entry))
    return found


def programs_of(files):
    return {f for f in files if re.match(r"^/(usr/)?(s?bin|lib)/", f) and os.path.isfile(f)
            and os.access(f, os.X_OK) and not os.path.islink(f)}


def script_programs(script, programs):
    try:
        with open("/etc/init.d/" + script, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return set()
    return {p for p in programs if p in text or os.path.basename(p) == script}


def turn_off(named):
    have_systemctl = any(os.path.exists(p) for p in ("/usr/bin/systemctl", "/bin/systemctl"))
    changed = 0
    found, programs = find_services(named, with_programs=True)
    for package, units, scripts, files in found:
        for unit in units:
            if not have_systemctl:
                break
            if unit_state(unit) in ("enabled", "enabled-runtime", "linked", "alias", "indirect"):
                run(["systemctl", "disable", "--quiet", unit])
                print("disabled %s (%s)" % (unit, package))
                changed += 1
            if systemd_runs() and run(["systemctl", "is-active", "--quiet", unit]).returncode == 0:
                run(["systemctl", "stop", unit])
                print("stopped %s (%s)" % (unit, package))
                changed += 1
        for script in scripts:
            if script_starts(script):
                if os.path.exists("/usr/sbin/update-rc.d"):
                    run(["update-rc.d", script, "disable"])
                for link in script_starts(script):
                    os.remove(link)
                print("disabled /etc/init.d/%s (%s)" % (script, package))
                changed += 1
    # Without systemd an init script started what runs: its stop ends it
    # (the script knows its own pid files). A script's programs are those
    # of the packages that it names (nginx-common's script runs nginx-light's
    # /usr/sbin/nginx).
    if not systemd_runs():
        for package, _, scripts, _ in found:
            for script in scripts:
                running = detached_processes(script_programs(script, programs))
                if not running:
                    continue
                run(["/etc/init.d/" + script, "stop"], timeout=120)
                print("stopped /etc/init.d/%s (%s: pid %s)" % (script, package, " ".join(map(str, running))))
                changed += 1
                left = detached_processes(script_programs(script, programs))
                if left:
                    print("still running after the stop: /etc/init.d/%s (pid %s)" % (script, " ".join(map(str, left))))
    return changed


def script_packages(setup=SETUP):
    """The packages both scripts install: the lists TQ_PACKAGES and
    TQ_TEST_PACKAGES of scripts/setup.sh, read by the shell that runs it."""
    p = subprocess.run(["bash", "-c", 'source "$1" && printf "%s\\n" "${TQ_PACKAGES[@]}" "${TQ_TEST_PACKAGES[@]}"',
                        "setup", setup], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    names = p.stdout.split()
    if p.returncode != 0 or not names:
        raise RuntimeError("no package lists in %s: %s" % (setup, p.stderr.strip() or "both empty"))
    return names


def list_services(named):
    found = find_services(named)
    for package, units, scripts, _ in found:
        for unit in units:
            print("%s: %s %s" % (package, unit, unit_state(unit) or "(no systemctl)"))
        for script in scripts:
            links = script_starts(script)
            print("%s: /etc/init.d/%s %s" % (package, script, "starts: " + " ".join(links) if links else "disabled"))
    if not found:
        print("No system services: none of the %d packages named and their dependencies brings one." % len(named))


# ---------------------------------------------------------------------------
# Self-test


def self_test():
    status = "\n".join("\t".join(fields) for fields in [
        # A named server whose unit comes with a dependency, and a server
        # that only an alternative of a named package brings.
        ("nginx-light", "ii ", "nginx-common (= 1), libc6", "", ""),
        ("nginx-common", "ii ", "lsb-base", "", ""),
        ("telnetd", "ii ", "openbsd-inetd | inet-superserver", "", ""),
        ("inetutils-inetd", "ii ", "libc6", "", "inet-superserver"),
        # A dependency of the named packages that the machine's own package
        # needs too, and one only the machine's package needs.
        ("dbus", "ii ", "libc6", "", ""),
        ("chromium", "ii ", "dbus, libc6", "", ""),
        ("postgresql", "ii ", "postgresql-common, dbus", "", ""),
        ("postgresql-common", "ii ", "", "", ""),
        # Named, and installed by hand by the machine too: still ours.
        ("procps", "ii ", "libc6", "", ""),
        # Removed, only its configuration left: not installed.
        ("exim4-base", "rc ", "", "", ""),
        ("libc6", "ii ", "", "", ""),
        ("lsb-base", "ii ", "", "", ""),
    ])
    depends, providers = parse_status(status)
    named = ["nginx-light", "telnetd", "chromium", "procps", "exim4-base"]
    manual = ["nginx-light", "telnetd", "chromium", "procps", "postgresql"]
    got = test_packages(named, manual, depends, providers)
    want = {"nginx-light", "nginx-common", "telnetd", "inetutils-inetd", "chromium", "procps", "lsb-base"}
    problems = []
    if got != want:
        problems.append("packages: got %s, want %s" % (sorted(got), sorted(want)))

    # The services of a file list, against a made-up /etc.
    with tempfile.TemporaryDirectory() as root:
        for d in ("init.d", "rc2.d", "rc3.d", "rcS.d", "rc0.d"):
            os.makedirs(os.path.join(root, "etc", d))
        scripts = {
            "nginx": "### BEGIN INIT INFO\n# Default-Start:     2 3 4 5\n",
            "procps": "### BEGIN INIT INFO\n# Default-Start:     S\n",
            # No header; its links say where it starts.
            "oldd": "#!/bin/sh\n",
            "stopped": "#!/bin/sh\n",
        }
        for name, text in scripts.items():
            with open(os.path.join(root, "etc", "init.d", name), "w") as f:
                f.write(text)
        for link in ("rc2.d/S01nginx", "rcS.d/S01procps", "rc3.d/S02oldd", "rc0.d/K01stopped", "rc2.d/K01stopped"):
            os.symlink("../init.d/" + link.split("/")[1][3:], os.path.join(root, "etc", link))
        files = ["/etc/init.d/nginx", "/etc/init.d/procps", "/etc/init.d/oldd", "/etc/init.d/stopped",
                 "/lib/systemd/system/nginx.service", "/usr/lib/systemd/system/exim4-base.timer",
                 "/lib/systemd/system/getty@.service", "/lib/systemd/system/nginx.service.d",
                 "/usr/lib/systemd/system/sockets.target.wants/x.socket", "/etc/init.d/sub/x"]
        units, found = services(files, lambda s: start_levels(root, s))
        if units != ["nginx.service", "exim4-base.timer", "getty@.service"]:
            problems.append("units: %s" % units)
        if found != ["nginx", "oldd"]:
            problems.append("init scripts: %s" % found)
        if start_links(root, "stopped") != []:
            problems.append("stop links taken for start links: %s" % start_links(root, "stopped"))

        # Both scripts' lists, as the shell reads them (a name per line or
        # several to a line, comments between).
        setup = os.path.join(root, "setup.sh")
        with open(setup, "w") as f:
            f.write('set -euo pipefail\nTQ_PACKAGES=(\n  cmake ninja-build\n  # the helper\n  libcap2-bin\n)\n'
                    'TQ_TEST_PACKAGES=(\n  nginx-light\n)\ntq_install_packages() { exit 1; }\n')
        got = script_packages(setup)
        if got != ["cmake", "ninja-build", "libcap2-bin", "nginx-light"]:
            problems.append("the scripts' packages: %s" % got)
    # And this tree's: the first of each list.
    got = script_packages()
    if "build-essential" not in got or "googletest" not in got:
        problems.append("this tree's packages: %s" % got)
    if problems:
        print("self-test failed:\n  " + "\n  ".join(problems))
        return 1
    print("self-test passed")
    return 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    if argv and argv[0] == "--list":
        try:
            list_services(argv[1:] or script_packages())
        except RuntimeError as e:
            print("test_services.py: %s" % e, file=sys.stderr)
            return 2
        return 0
    if not argv or argv[0].startswith("-"):
        print(__doc__.strip())
        return 0 if argv and argv[0] in ("-h", "--help") else 2
    changed = turn_off(argv)
    left = [(p, s) for p, _, scripts, _ in find_services(argv) for s in scripts if script_starts(s)]
    if left:
        print("still starting: " + ", ".join("/etc/init.d/%s (%s)" % (s, p) for p, s in left))
        return 1
    print("Services of the packages and their dependencies: %s." %
          ("%d changed, all off now" % changed if changed else "all off already"))
    return 0


if __name__ == "__main__":
    # A reader that stops early (`--list | head`) ends the listing quietly,
    # as other commands of a pipe do.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main(sys.argv[1:]))
