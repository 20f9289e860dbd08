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
  xvfb xdotool imagemagick xterm
  python3-pyftpdlib ngircd pygopherd inetutils-telnetd inn2
  xclip poppler-utils
  finger traceroute
)

# tq_install_packages [PACKAGE...]: installs those of TQ_PACKAGES and the
# packages named that are missing. While it installs, Debian's services are
# kept from starting (a policy-rc.d that says no); the units of the
# packages it installed are disabled afterwards, so nothing of them starts
# at the next boot either. Services the machine had before are not touched.
tq_install_packages() {
  local missing=()
  for p in "${TQ_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  local policy=/usr/sbin/policy-rc.d own_policy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# Written by Topowatcher'"'"'s scripts/setup.sh while it installs.\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    own_policy=yes
  fi
  local status=0
  { $sudo apt-get update -qq || true; } && { $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || tq_finish_inn2 "$sudo"; } || status=$?
  [ -z "$own_policy" ] || $sudo rm -f "$policy"
  local units=()
  for p in "${missing[@]}"; do
    while IFS= read -r unit; do units+=("$(basename "$unit")"); done < <(dpkg -L "$p" 2>/dev/null | grep -E '^(/usr)?/lib/systemd/system/[^/]+\.(service|socket)$' || true)
  done
  if [ ${#units[@]} -gt 0 ] && command -v systemctl >/dev/null; then
    $sudo systemctl disable --quiet "${units[@]}" 2>/dev/null || true
    # A machine whose systemd runs and ignored the policy has them started.
    $sudo systemctl stop "${units[@]}" 2>/dev/null || true
  fi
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

# tq_build DIR [CMAKE OPTIONS...] [--target TARGET...]
tq_build() {
  local dir="$1"; shift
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
