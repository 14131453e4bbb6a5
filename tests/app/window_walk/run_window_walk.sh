#!/usr/bin/env bash
# Walks the real program's window on the embedded store, then through a document server,
# under Xvfb with OpenGL, and leaves the screenshots in the given folder:
#   tests/app/window_walk/run_window_walk.sh <build folder> <output folder>
# The document server needs ORVANEL_TEST_PG_URL (a PostgreSQL the walk may make schemas in);
# without it only the embedded store is walked. Its schemas (walk_<pid>) are left in that database.
set -uo pipefail
build="$(cd "$1" && pwd)"
mkdir -p "$2" && out="$(cd "$2" && pwd)"
work="$(mktemp -d /tmp/orvanel-walk.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

program="$(find "$build" -name orvanel_pos -type f -perm -u+x -print -quit)"
real_app="$(dirname "$program")/data/app.so"
walk_app="$(find "$build" -path '*window_walk/walk/app.so' -print -quit)"
[ -x "$program" ] && [ -f "$real_app" ] && [ -f "$walk_app" ] || { echo "build orvanel_pos and window_walk_app first" >&2; exit 2; }
mkdir -p "$work/bin/data"
cp "$program" "$work/bin/orvanel_pos"
cp "$walk_app" "$work/bin/data/app.so"

walk() { # store-name database-address
  local name="$1" address="$2" home="$work/$1"
  mkdir -p "$home/runtime" && chmod 0700 "$home/runtime"
  env XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/xdg" \
    ORVANEL_DATABASE="$address" ORVANEL_DATA_DIR="$home/local" \
    ORVANEL_WALK_APP="$real_app" ORVANEL_WALK_OUTPUT="$out" ORVANEL_WALK_PREFIX="window_${name}_" \
    ORVANEL_WALK_MAIL="claire.$name@exemple.fr" \
    xvfb-run -a -s "-screen 0 1600x1000x24" "$work/bin/orvanel_pos" 2>&1 | tee "$home/walk.log"
  # The program's exit code is the window's; the walk says itself how it ended.
  if grep -q '^walk: done$' "$home/walk.log"; then
    echo "walk on $name: done"
  else
    echo "walk on $name: stopped (see window_${name}_stopped.png)"; status=1
  fi
}
status=0

walk embedded "$work/embedded.sqlite"

if [ -n "${ORVANEL_TEST_PG_URL:-}" ]; then
  server="$(find "$build" -name orvanel_server -type f -perm -u+x -print -quit)"
  schema="walk_$$"
  "$server" --listen 127.0.0.1:0 --database "$ORVANEL_TEST_PG_URL" --schema "$schema" \
    --auth-schema "${schema}_auth" >"$work/server.out" 2>"$work/server.log" &
  server_pid=$!
  port=""
  for _ in $(seq 1 300); do
    port="$(sed -n 's/^listening on \([0-9][0-9]*\)$/\1/p' "$work/server.out")"
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "orvanel_server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
  walk server "ws://127.0.0.1:$port"
fi
exit $status
