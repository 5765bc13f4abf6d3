// Rendering a gateway-list-sized table: 100,000 rows of six short cells.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/table.h"
#include "platform/writer.h"

namespace {

// The table is filled once, outside the timed loop, so each iteration times only RenderToString
// over the same 100,000 rows; the DiscardWriter handed to the constructor is the table's sink.
void BM_TableRender100kRows(benchmark::State& state) {
  norvik::platform::DiscardWriter sink;
  norvik::platform::Table table(sink);
  table.SetHeader({"Serial", "Name", "Site", "Status", "Channel", "Last_Seen"});
  for (int i = 0; i < 100000; ++i) {
    table.Append({"GW-" + std::to_string(100000 + i), "gateway " + std::to_string(i), "north",
                  i % 7 == 0 ? "Warn" : "OK", "stable", "2024-04-11T05:46:16Z"});
  }
  // Holds the size of the last render; since the rows never change between iterations, size times
  // iteration count gives the throughput reported below.
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = table.RenderToString();
    benchmark::DoNotOptimize(text.data());
    bytes = text.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_TableRender100kRows)->Unit(benchmark::kMillisecond);

}  // namespace
