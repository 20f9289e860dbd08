# Shared by scripts/test and scripts/run: installs what the build needs
# (only what is missing), then configures and builds into the folder named
# by BUILD_DIR with the extra CMake options in CMAKE_EXTRA.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build and the tests use.
TQ_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libssl-dev libgd-dev libpng-dev libjpeg-dev
  python3 libxml2-utils pngcheck binutils tzdata clang libclang-rt-14-dev
  iproute2 socat iputils-ping python3-scapy fping netcat-openbsd telnet inetutils-telnet procps
  libsnmp-dev snmpd snmp snmptrapd
  libcap2-bin util-linux strace
  dnsmasq-base
  tshark freeradius chrony isc-dhcp-server dnsperf
  python3-pysnmp4-mibs
  openssl curl
  slapd cvs
  python3-aiosmtpd libnet-snpp-perl
  python3-pil libcairo2-dev python3-numpy python3-networkx
  dovecot-imapd dovecot-pop3d nginx-light wrk
  chromium chromium-driver python3-selenium
  qt6-base-dev qt6-base-private-dev xvfb xdotool imagemagick fonts-dejavu-core xterm xdg-utils
  python3-pyftpdlib ngircd pygopherd inetutils-telnetd inn2
  xclip poppler-utils
  finger traceroute
)

tq_install_packages() {
  local missing=()
  for p in "${TQ_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq || true
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || tq_finish_inn2 "$sudo"
  fi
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
