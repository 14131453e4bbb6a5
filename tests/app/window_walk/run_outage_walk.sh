#!/usr/bin/env bash
# Two devices of one restaurant under Xvfb, on a document server that is killed while table 1
# has a burger and a coca to send, then started again; the kitchen and bar printers are local
# TCP listeners. Leaves the screenshots and each ticket's decoded text in the given folder:
#   tests/app/window_walk/run_outage_walk.sh <build folder> <output folder>
# Needs ORVANEL_TEST_PG_URL (a PostgreSQL the walk may make schemas in: outage_<pid>, left there).
set -uo pipefail
build="$(cd "$1" && pwd)"
mkdir -p "$2" && out="$(cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d /tmp/orvanel-outage.XXXXXX)"
pids=()
server_pid=""
# A device is xvfb-run with the program and the virtual display under it.
stop_tree() { # pid
  for child in $(ps -o pid= --ppid "$1"); do kill "$child" 2>/dev/null; done
  kill "$1" 2>/dev/null
}
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  for pid in "${pids[@]}"; do stop_tree "$pid"; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "${ORVANEL_TEST_PG_URL:-}" ] || { echo "ORVANEL_TEST_PG_URL is needed" >&2; exit 2; }

program="$(find "$build" -name orvanel_pos -type f -perm -u+x -print -quit)"
real_app="$(dirname "$program")/data/app.so"
walk_app="$(find "$build" -path '*window_walk/walk/app.so' -print -quit)"
server="$(find "$build" -name orvanel_server -type f -perm -u+x -print -quit)"
[ -x "$program" ] && [ -f "$real_app" ] && [ -f "$walk_app" ] && [ -x "$server" ] \
  || { echo "build orvanel_pos, orvanel_server and window_walk_app first" >&2; exit 2; }
mkdir -p "$work/bin/data" "$work/sync" "$work/tickets"
cp "$program" "$work/bin/orvanel_pos"
cp "$walk_app" "$work/bin/data/app.so"

# The printers: each connection's bytes in a file of its own, named by printer and order.
python3 "$here/printer_listeners.py" "$work/tickets" cuisine bar >"$work/ports" 2>"$work/printers.log" &
pids+=($!)
for _ in $(seq 1 100); do [ "$(wc -l <"$work/ports")" -ge 2 ] && break; sleep 0.1; done
kitchen_port="$(sed -n 's/^cuisine \([0-9]*\)$/\1/p' "$work/ports")"
bar_port="$(sed -n 's/^bar \([0-9]*\)$/\1/p' "$work/ports")"

schema="outage_$$"
port=""
start_server() { # port (0: any)
  "$server" --listen "127.0.0.1:$1" --database "$ORVANEL_TEST_PG_URL" --schema "$schema" \
    --auth-schema "${schema}_auth" >"$work/server.out" 2>>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 1 300); do
    port="$(sed -n 's/^listening on \([0-9][0-9]*\)$/\1/p' "$work/server.out")"
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "orvanel_server did not start:" >&2; cat "$work/server.log" >&2; exit 1
}
start_server 0

device() { # first|second script mail
  local home="$work/$1"
  mkdir -p "$home/runtime" && chmod 0700 "$home/runtime"
  env XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/xdg" \
    ORVANEL_DATABASE="ws://127.0.0.1:$port" ORVANEL_DATA_DIR="$home/local" \
    ORVANEL_WALK_APP="$real_app" ORVANEL_WALK_OUTPUT="$out" ORVANEL_WALK_PREFIX="outage_$1_" \
    ORVANEL_WALK_SCRIPT="outage-$2" ORVANEL_WALK_SYNC="$work/sync" ORVANEL_WALK_MAIL="$3" \
    ORVANEL_WALK_KITCHEN_PORT="$kitchen_port" ORVANEL_WALK_BAR_PORT="$bar_port" \
    xvfb-run -a -s "-screen 0 1600x1000x24" "$work/bin/orvanel_pos" >>"$home.log" 2>&1 &
  pids+=($!)
}
sql() { psql "$ORVANEL_TEST_PG_URL" -Atq -v ON_ERROR_STOP=1 -c "$1"; }
# The second device's account made a staff member of the restaurant, as an administrator's
# approval writes it (membership, its older copy, the account's active restaurant).
add_member() { # mail
  local documents="\"$schema\".documents" restaurant uid member
  restaurant="$(sql "SELECT doc_id FROM $documents WHERE collection = 'restaurants' LIMIT 1")"
  uid="$(sql "SELECT doc_id FROM $documents WHERE collection = 'users' AND data->>'email' = '$1'")"
  [ -n "$restaurant" ] && [ -n "$uid" ] || { echo "no restaurant or account to join" >&2; return 1; }
  member="{\"uid\": \"$uid\", \"email\": \"$1\", \"displayName\": \"Paul Serveur\", \"role\": \"staff\", \"active\": true, \"restaurantId\": \"$restaurant\"}"
  for kind in staff staff_users; do
    sql "INSERT INTO $documents (path, collection, doc_id, revision, data, fields) VALUES
         ('restaurants/$restaurant/$kind/$uid', 'restaurants/$restaurant/$kind', '$uid', 1, '$member'::jsonb, '$member'::jsonb)
         ON CONFLICT (path) DO UPDATE SET data = EXCLUDED.data, fields = EXCLUDED.fields, revision = $documents.revision + 1"
  done
  sql "UPDATE $documents SET data = data || jsonb_build_object('activeRestaurantId', '$restaurant', 'restaurantIds', jsonb_build_array('$restaurant')),
       fields = fields || jsonb_build_object('activeRestaurantId', '$restaurant'), revision = revision + 1 WHERE path = 'users/$uid'"
}
await() { # file seconds
  for _ in $(seq 1 $(($2 * 10))); do
    [ -f "$work/sync/$1" ] && return 0
    grep -qs '^walk: stopped' "$work"/*.log && { echo "a device stopped before $1" >&2; return 1; }
    sleep 0.1
  done
  echo "no $1 within $2 s" >&2; return 1
}

status=0
owner="claire.outage@exemple.fr"
waiter="paul.outage@exemple.fr"
device first first "$owner"
await first-ready 400 || status=1
if [ $status -eq 0 ]; then
  device second account "$waiter"
  account_pid=${pids[-1]}
  await second-signed-up 200 && add_member "$waiter" || status=1
  stop_tree "$account_pid"
  wait "$account_pid" 2>/dev/null
fi
if [ $status -eq 0 ]; then
  device second second "$waiter"
  await second-ready 200 || status=1
fi
if [ $status -eq 0 ]; then
  kill -9 "$server_pid"; wait "$server_pid" 2>/dev/null; server_pid=""
  echo "server killed"
  touch "$work/sync/server-away"
  await first-sent 120 && await second-sent 120 || status=1
  start_server "$port"
  echo "server back on $port"
  touch "$work/sync/server-back"
  await second-done 180 || status=1
fi
wait "${pids[@]:1}" 2>/dev/null
for name in first second; do
  grep -q '^walk: done$' "$work/$name.log" && echo "device $name: done" || { echo "device $name: stopped"; status=1; tail -5 "$work/$name.log"; }
done
echo "tickets:"
for ticket in "$work"/tickets/*; do
  [ -f "$ticket" ] || continue
  echo "== $(basename "$ticket")"
  python3 "$here/printer_listeners.py" --decode "$ticket"
done | tee "$out/outage_tickets.txt"
exit $status
