#!/bin/sh
# Peak memory of `norvik gateway logs` downloading a large archive from
# halvora-sim: the simulator generates the archive while it sends it, and the
# figure is the client's maximum resident set size (/usr/bin/time -v), which
# stays flat when the download is streamed to its file.
# Usage: bench/log_download.sh [build-dir]   (ARCHIVE_MB, default 200)
set -eu
BUILD=$(cd "${1:-build}" && pwd)
NORVIK="$BUILD/norvik"
SIM="$BUILD/halvora-sim"
ARCHIVE_MB=${ARCHIVE_MB:-200}
work=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$SIM" --port 0 --demo --log-polls 1 --log-archive-mb "$ARCHIVE_MB" \
  >"$work/sim.env" 2>"$work/sim.log" &
pids="$pids $!"
ready=0
for _ in $(seq 1 200); do
  if grep -q '^NORVIK_API_SECRET=' "$work/sim.env" 2>/dev/null; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ "$ready" != 1 ]; then
  cat "$work/sim.log" >&2
  exit 1
fi
value() { grep "^$1=" "$work/sim.env" | head -1 | cut -d= -f2-; }

export HOME="$work/home"
mkdir -p "$HOME/dl"
cd "$HOME/dl"
ENDPOINT=$(value ENDPOINT) NORVIK_API_TOKEN=$(value NORVIK_API_TOKEN) \
  NORVIK_API_SECRET=$(value NORVIK_API_SECRET) \
  /usr/bin/time -v -o "$work/time.txt" "$NORVIK" gateway logs C100AB2112-00001 -s >/dev/null

size=$(stat -c %s "$HOME"/dl/*.gz)
rss=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
wall=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
echo "archive written: $size bytes (${ARCHIVE_MB} MB of log text)"
echo "norvik gateway logs: peak memory (max RSS) ${rss} kB, wall time ${wall}"
