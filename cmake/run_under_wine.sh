#!/usr/bin/env bash
# run_under_wine.sh <state folder> <program.exe> [arguments...]
# Runs a Windows program under wine on a virtual screen large enough for a 1920 x 1080
# window, in a wine prefix of its own under <state folder>, made once without the Mono
# and Gecko prompts. Runs one at a time: the prefix, its registry and its wineserver
# are shared. Exits with the program's exit code.
set -uo pipefail
state="$1"
shift
mkdir -p "$state"
export WINEPREFIX="$state/prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

exec 9>"$state/lock"
flock 9

if [ ! -f "$WINEPREFIX/.made" ]; then
  rm -rf "$WINEPREFIX"
  wineboot --init >"$state/wineboot.log" 2>&1 && wineserver -w || {
    status=$?
    cat "$state/wineboot.log" >&2
    # A prefix takes about 700 MB: a full disk is the usual cause.
    echo "wineboot a echoue (code $status); espace libre:" >&2
    df -h "$state" >&2
    exit 1
  }
  touch "$WINEPREFIX/.made"
fi

# The next run gets a display of its own: wine ends with this one's program, before the
# display goes.
xvfb-run -a -s "-screen 0 2560x1440x24 -nolisten tcp" \
  bash -c 'wine "$@"; status=$?; wineserver -k; wineserver -w; exit $status' run_under_wine "$@"
