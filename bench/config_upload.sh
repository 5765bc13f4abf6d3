#!/bin/sh
# Peak memory of `norvik config create` and `norvik gateway configure`
# sending a configuration file of 1 MB and of 1 GB (SIZE, default 1G) to
# halvora-sim: the file is streamed from disk, so the two peaks should be
# about the same. Prints the peak resident set size (kB, from
# /usr/bin/time -f %M) and the command's last line of standard error. The
# simulator refuses a body that large after reading it, so the large upload
# ends with its API error; what counts is the memory spent sending it.
# Usage: bench/config_upload.sh [build-dir]
set -eu
BUILD=$(cd "${1:-build}" && pwd)
NORVIK="$BUILD/norvik"
SIM="$BUILD/halvora-sim"
SIZE=${SIZE:-1G}
work=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$SIM" --port 0 --demo >"$work/sim.env" 2>"$work/sim.log" &
pids="$pids $!"
for _ in $(seq 1 200); do
  grep -q '^NORVIK_API_SECRET=' "$work/sim.env" 2>/dev/null && break
  sleep 0.1
done
grep -q '^NORVIK_API_SECRET=' "$work/sim.env" || { cat "$work/sim.log" >&2; exit 1; }
value() { grep "^$1=" "$work/sim.env" | head -1 | cut -d= -f2-; }

export HOME="$work/home"
mkdir -p "$HOME"
export ENDPOINT="$(value ENDPOINT)"
export NORVIK_API_TOKEN="$(value NORVIK_API_TOKEN)"
export NORVIK_API_SECRET="$(value NORVIK_API_SECRET)"

# Sparse files: they read as zeros without taking disk space.
truncate -s 1M "$work/small.json"
truncate -s "$SIZE" "$work/large.json"

measure() { # label, command...
  label=$1
  shift
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>"$work/err" || true
  printf '%-34s peak %8s kB   %s\n' "$label" "$(cat "$work/peak" | tail -1)" \
    "$(tail -1 "$work/err" | cut -c1-60)"
}

echo "== peak memory sending a configuration file"
measure "config create, 1 MB" "$NORVIK" config create --serial AB123456C-12345 \
  --filename "$work/small.json"
measure "config create, $SIZE" "$NORVIK" config create --serial AB123456C-12345 \
  --filename "$work/large.json"
measure "gateway configure, 1 MB" "$NORVIK" gateway configure AB123456C-12345 \
  --filename "$work/small.json"
measure "gateway configure, $SIZE" "$NORVIK" gateway configure AB123456C-12345 \
  --filename "$work/large.json"
