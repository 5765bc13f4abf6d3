/*
 * Tests ConfigStore, which finds a file named by SetConfigName in the directories given to
 * AddConfigPath, or reads the one given to SetConfigFile, and parses it by its extension. A lookup
 * takes, in order: a value set in code, then the environment variable named by the key in upper
 * case (only after AutomaticEnv), then the file, then the default. GetEnvSetting follows the same
 * order but never reads the file. Most tests build a store with a map-backed environment, so the
 * real process environment cannot change the results. The process-wide Config() store is tested
 * against real variables.
 */
#include "platform/config_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/format.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace norvik::platform {
namespace {

namespace fs = std::filesystem;

// The shared temporary folder, with paths as texts and a writer of files.
class TempDir : public testing::TempDir {
 public:
  // Each TempDir is a fresh folder whose name starts with "norvik-config".
  TempDir() : testing::TempDir("norvik-config") {}
  // Creates or truncates the file and returns its full path, in the same form that ConfigFileUsed
  // reports.
  std::string Write(const std::string& name, const std::string& text) const {
    std::string file = (*this / name).string();
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  // Gives the path as a string so it can be joined into expected file names and messages.
  std::string path() const { return testing::TempDir::path().string(); }
};

// The store of one test: reads only the directory given and a fixed
// environment.
ConfigStore StoreIn(const TempDir& dir, std::map<std::string, std::string> env = {}) {
  // Environment lookups go to the given map only. AutomaticEnv lets keys fall back to it, and the
  // only place searched for "halvora.*" is this directory.
  ConfigStore store;
  store.SetEnvLookup(EnvFromMap(std::move(env)));
  store.AutomaticEnv();
  store.SetConfigName("halvora");
  store.AddConfigPath(dir.path());
  return store;
}

// One way to write the shared settings, under the file extension that picks the parser.
struct FormatCase {
  const char* extension;
  const char* text;
  // Whether the file gives numbers and booleans as such, or as text.
  bool typed;
};

// The same settings in every format: outputJSON on, a token file name, a
// count, and a key inside a section.
const FormatCase kFormats[] = {
    {"json",
     R"({"outputJSON": true, "NORVIK_ACCESS_TOKEN_FILENAME": "/t/tok", "count": 3,
         "section": {"key": "inner"}})",
     true},
    {"toml",
     "outputJSON = true\nNORVIK_ACCESS_TOKEN_FILENAME = \"/t/tok\"\ncount = 3\n"
     "[section]\nkey = \"inner\"\n",
     true},
    {"yaml",
     "outputJSON: true\nNORVIK_ACCESS_TOKEN_FILENAME: /t/tok\ncount: 3\nsection:\n  key: inner\n",
     true},
    {"yml",
     "outputJSON: true\nNORVIK_ACCESS_TOKEN_FILENAME: \"/t/tok\"\ncount: 3\nsection: {key: "
     "inner}\n",
     true},
    {"properties",
     "# settings\noutputJSON=true\nNORVIK_ACCESS_TOKEN_FILENAME = /t/tok\ncount: 3\n"
     "section.key inner\n",
     false},
    {"props",
     "! settings\noutputJSON=true\nNORVIK_ACCESS_TOKEN_FILENAME=/t/\\\n  tok\ncount=3\n"
     "section.key=inner\n",
     false},
    {"prop", "outputJSON=true\nNORVIK_ACCESS_TOKEN_FILENAME=/t/tok\ncount=3\nsection.key=inner\n",
     false},
    {"hcl",
     "# settings\noutputJSON = true\nNORVIK_ACCESS_TOKEN_FILENAME = \"/t/tok\"\ncount = 3\n"
     "\"section.key\" = \"inner\"\n",
     true},
    {"tfvars",
     "outputJSON = true // on\nNORVIK_ACCESS_TOKEN_FILENAME = \"/t/tok\"\ncount = 3\n"
     "\"section.key\" = \"inner\"\n",
     true},
    {"dotenv",
     "# settings\nexport OUTPUTJSON=true\nNORVIK_ACCESS_TOKEN_FILENAME=\"/t/tok\"\nCOUNT=3\n"
     "SECTION.KEY='inner'\n",
     false},
    {"env",
     "OUTPUTJSON=true\nNORVIK_ACCESS_TOKEN_FILENAME=/t/tok # path\nCOUNT=3\nSECTION.KEY=inner\n",
     false},
    {"ini",
     "; settings\noutputJSON = true\nNORVIK_ACCESS_TOKEN_FILENAME = /t/tok\ncount = 3\n"
     "[section]\nkey = inner\n",
     false},
};

