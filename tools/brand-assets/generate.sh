#!/usr/bin/env bash
# Rebuilds the wordmark PNGs in assets/branding from main.cpp. Needs the Inter typeface
# (fonts-inter on Debian).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/brand-assets" "$here/../../assets/branding"
