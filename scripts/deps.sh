#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, only those missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang clang-format libclang-rt-14-dev ccache pkg-config
      qt6-base-dev qt6-serialport-dev libgl-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      libxkbcommon-dev libxkbcommon-x11-dev xkb-data  # which key is plus or minus on the user's layout
      xvfb srecord
      # The desktop suite (tests/desktop): an X server's own window manager, keys and clicks made
      # by the server (xdotool), xprop and xset to see the manager up and keys repeat, and Qt's
      # xcb platform plugin (in libqt6gui6).
      openbox xdotool x11-utils x11-xserver-utils libqt6gui6
      fonts-dejavu-extra)  # the program's font, DejaVu Sans Condensed (src/platform/programlook.h)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
