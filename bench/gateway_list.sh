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
pids=""
trap stop_sims EXIT INT TERM

start_sim sim --gateways "$GATEWAYS"
ENDPOINT=$(sim_value sim ENDPOINT)
NORVIK_API_TOKEN=$(sim_value sim NORVIK_API_TOKEN)
NORVIK_API_SECRET=$(sim_value sim NORVIK_API_SECRET)
export ENDPOINT NORVIK_API_TOKEN NORVIK_API_SECRET
export HOME="$work/home" TZ=UTC
mkdir -p "$HOME"

url="$ENDPOINT/gateways?includeLastMetrics=false"
curl_cmd="curl -sS -H 'X-Norvik-Api-Token: $NORVIK_API_TOKEN' -H 'X-Norvik-Api-Secret: $NORVIK_API_SECRET' '$url'"

# The first request encodes the listing; later ones are served from the cache.
sh -c "$curl_cmd" >"$work/answer.json"
bytes=$(wc -c <"$work/answer.json")
echo "== $GATEWAYS gateways; answer: $bytes bytes ($((bytes / 1048576)) MiB)"

compare -w 2 -r "$RUNS" \
  -n 'norvik gateway list --json' "$NORVIK gateway list --json" \
  -n 'norvik gateway list' "$NORVIK gateway list" \
  -n 'curl | jq -c .' "$curl_cmd | jq -c ."
figure "gateway list --json, $GATEWAYS gateways, beside curl | jq -c ." \
  "$(median 'norvik gateway list --json')" "$(median 'curl | jq -c .')" "at most 0.2x" s
figure "gateway list (text), the same fleet, beside curl | jq -c ." \
  "$(median 'norvik gateway list')" "$(median 'curl | jq -c .')" "at most 0.15x" s

peak() { # label, command...
  label=$1
  shift
  /usr/bin/time -f %M -o "$work/time" "$@" >/dev/null
  kb=$(cat "$work/time")
  echo "$label: peak $kb KiB = $(awk "BEGIN { printf \"%.2f\", $kb * 1024 / $bytes }") x answer"
}
echo "== peak memory"
peak 'norvik gateway list --json' "$NORVIK" gateway list --json
figure "peak memory of gateway list --json beside the answer's size" "$kb" \
  "$((bytes / 1024))" "at most 3x" KiB
peak 'norvik gateway list' "$NORVIK" gateway list
figure "peak memory of gateway list (text) beside the answer's size" "$kb" \
  "$((bytes / 1024))" "at most 3x" KiB
peak 'curl' sh -c "$curl_cmd"
peak 'jq -c . (reading the answer from a file)' jq -c . "$work/answer.json"
