#include "model/gateway_log_request.h"

#include <array>

namespace norvik::model {
namespace {

// The number of `text` in a table of names listed from 1 on; 0 when absent.
template <std::size_t N>
int NumberOf(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) return static_cast<int>(i) + 1;
  }
  return 0;
}

constexpr std::array<std::string_view, 3> kTypeNames = {"last100", "lastHour", "all"};
constexpr std::array<std::string_view, 3> kStatusNames = {"requested", "ready", "error"};

}  // namespace

int GatewayLogRequestType::Int() const { return NumberOf(kTypeNames, text_); }

int GatewayLogRequestStatus::Int() const { return NumberOf(kStatusNames, text_); }

}  // namespace norvik::model
