#!/bin/sh
# The gateway listing of a large fleet, whole process: `norvik gateway list
# --json` and `norvik gateway list` (text) beside curl fetching the same
# answer piped into `jq -c .`, in one hyperfine run; then the peak memory of
# each (GNU time's %M, resident kilobytes) and the size of the answer.
# Usage: bench/gateway_list.sh [build-dir]   (GATEWAYS, RUNS to change the
# fleet size and the number of runs)
set -eu
. "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:-build}" && pwd)
NORVIK="$BUILD/norvik"
SIM="$BUILD/halvora-sim"
GATEWAYS=${GATEWAYS:-100000}
RUNS=${RUNS:-10}
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$SIM" --port 0 --demo --gateways "$GATEWAYS" >"$work/sim.env" 2>"$work/sim.log" &
sim_pid=$!
for _ in $(seq 1 600); do
  grep -q '^NORVIK_API_SECRET=' "$work/sim.env" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q '^NORVIK_API_SECRET=' "$work/sim.env"; then
  cat "$work/sim.log" >&2
  exit 1
fi
value() { grep "^$1=" "$work/sim.env" | head -1 | cut -d= -f2-; }
ENDPOINT=$(value ENDPOINT)
NORVIK_API_TOKEN=$(value NORVIK_API_TOKEN)
NORVIK_API_SECRET=$(value NORVIK_API_SECRET)
export ENDPOINT NORVIK_API_TOKEN NORVIK_API_SECRET
export HOME="$work/home" TZ=UTC
mkdir -p "$HOME"

url="$ENDPOINT/gateways?includeLastMetrics=false"
curl_cmd="curl -sS -H 'X-Norvik-Api-Token: $NORVIK_API_TOKEN' -H 'X-Norvik-Api-Secret: $NORVIK_API_SECRET' '$url'"

# The first request encodes the listing; later ones are served from the cache.
sh -c "$curl_cmd" >"$work/answer.json"
bytes=$(wc -c <"$work/answer.json")
echo "== $GATEWAYS gateways; answer: $bytes bytes ($((bytes / 1048576)) MiB)"

hyperfine --export-json "$work/times.json" -w 2 -r "$RUNS" \
  -n 'norvik gateway list --json' "$NORVIK gateway list --json" \
  -n 'norvik gateway list' "$NORVIK gateway list" \
  -n 'curl | jq -c .' "$curl_cmd | jq -c ."
# Medians, each listing also as a ratio to curl | jq of the same run.
jq -r '(.results[] | select(.command == "curl | jq -c .") | .median) as $ref
  | .results[] | "median  \(.command): \(.median * 10000 | round / 10) ms"
    + (if .command == "curl | jq -c ." then "" else
       " = \(.median / $ref * 100 | round / 100)x curl | jq" end)' "$work/times.json"

peak() { # label, command...
  label=$1
  shift
  /usr/bin/time -f %M -o "$work/time" "$@" >/dev/null
  kb=$(cat "$work/time")
  echo "$label: peak $kb KiB = $(awk "BEGIN { printf \"%.2f\", $kb * 1024 / $bytes }") x answer"
}
echo "== peak memory"
peak 'norvik gateway list --json' "$NORVIK" gateway list --json
peak 'norvik gateway list' "$NORVIK" gateway list
peak 'curl' sh -c "$curl_cmd"
peak 'jq -c . (reading the answer from a file)' jq -c . "$work/answer.json"