TEST(ConfigStoreTest, ReadsEveryFormat) {
  for (const auto& c : kFormats) {
    SCOPED_TRACE(c.extension);
    // A new folder for each case, so the only file the search can find is the one for this format.
    TempDir dir;
    std::string file = dir.Write(std::string("halvora.") + c.extension, c.text);
    ConfigStore store = StoreIn(dir);
    // ReadInConfig is called a second time only to show the error when the first call fails.
    ASSERT_TRUE(store.ReadInConfig()) << store.ReadInConfig().error().Message();
    EXPECT_EQ(store.ConfigFileUsed(), file);
    EXPECT_TRUE(store.GetBool("outputJSON"));
    EXPECT_EQ(store.GetString("NORVIK_ACCESS_TOKEN_FILENAME"), "/t/tok");
    // GetString gives "3" whether the value was stored as a number or as text.
    EXPECT_EQ(store.GetString("count"), "3");
    // A key in a section is read with a dotted name. Properties, HCL and dotenv write the dotted
    // key literally, and ini and TOML nest it under [section].
    EXPECT_EQ(store.GetString("section.key"), "inner");
    auto count = store.Get("count");
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->kind(), c.typed ? ConfigValue::Kind::Int : ConfigValue::Kind::String);
    // Keys ignore case, so "outputjson" also finds dotenv's OUTPUTJSON.
    auto json = store.Get("outputjson");
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->kind(), c.typed ? ConfigValue::Kind::Bool : ConfigValue::Kind::String);
  }
}

// A file in each format whose key `which` names its own extension.
std::string WhichFile(std::string_view ext) {
  // Formats that serve several extensions (YAML, properties, HCL, dotenv) write the extension
  // itself. The others have one extension and write it as a fixed text. The format is used
  // unchecked, so this is only called with known extensions.
  std::string e(ext);
  auto format = ConfigFormatForExtension(ext);
  switch (*format) {
    case ConfigFormat::Json:
      return R"({"which": "json"})";
    case ConfigFormat::Toml:
      return "which = \"toml\"\n";
    case ConfigFormat::Yaml:
      return "which: " + e + "\n";
    case ConfigFormat::Properties:
      return "which=" + e + "\n";
    case ConfigFormat::Hcl:
      return "which = \"" + e + "\"\n";
    case ConfigFormat::Dotenv:
      // Dotenv keys are written in upper case and are still read back as "which".
      return "WHICH=" + e + "\n";
    case ConfigFormat::Ini:
      return "which = ini\n";
  }
  return {};
}

TEST(ConfigStoreTest, SearchTriesExtensionsInOrder) {
  const std::vector<std::string> order = {"json", "toml", "yaml",   "yml",    "properties", "props",
                                          "prop", "hcl",  "tfvars", "dotenv", "env",        "ini"};
  std::vector<std::string> known(ConfigExtensions().begin(), ConfigExtensions().end());
  // The list of known extensions is exactly the search order below.
  EXPECT_EQ(known, order);

  TempDir dir;
  // Written in reverse, so that creation order cannot decide.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    dir.Write("halvora." + *it, WhichFile(*it));
  }
  // xml is not a known extension, so this file is never chosen.
  dir.Write("halvora.xml", "<which>xml</which>");
  // Each pass expects the first extension still present, then deletes that file. For example, once
  // halvora.json is gone, the next pass must find halvora.toml.
  for (const auto& ext : order) {
    SCOPED_TRACE(ext);
    ConfigStore store = StoreIn(dir);
    ASSERT_TRUE(store.ReadInConfig());
    EXPECT_EQ(store.ConfigFileUsed(), dir.path() + "/halvora." + ext);
    EXPECT_EQ(store.GetString("which"), ext);
    fs::remove(store.ConfigFileUsed());
  }
  // Only the unknown extension is left: nothing is found.
  ConfigStore store = StoreIn(dir);
  auto st = store.ReadInConfig();
  ASSERT_FALSE(st);
  // When nothing is found, the message lists the searched directories in brackets, and
  // ConfigFileUsed stays empty.
  EXPECT_EQ(st.error().Message(), "no config file named \"halvora\" in [" + dir.path() + "]");
  EXPECT_EQ(store.ConfigFileUsed(), "");
}

