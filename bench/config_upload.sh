#!/bin/sh
# Peak memory of `norvik config create` and `norvik gateway configure`
# sending a configuration file of 1 MB and of 1 GB (SIZE, default 1G): the
# file is streamed from disk, so the two peaks should be about the same.
#
# The receiving end is a small loopback HTTP sink (python3) that reads every
# byte of the body, discards it and answers 200, so that the whole file is
# really sent; halvora-sim keeps request bodies in memory and refuses very
# large ones, which would end the transfer early. The credentials are random
# per run; the sink does not check them.
#
# Prints, per command, the peak resident set size (kB, from /usr/bin/time -f
# %M), the bytes the sink received, and the command's last line of standard
# error. It never asserts anything about time or memory.
# Usage: bench/config_upload.sh [build-dir]
set -eu
BUILD=$(cd "${1:-build}" && pwd)
NORVIK="$BUILD/norvik"
SIZE=${SIZE:-1G}
work=$(mktemp -d)
sink_pid=""
cleanup() {
  if [ -n "$sink_pid" ]; then kill "$sink_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

cat >"$work/sink.py" <<'EOF'
import http.server, sys

class Sink(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def read_body(self):
        total = 0
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            while True:
                size = int(self.rfile.readline().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return total
                while size > 0:
                    got = len(self.rfile.read(min(size, 1 << 20)))
                    size -= got
                    total += got
                self.rfile.readline()
        left = int(self.headers.get("Content-Length", "0"))
        while left > 0:
            got = len(self.rfile.read(min(left, 1 << 20)))
            if got == 0:
                break
            left -= got
            total += got
        return total

    def answer(self):
        total = self.read_body()
        with open(sys.argv[2], "a") as f:
            f.write("%d\n" % total)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_PUT = answer
    do_POST = answer

    def log_message(self, *args):
        pass

server = http.server.HTTPServer(("127.0.0.1", 0), Sink)
with open(sys.argv[1], "w") as f:
    f.write("%d\n" % server.server_address[1])
server.serve_forever()
EOF

python3 "$work/sink.py" "$work/port" "$work/received" 2>"$work/sink.log" &
sink_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
[ -s "$work/port" ] || { cat "$work/sink.log" >&2; exit 1; }

export HOME="$work/home"
mkdir -p "$HOME"
export ENDPOINT="http://127.0.0.1:$(cat "$work/port")"
NORVIK_API_TOKEN=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
NORVIK_API_SECRET=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
export NORVIK_API_TOKEN NORVIK_API_SECRET

# Sparse files: they read as zeros without taking disk space.
truncate -s 1M "$work/small.json"
truncate -s "$SIZE" "$work/large.json"

measure() { # label, command...
  label=$1
  shift
  : >"$work/received"
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>"$work/err" || true
  printf '%-28s peak %8s kB  received %12s bytes  %s\n' "$label" "$(tail -1 "$work/peak")" \
    "$(tail -1 "$work/received")" "$(tail -1 "$work/err" | cut -c1-60)"
}

echo "== peak memory sending a configuration file"
measure "config create, 1M" "$NORVIK" config create --serial AB123456C-12345 \
  --filename "$work/small.json"
measure "config create, $SIZE" "$NORVIK" config create --serial AB123456C-12345 \
  --filename "$work/large.json"
measure "gateway configure, 1M" "$NORVIK" gateway configure AB123456C-12345 \
  --filename "$work/small.json"
measure "gateway configure, $SIZE" "$NORVIK" gateway configure AB123456C-12345 \
  --filename "$work/large.json"
