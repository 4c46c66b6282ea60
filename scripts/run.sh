#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds and opens the window. Paths given here go to the image list.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
exec "$root/build/release/tessarin" "$@"