TEST(ConfigStoreTest, SearchTriesDirectoriesInOrder) {
  TempDir empty;
  TempDir first;
  TempDir second;
  second.Write("halvora.json", R"({"which": "second"})");
  // StoreIn adds the empty folder first, so the search order is empty, first, second.
  ConfigStore store = StoreIn(empty);
  store.AddConfigPath(first.path());
  store.AddConfigPath(second.path());
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_EQ(store.GetString("which"), "second");

  // A later extension in an earlier directory wins over the first extension
  // in a later one.
  first.Write("halvora.ini", "which = first\n");
  // Reading again on the same store picks up the new file. Directory order beats extension order:
  // ini is the last extension, yet the earlier directory wins.
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_EQ(store.GetString("which"), "first");

  // A directory named like a configuration file is passed over.
  fs::create_directory(empty.path() + "/halvora.json");
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_EQ(store.GetString("which"), "first");
}

TEST(ConfigStoreTest, ExplicitFileIsUsedAsGiven) {
  TempDir dir;
  dir.Write("halvora.json", R"({"which": "searched"})");
  std::string file = dir.Write("custom.YML", "which: explicit\n");
  ConfigStore store = StoreIn(dir);
  // An explicit file bypasses the search even though halvora.json is present.
  store.SetConfigFile(file);
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_EQ(store.ConfigFileUsed(), file);
  // The upper-case "YML" extension is still read as YAML.
  EXPECT_EQ(store.GetString("which"), "explicit");
}

TEST(ConfigStoreTest, ExplicitFileErrors) {
  TempDir dir;
  std::string missing = dir.path() + "/nothere.yaml";
  // The file holds 1048576 x's plus 9 characters of JSON around them, so it is 1048585 bytes, just
  // over the 1048576-byte limit.
  std::string bigFile = dir.Write("big.json", "{\"a\": \"" + std::string(1 << 20, 'x') + "\"}");
  // Covers a missing file, an unknown extension, no extension (reported as the empty type), a file
  // over the limit and a directory.
  struct Case {
    std::string path;
    std::string want;
  } cases[] = {
      {missing, "open " + missing + ": no such file or directory"},
      {dir.Write("settings.xml", "<a/>"), "unsupported config type \"xml\""},
      {dir.Write("settings", "a=1"), "unsupported config type \"\""},
      {bigFile, "read " + bigFile + ": the file is larger than 1048576 bytes"},
      {dir.path() + "/sub.json", "read " + dir.path() + "/sub.json: is a directory"},
  };
  // The directory is made only after the cases are built. Each case still needs it to exist before
  // its read.
  fs::create_directory(dir.path() + "/sub.json");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ConfigStore store = StoreIn(dir);
    store.SetConfigFile(c.path);
    auto st = store.ReadInConfig();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Message(), c.want);
    // ConfigFileUsed names the explicit file even when reading it failed.
    EXPECT_EQ(store.ConfigFileUsed(), c.path);
  }
}

TEST(ConfigStoreTest, FifoIsRefusedWithoutBlocking) {
  TempDir dir;
  std::string fifo = dir.path() + "/halvora.yaml";
  // A named pipe opened for reading waits until a writer appears, so the store must refuse it
  // before opening, or this test would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ConfigStore store = StoreIn(dir);
  store.SetConfigFile(fifo);
  auto st = store.ReadInConfig();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "read " + fifo + ": not a regular file");
}

TEST(ConfigStoreTest, UnparsableFileKeepsEarlierValues) {
  TempDir dir;
  std::string file = dir.Write("halvora.yaml", "outputVerbose: true\n");
  ConfigStore store = StoreIn(dir);
  ASSERT_TRUE(store.ReadInConfig());
  ASSERT_TRUE(store.GetBool("outputVerbose"));

  dir.Write("halvora.yaml", "outputVerbose: false\nlist: [1, 2\n");
  auto st = store.ReadInConfig();
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Message().starts_with("yaml: error at line 3, column 1:"))
      << st.error().Message();
  // The broken file is rejected as a whole: the false in its first line is not applied, and the
  // earlier true stays.
  EXPECT_TRUE(store.GetBool("outputVerbose"));
}

