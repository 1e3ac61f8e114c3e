# Sourced by ./run and ./test: installs the Debian packages the project needs when
# any is missing (the scripts run as root on a fresh Debian 12 machine).
VEKIO_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libmodbus-dev mbpoll lrzsz socat iproute2 procps
  tftp-hpa atftp curl tftpd-hpa
  libmosquitto-dev mosquitto mosquitto-clients prometheus-cpp-dev openssl
  xvfb xauth fonts-wqy-microhei
)

vekio_ensure_packages() {
  local missing=()
  for p in "${VEKIO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    # tftpd-hpa and mosquitto are only servers that benchmarks and tests run
    # themselves in the foreground (in a namespace, or on a loopback port with a
    # generated configuration): their package scripts must not start the system
    # services. A policy that denies service starts does that (invoke-rc.d and
    # deb-systemd-invoke both ask it); one that is there already is kept.
    local policy=/usr/sbin/policy-rc.d made_policy=""
    if [ ! -e "$policy" ]; then
      printf '#!/bin/sh\n# vekio: no service starts while packages install\nexit 101\n' | $sudo tee "$policy" >/dev/null
      $sudo chmod 755 "$policy"
      made_policy=1
    fi
    local rc=0
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || rc=$?
    [ -z "$made_policy" ] || $sudo rm -f "$policy"
    return $rc
  fi
}

vekio_build() {  # vekio_build DIR [cmake options...]
  local dir=$1; shift
  # A compiler cache, where the machine has one, makes a rebuild of unchanged sources quick.
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}
