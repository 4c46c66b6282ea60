#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from the release build and checks it without installing it: it must
# hold exactly what `cmake --install` installs, below /usr, depend on the libraries the programs
# link, recommend the CJK fonts, carry its own version in its changelog and pass lintian without
# errors or warnings.
# Prints the package's path.
# With --install-test, then installs it with apt (no recommended packages) into a fresh Debian 12
# chroot and runs both programs there; the chroot's base comes from the apt archive once
# (debootstrap, build/debian12-base) and is copied for each test. Needs root.
# Usage: scripts/package.sh [--install-test]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
install_test=0
case ${1-} in
'') ;;
--install-test) install_test=1 ;;
*) echo "usage: $0 [--install-test]" >&2; exit 2 ;;
esac
TESSARIN_PACKAGE=1 "$root/scripts/setup.sh"
"$root/scripts/build.sh" release

cd "$build"
rm -f tessarin_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
deb=$(ls "$build"/tessarin_*.deb)

tmp=$(mktemp -d)
sys=$tmp/root
cleanup() {
    mountpoint -q "$sys/proc" && umount "$sys/proc"
    rm -rf --one-file-system "$tmp"
}
trap cleanup EXIT
cmake --install "$build" --prefix "$tmp/usr" >/dev/null
(cd "$tmp" && find usr -type f | sort) >"$tmp/installed"
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {sub(/^\.\//, "", $6); print $6}' | sort >"$tmp/packed"
if ! diff -u "$tmp/installed" "$tmp/packed" >&2; then
    echo "package.sh: the package differs from the installation (- installed, + packed)" >&2
    exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libvips42 libqt6widgets6 libfreetype6 libharfbuzz0b libjpeg62-turbo; do
    [[ ", $depends," =~ ,\ $lib[\ ,] ]] || { echo "package.sh: Depends lacks $lib: $depends" >&2; exit 1; }
done
# Without a CJK font, Chinese text draws as boxes.
[[ $(dpkg-deb -f "$deb" Recommends) == *fonts-noto-cjk* ]] ||
    { echo "package.sh: Recommends lacks fonts-noto-cjk" >&2; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
logged=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tessarin/changelog.Debian.gz |
    gzip -d | dpkg-parsechangelog -l - -S Version)
[[ $logged == "$version" ]] ||
    { echo "package.sh: the changelog's version $logged is not the package's $version" >&2; exit 1; }
# Not uploaded to Debian, so there is no request-for-packaging bug for the changelog to close.
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" >&2
echo "$deb"
((install_test)) || exit 0

base=$root/build/debian12-base
if [[ ! -e $base/.complete ]]; then
    rm -rf --one-file-system "$base"
    debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian >"$tmp/debootstrap.log" ||
        { cat "$tmp/debootstrap.log" >&2; exit 1; }
    touch "$base/.complete"
fi
cp -a "$base" "$sys"
cp /etc/resolv.conf "$sys/etc/"
cat >"$sys/etc/apt/sources.list" <<'LIST'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
LIST
cp "$deb" "$root/tests/data/engine/sample.jpg" "$sys/tmp/"
mount -t proc proc "$sys/proc"
chroot "$sys" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 /bin/bash -euo pipefail -c '
    { apt-get update -q && apt-get install -y -q --no-install-recommends "/tmp/$1"; } \
        >/tmp/apt.log 2>&1 || { cat /tmp/apt.log >&2; exit 1; }
    tessarin --version
    tessarin-cli --help >/dev/null
    font=$(tessarin-cli fonts | head -n 1 | cut -f 2)
    printf "{\"text_watermark\": {\"content\": \"installed\", \"font_path\": \"%s\"}}" "$font" \
        >/tmp/params.json
    tessarin-cli batch --params /tmp/params.json --out /tmp/out /tmp/sample.jpg
    test -s /tmp/out/sample_processed.jpg
    # The window comes up (and is still there after 10 s) without a display.
    status=0
    QT_QPA_PLATFORM=offscreen timeout 10 tessarin /tmp/sample.jpg 2>/tmp/window.err || status=$?
    [[ $status == 124 ]] || { cat /tmp/window.err >&2; echo "the window ended with $status" >&2; exit 1; }
    echo "installed and ran in a fresh Debian 12: $(dpkg-query -W tessarin)"
' bash "$(basename "$deb")"