TEST(ConfigStoreTest, EnvironmentWinsOverFile) {
  TempDir dir;
  dir.Write("halvora.yaml", "outputVerbose: false\nNORVIK_ACCESS_TOKEN_FILENAME: /file/tok\n");
  ConfigStore store =
      StoreIn(dir, {{"OUTPUTVERBOSE", "true"}, {"NORVIK_ACCESS_TOKEN_FILENAME", "/env/tok"}});
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_TRUE(store.GetBool("outputVerbose"));
  EXPECT_EQ(store.GetString("NORVIK_ACCESS_TOKEN_FILENAME"), "/env/tok");

  // Without the environment lookup the file decides.
  ConfigStore plain;
  plain.SetEnvLookup(EnvFromMap({{"OUTPUTVERBOSE", "true"}}));
  plain.SetConfigFile(dir.path() + "/halvora.yaml");
  ASSERT_TRUE(plain.ReadInConfig());
  EXPECT_FALSE(plain.GetBool("outputVerbose"));
}

TEST(ConfigStoreTest, EmptyEnvironmentVariableCountsAsUnset) {
  TempDir dir;
  dir.Write("halvora.toml", "NORVIK_ACCESS_TOKEN_FILENAME = \"/file/tok\"\noutputJSON = true\n");
  ConfigStore store =
      StoreIn(dir, {{"NORVIK_ACCESS_TOKEN_FILENAME", ""}, {"OUTPUTJSON", ""}, {"ENDPOINT", ""}});
  store.SetDefault("ENDPOINT", "https://default/v1");
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_EQ(store.GetString("NORVIK_ACCESS_TOKEN_FILENAME"), "/file/tok");
  EXPECT_TRUE(store.GetBool("outputJSON"));
  EXPECT_EQ(store.GetString("ENDPOINT"), "https://default/v1");
  EXPECT_FALSE(store.IsSet("unknown"));
}

TEST(ConfigStoreTest, KeysIgnoreCase) {
  TempDir dir;
  dir.Write("halvora.json", R"({"OutputJSON": true, "Section": {"InnerKey": "x"}})");
  std::vector<std::string> asked;
  ConfigStore store = StoreIn(dir);
  // Records every environment name asked for and answers none, so all values come from the file.
  store.SetEnvLookup([&asked](const std::string& name) -> std::optional<std::string> {
    asked.push_back(name);
    return std::nullopt;
  });
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_TRUE(store.GetBool("outputjson"));
  EXPECT_TRUE(store.GetBool("OUTPUTJSON"));
  EXPECT_EQ(store.GetString("section.innerkey"), "x");
  EXPECT_EQ(store.GetString("SECTION.INNERKEY"), "x");
  // A section counts as set because a key lies below it, but a mere prefix of the section's name
  // does not.
  EXPECT_TRUE(store.IsSet("section"));
  EXPECT_FALSE(store.IsSet("sect"));

  // Defaults ignore case as well: the second call replaces the first under the same key.
  store.SetDefault("Token_File", "a");
  EXPECT_EQ(store.GetString("TOKEN_FILE"), "a");
  store.SetDefault("token_file", "b");
  EXPECT_EQ(store.GetString("Token_File"), "b");

  // The environment variable is always the key in upper case.
  asked.clear();
  // One lookup asks the environment exactly once, using the key in upper case.
  store.GetString("outputJson");
  EXPECT_EQ(asked, std::vector<std::string>{"OUTPUTJSON"});
}

