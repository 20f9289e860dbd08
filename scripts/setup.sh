# Shared by scripts/test and scripts/run: installs what is missing of the
# packages each needs, and builds a tree (tq_build).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages that building and running the system need: the
# compiler and build tools, the libraries it links, the Qt of the GUI and
# libxcb's headers (the GUI shows its windows' images through memory
# shared with an X display), python3 for the run configuration, setcap for
# the privileged helper and xdg-open, through which the GUI opens a URL.
TQ_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  zlib1g-dev libssl-dev libgd-dev libpng-dev libjpeg-dev
  qt6-base-dev qt6-base-private-dev libxcb1-dev libxcb-shm0-dev fonts-dejavu-core
  python3 libcap2-bin tzdata xdg-utils
)

# What the tests add: the test libraries, the tools they drive and the
# servers they talk to. The tests start their own instances of the
# servers; the system services their packages bring are neither started by
# the install nor left enabled.
TQ_TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-utils pngcheck binutils clang libclang-rt-14-dev lld
  iproute2 socat iputils-ping python3-scapy fping netcat-openbsd telnet inetutils-telnet procps
  libsnmp-dev snmpd snmp snmptrapd
  util-linux strace
  dnsmasq-base
  tshark freeradius chrony isc-dhcp-server dnsperf
  python3-pysnmp4-mibs
  openssl curl
  slapd cvs
  python3-aiosmtpd libnet-snpp-perl
  python3-pil libcairo2-dev python3-numpy python3-networkx
  dovecot-imapd dovecot-pop3d nginx-light wrk
  chromium chromium-driver python3-selenium
  xvfb xdotool imagemagick xterm openbox x11-utils
  python3-pyftpdlib ngircd pygopherd inetutils-telnetd inn2
  xclip poppler-utils
  finger traceroute
)

# tq_install_packages [PACKAGE...]: installs those of TQ_PACKAGES and the
# packages named that are missing. While it installs, Debian's services are
# kept from starting (a policy-rc.d that says no). Then, whatever it
# installed now or an earlier run did, every service that these packages
# and the packages they depend on brought is disabled (systemd units and
# init scripts alike) and stopped where it runs; the services of the
# machine's own packages are left as they are (tools/test_services.py says
# which are whose).
tq_install_packages() {
  local missing=()
  for p in "${TQ_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  local status=0
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    local policy=/usr/sbin/policy-rc.d own_policy=""
    if [ ! -e "$policy" ]; then
      printf '#!/bin/sh\n# Written by Topowatcher'"'"'s scripts/setup.sh while it installs.\nexit 101\n' | $sudo tee "$policy" >/dev/null
      $sudo chmod 755 "$policy"
      own_policy=yes
    fi
    { $sudo apt-get update -qq || true; } && { $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || tq_finish_inn2 "$sudo"; } || status=$?
    [ -z "$own_policy" ] || $sudo rm -f "$policy"
  fi
  $sudo python3 "$ROOT/tools/test_services.py" "${TQ_PACKAGES[@]}" "$@" || status=$?
  return $status
}

# inn2 stops half configured on a host whose name has no domain (a
# container's often has none): its inn.conf gets one and dpkg finishes.
tq_finish_inn2() {
  local sudo="$1"
  dpkg-query -W -f='${Status}' inn2 2>/dev/null | grep -q "install ok installed" && return 1
  [ -f /etc/news/inn.conf ] || return 1
  grep -q '^domain:' /etc/news/inn.conf || echo 'domain: localdomain' | $sudo tee -a /etc/news/inn.conf >/dev/null
  $sudo dpkg --configure -a
}

# tq_lock_tree DIR: holds the build tree DIR for this script until it
# ends (TQ_TREE_LOCK_FD is the descriptor that holds it): a second script
# that asks for the same tree meanwhile says which process holds it and
# exits with status 1 at once rather than build beside it. The lock is a
# flock on DIR/.tq_build.lock, which also holds the holder's pid.
tq_lock_tree() {
  local dir="$1" lock="$1/.tq_build.lock" holder
  mkdir -p "$dir"
  # Opened without truncating: the holder's pid stays readable.
  exec {TQ_TREE_LOCK_FD}<>"$lock"
  if ! flock -n "$TQ_TREE_LOCK_FD"; then
    holder="$(tr -dc '0-9' < "$lock")"
    echo "$dir is being built or used by another run (pid ${holder:-unknown}: $(ps -o args= -p "${holder:-0}" 2>/dev/null || echo gone));" \
      "wait for it to end or stop it (kill ${holder:-PID}), then run this again." >&2
    exit 1
  fi
  echo "$$" > "$lock"
}

# tq_build DIR [CMAKE OPTIONS...] [--target TARGET...]: configures and
# builds the tree, held with tq_lock_tree.
tq_build() {
  local dir="$1"; shift
  tq_lock_tree "$dir"
  local opts=() targets=()
  while [ $# -gt 0 ]; do
    if [ "$1" = "--target" ]; then targets+=(--target "$2"); shift 2; else opts+=("$1"); shift; fi
  done
  # Line tables are all the sanitizers' and gtest's reports need; full
  # debug information would make every statically linked test program
  # several times larger.
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "${opts[@]}"
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}
