// Decoding and encoding a gateway listing through the record tables: 10,000
// of the simulator's generated gateways, nested app statuses, interfaces,
// connections, metrics and pipeline health included.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "marshal/gateway.h"
#include "platform/record.h"
#include "sim/demo_fleet.h"
#include "sim/state.h"

namespace {

using namespace norvik::platform::record;
using norvik::marshal::GatewaysList;

const std::string& ListingJson() {
  static const std::string text = [] {
    norvik::sim::State state;
    norvik::sim::demo::GenerateFleet(state, 10000);
    GatewaysList list;
    for (const auto& entry : state.fleet.Gateways()) list.Gateways.push_back(entry.second);
    return *TryToJson(list);
  }();
  return text;
}

void BM_DecodeGatewayListing(benchmark::State& state) {
  std::string body = ListingJson();
  const PaddedJson input = Padded(body);
  for (auto _ : state) {
    auto list = FromJson<GatewaysList>(input);
    if (!list || list->Gateways.size() != 10000) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
  state.counters["json_MB"] = static_cast<double>(body.size()) / 1e6;
}
BENCHMARK(BM_DecodeGatewayListing)->Unit(benchmark::kMillisecond);

// The same text given as a view that cannot be read past its end.
void BM_DecodeGatewayListingUnpadded(benchmark::State& state) {
  const std::string& body = ListingJson();
  for (auto _ : state) {
    auto list = FromJson<GatewaysList>(std::string_view(body));
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_DecodeGatewayListingUnpadded)->Unit(benchmark::kMillisecond);

void BM_EncodeGatewayListing(benchmark::State& state) {
  auto list = *FromJson<GatewaysList>(ListingJson());
  std::size_t size = 0;
  for (auto _ : state) {
    auto text = TryToJson(list);
    if (!text) state.SkipWithError("encoding failed");
    size = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}
BENCHMARK(BM_EncodeGatewayListing)->Unit(benchmark::kMillisecond);

// The writer alone: appending to a buffer that already has room, without the
// page faults of a fresh 30 MB allocation.
void BM_EncodeGatewayListingReusedBuffer(benchmark::State& state) {
  auto list = *FromJson<GatewaysList>(ListingJson());
  std::string out;
  for (auto _ : state) {
    out.clear();
    if (!TryAppendJson(out, list)) state.SkipWithError("encoding failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_EncodeGatewayListingReusedBuffer)->Unit(benchmark::kMillisecond);

// For comparison: a DOM of nlohmann/json over the same text.
void BM_NlohmannParseGatewayListing(benchmark::State& state) {
  const std::string& body = ListingJson();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(body);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_NlohmannParseGatewayListing)->Unit(benchmark::kMillisecond);

}  // namespace
