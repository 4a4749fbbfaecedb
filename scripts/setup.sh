#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and benchmarks with.
# Idempotent: packages already present are not fetched again, and the package lists are
# refreshed at most once per run. Needs root (or sudo) and a Debian 12 machine.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    clang clang-format libclang-rt-14-dev
    qtbase5-dev
    libsqlite3-dev libsqlitecpp-dev sqlite3
    libvtk9-dev libvtk9-qt-dev libopenmpi-dev
    libeigen3-dev libtbb-dev
    libcgal-dev libgmp-dev libmpfr-dev
    libspdlog-dev libfmt-dev libtsl-ordered-map-dev
    libmuparser-dev libsegyio-dev libcurl4-openssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core
    python3-numpy python3-scipy python3-numexpr python3-aiosmtpd python3-segyio
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