TEST(ConfigStoreTest, GetBoolForms) {
  struct Case {
    ConfigValue value;
    bool want;
  } cases[] = {
      {"true", true},  {"1", true},      {"t", true},
      {"T", true},     {"TRUE", true},   {"True", true},
      {true, true},    {1, true},        {"false", false},
      {"0", false},    {"yes", false},   {"on", false},
      {"tRUE", false}, {" true", false}, {"", false},
      {false, false},  {0, false},       {ConfigValue(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.ToString());
    ConfigStore store;
    store.SetEnvLookup(EnvFromMap({}));
    // The value is held as a default, so the conversion in GetBool is tested alone.
    store.SetDefault("flag", c.value);
    EXPECT_EQ(store.GetBool("flag"), c.want);
  }

  // The same texts from the environment.
  for (const char* text : {"true", "1", "t", "T", "TRUE", "True"}) {
    ConfigStore store;
    // The same texts read through the environment, which only ever supplies text.
    store.SetEnvLookup(EnvFromMap({{"OUTPUTVERBOSE", text}}));
    store.AutomaticEnv();
    EXPECT_TRUE(store.GetBool("outputVerbose")) << text;
  }
}

TEST(ConfigStoreTest, FileBooleansAreBooleans) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"halvora.yaml", "on: true\noff: false\nquoted: \"true\"\nword: yes\n"},
      {"halvora.json", R"({"on": true, "off": false, "quoted": "true", "word": "yes"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.Write(c.name, c.text);
    ConfigStore store = StoreIn(dir);
    store.SetConfigFile(file);
    ASSERT_TRUE(store.ReadInConfig());
    EXPECT_TRUE(store.GetBool("on"));
    EXPECT_FALSE(store.GetBool("off"));
    EXPECT_TRUE(store.GetBool("quoted"));
    // A quoted "true" stays a string, yet GetBool still reads it as true through the text rule.
    EXPECT_EQ(store.Get("quoted")->kind(), ConfigValue::Kind::String);
    // YAML "yes" stays the text "yes" here, which is not among the accepted texts.
    EXPECT_FALSE(store.GetBool("word"));
  }
}

TEST(ConfigStoreTest, DefaultsAndOverrides) {
  TempDir dir;
  dir.Write("halvora.yaml", "fromFile: file\nshadowed: file\n");
  ConfigStore store = StoreIn(dir, {{"SHADOWED", "env"}});
  store.SetDefault("onlyDefault", "default");
  store.SetDefault("fromFile", "default");
  store.SetDefault("flag", false);
  EXPECT_EQ(store.GetString("onlyDefault"), "default");
  // Before any file is read, the default is all there is.
  EXPECT_EQ(store.GetString("fromFile"), "default");
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_EQ(store.GetString("onlyDefault"), "default");
  // The file's value wins over the default once the file is read.
  EXPECT_EQ(store.GetString("fromFile"), "file");
  // The environment beats the file.
  EXPECT_EQ(store.GetString("shadowed"), "env");
  // The boolean default false is read as the text "false".
  EXPECT_EQ(store.GetString("flag"), "false");
  EXPECT_TRUE(store.IsSet("onlyDefault"));
  EXPECT_FALSE(store.IsSet("absent"));
  // An absent key reads as the empty string and as false, not as an error.
  EXPECT_EQ(store.GetString("absent"), "");
  EXPECT_FALSE(store.GetBool("absent"));

  store.Set("shadowed", "set");
  // A value set in code beats the environment.
  EXPECT_EQ(store.GetString("shadowed"), "set");
}

TEST(ConfigStoreTest, ProcessStoreReadsTheRealEnvironment) {
  // Config() is the process-wide store. Here the variables are real, set by ScopedEnv and restored
  // when it leaves scope.
  Config().AutomaticEnv();
  {
    testing::ScopedEnv env("NORVIK_CONFIG_STORE_TEST", "from-env");
    EXPECT_EQ(Config().GetString("norvik_config_store_test"), "from-env");
    // Lower-case keys reach the upper-case variable.
    EXPECT_EQ(Config().GetEnvSetting("norvik_config_store_test"), "from-env");
  }
  testing::ScopedEnv empty("NORVIK_CONFIG_STORE_TEST", "");
  // Set but empty is treated as unset here too, both by IsSet and by GetEnvSetting.
  EXPECT_FALSE(Config().IsSet("norvik_config_store_test"));
  EXPECT_EQ(Config().GetEnvSetting("NORVIK_CONFIG_STORE_TEST"), "");
}

