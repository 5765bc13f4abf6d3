# Shared by the whole-process benchmarks (sourced, not run). A script sets
# `work` to its scratch folder before calling these.

# compare HYPERFINE-ARGS...: one hyperfine run, then the median of each
# command, the figure we report (hyperfine's summary shows means). The
# medians, in seconds, stay readable by name through `median NAME`.
compare() {
  json=$(mktemp)
  hyperfine --export-json "$json" "$@"
  jq -r '.results[] | "median  \(.command): \(.median * 10000 | round / 10) ms"' "$json"
  jq -r '.results[] | "\(.command)\t\(.median)"' "$json" >>"$work/medians.tsv"
  rm -f "$json"
}

# median NAME: the last median `compare` measured for the command named NAME.
median() {
  awk -F'\t' -v n="$1" '$1 == n { m = $2 } END { print m }' "$work/medians.tsv"
}

# figure LABEL VALUE REFERENCE AIM [UNIT]: one figure of the table as
# a ratio to its reference measured in the same run, beside the aim. Printed
# here, and kept for the summary of `bench/run-all` when it collects them.
figure() {
  line=$(awk -v l="$1" -v v="$2" -v r="$3" -v a="$4" -v u="${5:-}" 'BEGIN {
    printf "%-58s %7.2fx  (aim %s; %g%s vs %g%s)", l, v / r, a, v, u, r, u }')
  echo "figure: $line"
  if [ -n "${NORVIK_BENCH_FIGURES:-}" ]; then echo "$line" >>"$NORVIK_BENCH_FIGURES"; fi
}

# peak_kb COMMAND...: the command's peak resident memory in KiB (GNU time's
# %M), its output discarded.
peak_kb() {
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null
  tail -1 "$work/peak"
}

# start_sim NAME SIMULATOR-ARGS...: runs halvora-sim ($SIM) in the
# background on a free loopback port and waits until it has written its
# settings to "$work/NAME.env"; `sim_value NAME KEY` reads one of them.
start_sim() {
  name=$1
  shift
  "$SIM" --port 0 --demo "$@" >"$work/$name.env" 2>"$work/$name.log" &
  pids="${pids:-} $!"
  for _ in $(seq 1 600); do
    grep -q '^NORVIK_API_SECRET=' "$work/$name.env" 2>/dev/null && return 0
    sleep 0.1
  done
  cat "$work/$name.log" >&2
  exit 1
}
sim_value() { grep "^$2=" "$work/$1.env" | head -1 | cut -d= -f2-; }

# stop_sims: the cleanup every script traps.
stop_sims() {
  for p in ${pids:-}; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
