// Configuration documents: the interface every document type implements, a
// value that holds a document of any type, and the factory that makes an
// empty document of a given stored type.
//
// A document type plugs in by registering a constructor with the factory
// (see RegisterDocuments); everything that decodes documents inside
// envelopes (desired configurations, configuration states, reports) asks the
// factory for an empty document of the type it read and decodes into it.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/format.h"
#include "platform/json_writer.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/config_types.h"
#include "shared/errors/error.h"

namespace norvik::shared::configs {

// The body (`settings`) of one configuration type.
//
// A document has one JSON codec, its typed form (DecodeJson, EncodeJson),
// which each type declares in its record table. The generic-object forms are
// that same codec seen through a generic value, so a document reads alike
// from a file, a configuration state, a report or a generic object.
class Settings {
 public:
  virtual ~Settings() = default;

  // The stored type of the document.
  virtual Type ConfigType() const = 0;
  // Fills the document from a generic decoded JSON object: the object is
  // written as JSON text (a double that holds an integer is written as that
  // integer) and read in the typed form.
  norvik::Status FromJSONObject(const nlohmann::json& object);
  // A copy in which sensitive values are replaced by redaction markers; a
  // document without sensitive values answers a plain copy.
  virtual Result<std::unique_ptr<Settings>> Redacted() const = 0;
  // The typed form as a generic JSON object.
  Result<nlohmann::json> ToJSONObject() const;
  // The first rule the document breaks.
  virtual norvik::Status Validate() const = 0;
  // Field-by-field comparison with another value, each document type with its
  // own wrong-type and difference messages.
  virtual comparison::Equality IsEqualTo(const comparison::Value& other) const = 0;
  // The document as a comparison value of its own type, for IsEqual.
  virtual comparison::Value AsValue() const = 0;

  // The typed JSON form: decoding fills this document from its JSON text,
  // encoding writes it (JsonWriter::Fail on a value JSON cannot carry).
  virtual norvik::Status DecodeJson(std::string_view json) = 0;
  virtual void EncodeJson(platform::record::JsonWriter& w) const = 0;

  virtual std::unique_ptr<Settings> Clone() const = 0;
  // How the document prints in messages.
  virtual platform::FmtValue ToFmtValue() const = 0;
};

// The typed JSON form, copying and message form of a document type that is a
// record with a record table (kFields):
//
//   struct TimeSettings : RecordSettings<TimeSettings> { ... kFields ...;
//     Type ConfigType() const override { return kTime; } ... };
//
// A document that formats itself (redacting documents) overrides ToFmtValue.
template <class Derived>
class RecordSettings : public Settings {
 public:
  norvik::Status DecodeJson(std::string_view json) override {
    return platform::record::DecodeInto(json, static_cast<Derived&>(*this));
  }
  void EncodeJson(platform::record::JsonWriter& w) const override {
    platform::record::Codec<Derived>::Encode(w, static_cast<const Derived&>(*this));
  }
  std::unique_ptr<Settings> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  comparison::Value AsValue() const override {
    return comparison::Value(static_cast<const Derived&>(*this));
  }
  platform::FmtValue ToFmtValue() const override {
    const auto& self = static_cast<const Derived&>(*this);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return platform::FmtValue::Record(
          std::string(Derived::kFmtPackage) + "." + std::string(Derived::kFmtName),
          {std::string(std::get<I>(Derived::kFields).name)...},
          {platform::ToFmt(self.*(std::get<I>(Derived::kFields).member))...});
    }
    (std::make_index_sequence<platform::record::kFieldCount<Derived>>{});
  }
};

// A document of any type, or none. Copies copy the document.
class AnySettings {
 public:
  AnySettings() = default;
  explicit AnySettings(std::unique_ptr<Settings> doc) : doc_(std::move(doc)) {}
  template <class D>
  static AnySettings Of(D doc) {
    return AnySettings(std::make_unique<D>(std::move(doc)));
  }

  AnySettings(const AnySettings& other) : doc_(other.doc_ ? other.doc_->Clone() : nullptr) {}
  AnySettings& operator=(const AnySettings& other) {
    if (this != &other) doc_ = other.doc_ ? other.doc_->Clone() : nullptr;
    return *this;
  }
  AnySettings(AnySettings&&) noexcept = default;
  AnySettings& operator=(AnySettings&&) noexcept = default;

  bool has_value() const { return doc_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const Settings* get() const { return doc_.get(); }
  Settings* get() { return doc_.get(); }
  const Settings& operator*() const { return *doc_; }
  Settings& operator*() { return *doc_; }
  const Settings* operator->() const { return doc_.get(); }
  Settings* operator->() { return doc_.get(); }

  // The document as its concrete type, or null.
  template <class D>
  const D* As() const {
    return dynamic_cast<const D*>(doc_.get());
  }

  // The document as a comparison value; nothing at all when empty.
  comparison::Value AsValue() const { return doc_ ? doc_->AsValue() : comparison::Value(); }

  // Both empty, or documents of the same type whose JSON forms are equal.
  // (Field-by-field comparison with reasons is the documents' IsEqualTo.)
  bool operator==(const AnySettings& other) const;

  platform::FmtValue ToFmtValue() const;
  static std::string FmtTypeName() { return "configs.Settings"; }

 private:
  std::unique_ptr<Settings> doc_;
};

// Stored type to constructor of an empty document.
class SettingsFactory {
 public:
  using Maker = std::unique_ptr<Settings> (*)();

  // Adds, or replaces, the constructor of one stored type.
  void Register(Type type, Maker make);
  bool Has(const Type& type) const { return makers_.contains(type); }
  // A fresh empty document, or "no decoder available for config setting for
  // %+v" for a type without a constructor.
  Result<AnySettings> Make(const Type& type) const;
  // A fresh document filled from its typed JSON form, or the empty document
  // without one: how every envelope reads the document it carries.
  Result<AnySettings> Decode(const Type& type, std::optional<std::string_view> json) const;

 private:
  std::map<Type, Maker> makers_;
};

// Registers the constructor of every document type of the program. Each
// document type provides its own Register function, called from here; the
// list is explicit so that no document is lost when the linker leaves out an
// object file that nothing else refers to.
void RegisterDocuments(SettingsFactory& factory);

// The process-wide factory, built once on first use and read-only after.
const SettingsFactory& settingsFactory();

}  // namespace norvik::shared::configs

namespace norvik::platform::record {

// A document travels as its typed JSON form; an empty one as null. Decoding
// needs the document's type, so only the envelopes that carry the type decode
// documents (through their own codecs).
template <>
struct Codec<shared::configs::AnySettings> {
  static constexpr bool MayFail() { return true; }
  static void Encode(JsonWriter& w, const shared::configs::AnySettings& v) {
    if (v) {
      v->EncodeJson(w);
    } else {
      w.Null();
    }
  }
  static bool Decode(Cursor& c, shared::configs::AnySettings& v);
  static bool IsEmpty(const shared::configs::AnySettings& v) { return !v.has_value(); }
  static std::string TypeName() { return "configs.Settings"; }
};

}  // namespace norvik::platform::record