// The settings that only the environment gives: a value set in code, else the
// environment (whether or not the file's keys are looked up there), else the
// default; never the configuration file.
TEST(ConfigStoreTest, EnvSettingsSkipTheFile) {
  TempDir dir;
  dir.Write("halvora.yaml", "BROWSER: from-file\nNORVIK_AUTH_URL: https://file.example\n");
  ConfigStore store;
  store.SetEnvLookup(EnvFromMap({{"NORVIK_AUTH_URL", "https://env.example"}, {"BROWSER", ""}}));
  store.SetConfigFile(dir.path() + "/halvora.yaml");
  ASSERT_TRUE(store.ReadInConfig());
  // BROWSER is empty in the environment, so GetString falls through to the file.
  EXPECT_EQ(store.GetString("BROWSER"), "from-file");

  // GetEnvSetting skips the file, so an empty variable and no default give the empty string.
  EXPECT_EQ(store.GetEnvSetting("BROWSER"), "");
  EXPECT_EQ(store.GetEnvSetting("NORVIK_AUTH_URL"), "https://env.example");
  EXPECT_EQ(store.GetEnvSetting("norvik_auth_url"), "https://env.example");
  store.SetDefault("BROWSER", "default-browser");
  EXPECT_EQ(store.GetEnvSetting("BROWSER"), "default-browser");

  // A value set in code wins, an empty one too, until it is taken away.
  store.Set("NORVIK_AUTH_URL", "https://set.example");
  EXPECT_EQ(store.GetEnvSetting("NORVIK_AUTH_URL"), "https://set.example");
  // Override returns the value set in code, and its key ignores case.
  EXPECT_EQ(store.Override("norvik_auth_url"), ConfigValue("https://set.example"));
  store.Set("NORVIK_AUTH_URL", "");
  EXPECT_EQ(store.GetEnvSetting("NORVIK_AUTH_URL"), "");
  // Unset ignores case too. Once the override is removed, the environment's value shows again.
  store.Unset("Norvik_Auth_URL");
  EXPECT_FALSE(store.Override("NORVIK_AUTH_URL"));
  EXPECT_EQ(store.GetEnvSetting("NORVIK_AUTH_URL"), "https://env.example");
}

TEST(ConfigStoreTest, ScopedSettingPutsBackWhatWasThere) {
  {
    // ScopedSetting sets an override on Config() and puts back what was there before when it
    // leaves scope.
    testing::ScopedSetting outer("NORVIK_SCOPED_TEST", "outer");
    {
      // The lower-case key names the same setting, so this one shadows the outer one until it
      // leaves scope.
      testing::ScopedSetting inner("norvik_scoped_test", "inner");
      EXPECT_EQ(Config().GetEnvSetting("NORVIK_SCOPED_TEST"), "inner");
    }
    EXPECT_EQ(Config().GetEnvSetting("NORVIK_SCOPED_TEST"), "outer");
  }
  // Once both are gone, no override is left at all.
  EXPECT_FALSE(Config().Override("NORVIK_SCOPED_TEST"));
}

TEST(ConfigStoreTest, MillisecondsSettingReadsAWholeNumberInItsRange) {
  using std::chrono::milliseconds;
  const milliseconds max(60000);
  auto read = [&](std::map<std::string, std::string> env) {
    ConfigStore store;
    store.SetEnvLookup(EnvFromMap(std::move(env)));
    // The result is either an error or a setting that may be absent.
    return MillisecondsSetting(store, "NORVIK_PAUSE_MS", max);
  };
  auto unset = read({});
  ASSERT_TRUE(unset.has_value());
  // An unset variable is a success holding no value, not an error.
  EXPECT_FALSE(unset->has_value());
  EXPECT_EQ(read({{"NORVIK_PAUSE_MS", "0"}}).value(), milliseconds(0));
  // Both ends, 0 and 60000, are accepted.
  EXPECT_EQ(read({{"NORVIK_PAUSE_MS", "60000"}}).value(), max);
  // Rejects values above the maximum, negatives, fractions, units, a leading space, hex and a
  // number too large for any integer type. Each error quotes the raw text with %q.
  for (const char* bad : {"60001", "-1", "1.5", "10ms", " 5", "0x10", "99999999999999999999"}) {
    auto r = read({{"NORVIK_PAUSE_MS", bad}});
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error().Message(),
              Sprintf("NORVIK_PAUSE_MS=%q is not a number of milliseconds from 0 to 60000", bad));
  }
}

}  // namespace
}  // namespace norvik::platform
