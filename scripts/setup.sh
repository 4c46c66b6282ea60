#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages the build, the tests, the screenshots and the Debian package
# (dpkg-dev and file find its library dependencies) need. Idempotent: installs only what is
# missing, so a second run does nothing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n libgl-dev
    libvips-dev libjpeg-dev librsvg2-dev libcairo2-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev libexiv2-dev
    libheif1 libjxl0.7 libheif-dev
    xvfb xauth x11-apps imagemagick xdotool librsvg2-bin
    fonts-dejavu-core fonts-noto-cjk
    parallel desktop-file-utils appstream
    dpkg-dev file man-db dbus-daemon
)
[ "${TESSARIN_BENCH:-0}" = 1 ] && packages+=(mate-backgrounds libbenchmark-dev hyperfine time libvips-tools jq)
# Sanitizer, fuzzing and soak runs (scripts/sanitize.sh, fuzz.sh, soak.sh); exiftool reads the
# metadata of outputs back by a second library.
[ "${TESSARIN_CHECKS:-0}" = 1 ] && packages+=(clang libclang-rt-14-dev time libimage-exiftool-perl)
# The Debian package's checks and its install test in a fresh chroot (scripts/package.sh).
[ "${TESSARIN_PACKAGE:-0}" = 1 ] && packages+=(lintian debootstrap)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
