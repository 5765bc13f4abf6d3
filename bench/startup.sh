#!/bin/sh
# Whole-process start-up and request latency of norvik beside curl, in one
# hyperfine run per comparison:
#   1. `norvik version` beside an empty C++ program and `curl --version`;
#   2. `norvik auth whoami` against halvora-sim over HTTP beside curl sending
#      the same request with the same headers;
#   3. the same over HTTPS, the simulator's test CA trusted through a hashed
#      certificate folder in front of the system's (SSL_CERT_DIR) for norvik,
#      and appended to the system bundle for curl.
# Usage: bench/startup.sh [build-dir]
set -eu
. "$(dirname "$0")/lib.sh"
BUILD=$(cd "${1:-build}" && pwd)
NORVIK="$BUILD/norvik"
SIM="$BUILD/halvora-sim"
RUNS=${RUNS:-40}
work=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

c++ -O2 -o "$work/empty" "$(dirname "$0")/empty.cpp"

start_sim() { # name, extra args...
  name=$1
  shift
  "$SIM" --port 0 --demo "$@" >"$work/$name.env" 2>"$work/$name.log" &
  pids="$pids $!"
  for _ in $(seq 1 200); do
    grep -q '^NORVIK_API_SECRET=' "$work/$name.env" 2>/dev/null && return 0
    sleep 0.1
  done
  cat "$work/$name.log" >&2
  exit 1
}
value() { grep "^$2=" "$work/$1.env" | head -1 | cut -d= -f2-; }

export HOME="$work/home"
mkdir -p "$HOME"
export TZ=UTC

echo "== 1. a command that sends no request"
compare -N -w 5 -r "$RUNS" \
  -n empty-c++ "$work/empty" \
  -n 'curl --version' 'curl --version' \
  -n 'norvik version' "$NORVIK version -s"

start_sim http
endpoint=$(value http ENDPOINT)
token=$(value http NORVIK_API_TOKEN)
secret=$(value http NORVIK_API_SECRET)
headers="-H 'X-Norvik-Client: Norvik Halvora Customer CLI 1.0 c0263f8b' -H 'X-Norvik-Api-Token: $token' -H 'X-Norvik-Api-Secret: $secret' -H 'User-Agent: norvik CLI c0263f8b'"

echo "== 2. auth whoami over HTTP"
ENDPOINT=$endpoint NORVIK_API_TOKEN=$token NORVIK_API_SECRET=$secret
export ENDPOINT NORVIK_API_TOKEN NORVIK_API_SECRET
compare -N -w 5 -r "$RUNS" \
  -n curl "curl -sS -o /dev/null $headers $endpoint/whoami" \
  -n 'norvik auth whoami' "$NORVIK auth whoami"

# Instructions executed, loader included: the same count in every run, whatever
# else the machine is doing, so the ratio can be checked on a busy machine.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}
if command -v valgrind >/dev/null; then
  echo "== 2b. instructions executed (valgrind), as a ratio to the reference"
  v=$(instructions "$NORVIK" version -s)
  c=$(instructions curl --version)
  echo "norvik version: $v, curl --version: $c, ratio $(echo "scale=2; $v / $c" | bc)"
  v=$(instructions "$NORVIK" auth whoami)
  c=$(eval "instructions curl -sS -o /dev/null $headers $endpoint/whoami")
  echo "norvik auth whoami (HTTP): $v, curl: $c, ratio $(echo "scale=2; $v / $c" | bc)"
fi

start_sim https --tls --ca-out "$work/ca.pem"
endpoint=$(value https ENDPOINT)
mkdir -p "$work/certs"
cp "$work/ca.pem" "$work/certs/$(openssl x509 -noout -subject_hash -in "$work/ca.pem").0"
cat /etc/ssl/certs/ca-certificates.crt "$work/ca.pem" >"$work/bundle.pem"

echo "== 3. auth whoami over HTTPS (system trust store in use)"
unset SSL_CERT_FILE CURL_CA_BUNDLE
ENDPOINT="$endpoint" NORVIK_API_TOKEN="$token" NORVIK_API_SECRET="$secret" \
  SSL_CERT_DIR="$work/certs:/etc/ssl/certs"
export ENDPOINT NORVIK_API_TOKEN NORVIK_API_SECRET SSL_CERT_DIR
compare -N -w 5 -r "$RUNS" \
  -n curl "curl -sS -o /dev/null --cacert $work/bundle.pem $headers $endpoint/whoami" \
  -n 'norvik auth whoami' "$NORVIK auth whoami"
