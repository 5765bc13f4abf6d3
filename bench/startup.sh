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
trap stop_sims EXIT INT TERM

c++ -O2 -o "$work/empty" "$(dirname "$0")/empty.cpp"

export HOME="$work/home"
mkdir -p "$HOME"
export TZ=UTC

echo "== 1. a command that sends no request"
compare -N -w 5 -r "$RUNS" \
  -n empty-c++ "$work/empty" \
  -n 'curl --version' 'curl --version' \
  -n 'norvik version' "$NORVIK version -s"
figure "norvik version beside curl --version (wall)" "$(median 'norvik version')" \
  "$(median 'curl --version')" "at most 1.0x" s

start_sim http
endpoint=$(sim_value http ENDPOINT)
token=$(sim_value http NORVIK_API_TOKEN)
secret=$(sim_value http NORVIK_API_SECRET)
headers="-H 'X-Norvik-Client: Norvik Halvora Customer CLI 1.0 c0263f8b' -H 'X-Norvik-Api-Token: $token' -H 'X-Norvik-Api-Secret: $secret' -H 'User-Agent: norvik CLI c0263f8b'"

echo "== 2. auth whoami over HTTP"
ENDPOINT=$endpoint NORVIK_API_TOKEN=$token NORVIK_API_SECRET=$secret
export ENDPOINT NORVIK_API_TOKEN NORVIK_API_SECRET
compare -N -w 5 -r "$RUNS" \
  -n curl "curl -sS -o /dev/null $headers $endpoint/whoami" \
  -n 'norvik auth whoami' "$NORVIK auth whoami"
figure "auth whoami over HTTP beside curl (wall)" "$(median 'norvik auth whoami')" \
  "$(median curl)" "at most 1.0x" s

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
  figure "norvik version beside curl --version (instructions)" "$v" "$c" "at most 1.0x"
  v=$(instructions "$NORVIK" auth whoami)
  c=$(eval "instructions curl -sS -o /dev/null $headers $endpoint/whoami")
  figure "auth whoami over HTTP beside curl (instructions)" "$v" "$c" "at most 1.0x"
fi

start_sim https --tls --ca-out "$work/ca.pem"
endpoint=$(sim_value https ENDPOINT)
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
figure "auth whoami over HTTPS beside curl (wall)" "$(median 'norvik auth whoami')" \
  "$(median curl)" "at most 0.5x" s
