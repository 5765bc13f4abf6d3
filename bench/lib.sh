# Shared by the whole-process benchmarks (sourced, not run).

# compare HYPERFINE-ARGS...: one hyperfine run, then the median of each
# command, the figure we report (hyperfine's summary shows means).
compare() {
  json=$(mktemp)
  hyperfine --export-json "$json" "$@"
  jq -r '.results[] | "median  \(.command): \(.median * 10000 | round / 10) ms"' "$json"
  rm -f "$json"
}
