#!/usr/bin/env bash
# Fails when a binary defines again a C++ function or object that the shared
# platform library defines: the process would then hold two copies of it.
set -euo pipefail
platform="$1"
shift

strong_cxx_symbols() {
  nm --defined-only "$1" | awk '$2 ~ /^[TDBR]$/ && $3 ~ /^_Z/ { print $3 }' | sort -u
}

status=0
for binary in "$@"; do
  duplicates="$(comm -12 <(strong_cxx_symbols "$platform") <(strong_cxx_symbols "$binary"))"
  if [ -n "$duplicates" ]; then
    echo "$binary holds its own copy of platform code:"
    echo "$duplicates" | c++filt | head -20
    status=1
  fi
done
exit $status
