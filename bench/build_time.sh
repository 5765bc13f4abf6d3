#!/bin/sh
# Wall time of a cold `make test` (both builds and both test runs) of the
# committed tree, in a fresh clone with the compiler cache off, beside the
# aim of 15 minutes on this machine's cores.
# Usage: bench/build_time.sh [build-dir]   (the argument is ignored: the
# clone builds its own)
set -eu
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
pids=""
trap stop_sims EXIT INT TERM
git clone -q "$(git -C "$(dirname "$0")" rev-parse --show-toplevel)" "$work/tree"
start=$(date +%s)
CCACHE_DISABLE=1 make -C "$work/tree" test >"$work/make.log" 2>&1 || {
  tail -40 "$work/make.log" >&2
  exit 1
}
seconds=$(($(date +%s) - start))
echo "cold make test on $(nproc) cores: $seconds s"
figure "cold make test (no compiler cache), $(nproc) cores, beside 15 min" "$seconds" 900 \
  "at most 1.0x" s
