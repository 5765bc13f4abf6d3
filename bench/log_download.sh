#!/bin/sh
# Peak memory of `norvik gateway logs` downloading a large archive from
# halvora-sim: the simulator generates the archive while it sends it, and the
# figure is the client's maximum resident set size (GNU time's %M), which
# stays flat when the download is streamed to its file. Measured for a small
# and a large archive, beside curl downloading the same large archive to a
# file (the same request, then the same download).
# Usage: bench/log_download.sh [build-dir]   (ARCHIVE_MB, default 200)
set -eu
. "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:-build}" && pwd)
NORVIK="$BUILD/norvik"
SIM="$BUILD/halvora-sim"
ARCHIVE_MB=${ARCHIVE_MB:-200}
SMALL_MB=${SMALL_MB:-2}
SERIAL=C100AB2112-00001
work=$(mktemp -d)
pids=""
trap stop_sims EXIT INT TERM

download() { # name, archive MB: norvik's peak KiB, the archive left in $work/NAME
  start_sim "$1" --log-polls 1 --log-archive-mb "$2"
  mkdir -p "$work/$1.dl"
  kb=$(cd "$work/$1.dl" && ENDPOINT=$(sim_value "$1" ENDPOINT) \
    NORVIK_API_TOKEN=$(sim_value "$1" NORVIK_API_TOKEN) \
    NORVIK_API_SECRET=$(sim_value "$1" NORVIK_API_SECRET) \
    peak_kb "$NORVIK" gateway logs "$SERIAL" -s)
  echo "$kb"
}

export HOME="$work/home"
mkdir -p "$HOME"
small=$(download small "$SMALL_MB")
large=$(download large "$ARCHIVE_MB")
bytes=$(stat -c %s "$work"/large.dl/*.gz)
echo "archive written: $bytes bytes (${ARCHIVE_MB} MB of log text)"
echo "norvik gateway logs: peak $small KiB for ${SMALL_MB} MB of log text, $large KiB for ${ARCHIVE_MB} MB"

# curl: the same request, then the download of the ready archive to a file.
endpoint=$(sim_value large ENDPOINT)
set -- -sS -H "X-Norvik-Api-Token: $(sim_value large NORVIK_API_TOKEN)" \
  -H "X-Norvik-Api-Secret: $(sim_value large NORVIK_API_SECRET)"
id=$(curl "$@" -X POST -H 'Content-Type: application/json' -d '{"logType":"last100"}' \
  "$endpoint/gateways/$SERIAL/logs" | jq -r .id)
curl "$@" -o /dev/null "$endpoint/gateways/$SERIAL/logs/$id" # the poll the simulator waits for
ref=$(peak_kb curl "$@" -o "$work/curl.gz" "$endpoint/gateways/$SERIAL/logs/$id")
echo "curl -o FILE, the same archive: peak $ref KiB"

figure "peak memory of a ${ARCHIVE_MB} MB log download beside curl's" "$large" "$ref" \
  "under 12 MB" KiB
figure "the same beside a ${SMALL_MB} MB download (flat: 1.0x)" "$large" "$small" "1.0x" KiB
