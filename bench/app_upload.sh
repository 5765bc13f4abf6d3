#!/bin/sh
# `norvik app upload` against halvora-sim's store, two figures:
#  - throughput of the upload of one large file (SIZE, default 1G), side by
#    side in one run with `curl -F binary=@FILE` to the same store endpoint.
#    The norvik run is the whole command (app look-up, store upload,
#    hand-over, processing with no waiting, revision read), so it carries a
#    few small requests more than curl;
#  - peak memory (max RSS, /usr/bin/time) of the whole command for a 1 MiB
#    and a SIZE file, which should be the same: the file is streamed.
# The file holds random bytes, so that the store's form reader sees data
# like a real snap's rather than one repeated byte.
# Usage: bench/app_upload.sh [build-dir]   (SIZE, default 1G; RUNS, default 5)
set -eu
. "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:-build}" && pwd)
NORVIK="$BUILD/norvik"
SIM="$BUILD/halvora-sim"
SIZE=${SIZE:-1G}
RUNS=${RUNS:-5}
work=$(mktemp -d)
pids=""
trap stop_sims EXIT INT TERM

start_sim sim --upload-polls 0
set -a
. "$work/sim.env"
set +a
export HOME="$work/home" NORVIK_APP_UPLOAD_POLL_INTERVAL_MS=0
mkdir -p "$HOME"

head -c 1M /dev/urandom >"$work/small.snap"
head -c "$SIZE" /dev/urandom >"$work/large.snap"
bytes=$(stat -c %s "$work/large.snap")
APP=acme-hello-world

echo "== upload of a $SIZE file ($bytes bytes) to the simulator's store, $RUNS runs each"
# The two commands take turns, so that a change in the machine's load over
# the run weighs on both alike; the figure is each one's median.
ms() { echo $(($(date +%s%N) / 1000000)); }
: >"$work/norvik.ms"
: >"$work/curl.ms"
for i in $(seq 0 "$RUNS"); do
  t0=$(ms)
  "$NORVIK" app upload "$APP" --filename "$work/large.snap" -s >/dev/null
  t1=$(ms)
  curl --silent --show-error --fail --output /dev/null -F "binary=@$work/large.snap" \
    "$NORVIK_STORE_UPLOAD_URL"
  t2=$(ms)
  # The first round only warms the page cache and the connections up.
  if [ "$i" -gt 0 ]; then
    echo $((t1 - t0)) >>"$work/norvik.ms"
    echo $((t2 - t1)) >>"$work/curl.ms"
  fi
done
median_of() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
n=$(median_of "$work/norvik.ms")
c=$(median_of "$work/curl.ms")
awk -v n="$n" -v c="$c" -v b="$bytes" 'BEGIN {
  printf "median  norvik app upload (whole command): %d ms, %.0f MiB/s\n", n, b / n * 1000 / 1048576
  printf "median  curl -F binary=@FILE:              %d ms, %.0f MiB/s\n", c, b / c * 1000 / 1048576
  printf "norvik throughput / curl throughput: %.2f\n", c / n
}'
echo "  (runs, ms: norvik $(tr '\n' ' ' <"$work/norvik.ms")| curl $(tr '\n' ' ' <"$work/curl.ms"))"
figure "app upload of a $SIZE file beside curl -F (wall)" "$n" "$c" "about 1.0x" ms

echo "== peak memory of norvik app upload (max RSS)"
for f in small large; do
  kb=$(peak_kb "$NORVIK" app upload "$APP" --filename "$work/$f.snap" -s)
  eval "${f}_kb=$kb"
  printf '%-6s file (%12s bytes): peak %6s kB\n' "$f" "$(stat -c %s "$work/$f.snap")" "$kb"
done
figure "peak memory of a $SIZE upload beside a 1 MiB one (flat: 1.0x)" "$large_kb" "$small_kb" \
  "1.0x" KiB
