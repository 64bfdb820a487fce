#!/usr/bin/env bash
# The files a desktop and a distribution read, each through its own validator: the manual
# page (mandoc -Tlint: not even a style remark), the desktop entry and the software-centre
# metadata (appstreamcli --pedantic; its addresses are not fetched here).
#   scripts/check-docs.sh METAINFO   (the configured one, in the build directory)
# Exits 77 (a skip for ctest) when a validator is not installed; scripts/deps.sh installs them.
set -uo pipefail
cd "$(dirname "$0")/.."
metainfo=$1
for tool in mandoc desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (bash scripts/deps.sh installs it)"
    exit 77
  fi
done
status=0
mandoc -Tlint docs/frant.6 || status=1
desktop-file-validate docs/*.desktop || status=1
appstreamcli validate --pedantic --no-net "$metainfo" || status=1
exit $status
