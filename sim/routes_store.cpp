// The store's upload endpoint: a multipart/form-data POST with the file in the
// field "binary", read as it arrives and never held whole, answered with the
// upload's identifier. Served on the store's own port (see simulator.cpp); it
// needs no credentials, as the store knows nothing of the service's.
#include <charconv>
#include <nlohmann/json.hpp>

#include "platform/ascii.h"
#include "platform/format.h"
#include "sim/multipart.h"
#include "sim/service.h"

namespace norvik::sim {
namespace {

using platform::Sprintf;

// The form field the store takes the file from.
constexpr std::string_view kFileField = "binary";

// The store's refusal: {"successful": false, "errors": [{"code", "message"}]}.
Answer Refuse(int status, std::string_view code, std::string_view message) {
  nlohmann::ordered_json error;
  error["code"] = code;
  error["message"] = message;
  nlohmann::ordered_json body;
  body["successful"] = false;
  body["errors"] = nlohmann::ordered_json::array({error});
  return Answer::JSON(status, body);
}

std::optional<std::uint64_t> ContentLength(const Request& request) {
  auto text = request.Header("Content-Length");
  if (!text) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return n;
}

bool Chunked(const Request& request) {
  auto coding = request.Header("Transfer-Encoding");
  return coding && !platform::EqualFoldAscii(*coding, "identity");
}

// Reads the body through the form reader and judges it. Fills the receipt
// with what it saw.
Answer Receive(const RouteContext& ctx, StoreReceipt& receipt) {
  const Request& request = ctx.request;
  receipt.contentType = request.Header("Content-Type").value_or("");
  receipt.contentLength = ContentLength(request);
  receipt.chunked = Chunked(request);
  // The length must be known before the body: an upload is taken whole or
  // not at all.
  if (receipt.chunked || !receipt.contentLength) {
    return Refuse(411, "length-required",
                  "the upload needs a Content-Length; chunked bodies are refused");
  }
  auto boundary = FormBoundary(receipt.contentType);
  if (!boundary) return Refuse(400, "invalid-form", boundary.error().Message());
  receipt.boundary = *boundary;

  // The reader stops reading at its first error but the body is still read
  // to its end, so that the client gets the answer rather than a cut
  // connection.
  MultipartReader reader(*boundary);
  Status fed;
  bool whole = (*ctx.body)([&](std::string_view piece) {
    receipt.bytesReceived += piece.size();
    if (fed) fed = reader.Feed(piece);
    return true;
  });
  if (!whole || receipt.bytesReceived != *receipt.contentLength) {
    return Refuse(400, "invalid-length",
                  Sprintf("the body ended after %d of its %d bytes", receipt.bytesReceived,
                          *receipt.contentLength));
  }
  auto parts = fed ? reader.Finish() : Result<std::vector<FormPart>>(Fail(fed.error()));
  if (!parts) return Refuse(400, "invalid-form", parts.error().Message());
  receipt.parts = *parts;
  const FormPart* file = nullptr;
  for (const auto& part : *parts) {
    if (part.name == kFileField && part.fileName) file = &part;
  }
  if (file == nullptr) {
    return Refuse(400, "missing-file", Sprintf("no file in the form field %q", kFileField));
  }
  return Answer::Empty(200);
}

Answer Upload(Service& service, const RouteContext& ctx) {
  // On the service's own address there is no store.
  if (ctx.body == nullptr) {
    return Answer::Error(404, "not_found",
                         Sprintf("no route for %s %s", ctx.request.method, ctx.request.path));
  }
  StoreReceipt receipt;
  Answer answer = Receive(ctx, receipt);
  receipt.status = answer.status;
  State& state = service.state();
  std::lock_guard lock(state.mu);
  AppsState& apps = state.apps;
  if (answer.status == 200) {
    std::string id = Sprintf("%016x", ++apps.lastId);
    const FormPart* file = nullptr;
    for (const auto& part : receipt.parts) {
      if (part.name == kFileField && part.fileName) file = &part;
    }
    apps.storeUploads[id] = StoreUpload{file->fileName.value_or(""), file->size, false};
    while (apps.storeUploads.size() > kMaxStoreUploads) {
      apps.storeUploads.erase(apps.storeUploads.begin());
    }
    nlohmann::ordered_json body;
    body["upload_id"] = id;
    body["successful"] = true;
    answer = Answer::JSON(200, body);
  } else {
    auto parsed = nlohmann::json::parse(answer.body, nullptr, false);
    if (parsed.is_object() && parsed.contains("errors")) {
      receipt.refusal = parsed["errors"][0].value("message", "");
    }
  }
  // The head of each part is all tests need of a large file.
  apps.storeReceipts.push_back(std::move(receipt));
  while (apps.storeReceipts.size() > kMaxStoreUploads) apps.storeReceipts.pop_front();
  return answer;
}

}  // namespace

void AddStoreRoutes(Router& router, Service& service) {
  router.Add("POST", std::string(kStoreUploadPath), Access::Public,
             [&service](const RouteContext& ctx) { return Upload(service, ctx); });
}

}  // namespace norvik::sim
