#!/usr/bin/env bash
# Makes the Debian package of a release build and checks it as a distribution would:
# lintian on the package (errors and warnings fail; information is shown), and the
# desktop entry, the software-centre metadata and the manual page in it through their own
# validators. Installs the checkers it needs.
#   scripts/check-package.sh [BUILD_DIR]   (default build/release, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bash scripts/deps.sh lintian appstream desktop-file-utils mandoc

rm -f "$build"/frant_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/frant_*.deb)
deb=${debs[0]}
echo "lintian $deb"
lintian --fail-on error,warning --display-info "$deb"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --pedantic "$unpacked"/usr/share/metainfo/*.metainfo.xml
zcat "$unpacked"/usr/share/man/man6/frant.6.gz | mandoc -Tlint
echo "$deb: lintian, desktop-file-validate, appstreamcli and mandoc pass"
