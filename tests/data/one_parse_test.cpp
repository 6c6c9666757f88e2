// The game and the platform read JSON text only through pf::parse_json,
// which refuses nesting that would overflow the stack. This scans their
// sources for any other way into the library's reader: its parse and
// sax_parse, the binary formats, stream extraction into a value and the
// "_json" literal, through whatever alias of the JSON type a file uses.
// Tests may parse their own fixtures directly, so tests/ is not scanned.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/room_geometry.h"
#include "platform/anim/skeleton.h"
#include "platform/core/log.h"
#include "platform/display/sprite.h"
#include "tests/storage/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The text with comments and the contents of string and character literals
// blanked (quotes and line breaks kept), so that neither can match.
std::string code_only(const std::string& text) {
  std::string out = text;
  size_t i = 0;
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < out.size(); ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  while (i < text.size()) {
    if (text.compare(i, 2, "//") == 0) {
      const size_t end = text.find('\n', i);
      blank(i, end);
      i = end == std::string::npos ? text.size() : end;
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? text.size() : end + 2;
      blank(i, stop);
      i = stop;
    } else if (text[i] == 'R' && i + 1 < text.size() && text[i + 1] == '"') {
      const size_t open = text.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const size_t end = text.find(close, open);
      const size_t stop = end == std::string::npos ? text.size() : end + close.size() - 1;
      blank(i + 2, stop);
      i = stop + 1;
    } else if (text[i] == '\'' && i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]))) {
      ++i;  // a digit separator: 1'000
    } else if (text[i] == '"' || text[i] == '\'') {
      const char quote = text[i];
      size_t k = i + 1;
      while (k < text.size() && text[k] != quote && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
      blank(i + 1, k);
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

const char* const kTypeNames = R"(json|Json|basic_json|ordered_json)";

// Names that the files give the JSON type ("using J = pf::Json;").
std::set<std::string> aliases_of_json(const std::vector<std::string>& codes) {
  const std::regex alias(std::string(R"(\busing\s+(\w+)\s*=\s*[\w:]*\b(?:)") + kTypeNames + R"()\b[^;]*;)");
  std::set<std::string> names;
  for (const auto& code : codes) {
    std::istringstream lines(code);
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
      if (line.find("using") != std::string::npos && std::regex_search(line, m, alias)) names.insert(m[1]);
  }
  return names;
}

// Whether the ">>" at `at` closes two template argument lists
// ("std::vector<std::pair<int, int>> values;") rather than reading a stream:
// two more single "<" than ">" before it on its line ("<<" and "->" are
// operators).
bool closes_templates(const std::string& line, size_t at) {
  int open = 0;
  for (size_t k = 0; k < at; ++k) {
    const char prev = k ? line[k - 1] : ' ', next = line[k + 1];
    if (line[k] == '<' && prev != '<' && next != '<') ++open;
    if (line[k] == '>' && prev != '-' && prev != '>' && next != '>') --open;
  }
  return open >= 2;
}

// "line N: text" for every direct read of JSON text in one file's code.
std::vector<std::string> direct_reads(const std::string& code, const std::set<std::string>& aliases) {
  std::string types = kTypeNames;
  for (const auto& a : aliases) types += "|" + a;
  const std::regex call(R"(\b(?:)" + types +
                        R"()\s*::\s*(?:parse|sax_parse|from_cbor|from_msgpack|from_ubjson|from_bjdata|from_bson)\b)");
  const std::regex literal(R"("\s*_json\b)");
  const std::regex extraction(R"(^>>\s*(\w+))");
  // Variables declared with the JSON type, for "stream >> value"; found
  // only when a line reads a stream at all.
  std::optional<std::set<std::string>> values;
  auto json_value = [&](const std::string& name) {
    if (!values) {
      values.emplace();
      const std::regex declared(R"(\b(?:)" + types + R"()\s*&?\s+(\w+)\s*[;={(,)])");
      for (std::sregex_iterator it(code.begin(), code.end(), declared), end; it != end; ++it) values->insert((*it)[1]);
    }
    return values->count(name) > 0;
  };

  std::vector<std::string> found;
  std::istringstream lines(code);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    // Plain searches first: the expressions run only on lines that may match.
    bool hit = (line.find("::") != std::string::npos && std::regex_search(line, call)) ||
               (line.find("_json") != std::string::npos && std::regex_search(line, literal));
    for (size_t at = line.find(">>"); !hit && at != std::string::npos; at = line.find(">>", at + 2)) {
      std::smatch m;
      const std::string rest = line.substr(at);
      hit = !closes_templates(line, at) && std::regex_search(rest, m, extraction) && json_value(m[1]);
    }
    if (hit) found.push_back("line " + std::to_string(n) + ": " + line);
  }
  return found;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OneParse, TheScanFindsEveryWayIntoTheLibrarysReader) {
  struct Case {
    const char* code;
    bool direct;
  };
  const Case cases[] = {
      {"auto j = nlohmann::json::parse(text);", true},
      {"auto j = pf::Json::parse(text, nullptr, false);", true},
      {"using J = pf::Json;\nconst J v = J::parse(s);", true},
      {"Json::sax_parse(text, &handler);", true},
      {"auto v = Json::from_cbor(bytes);", true},
      {"nlohmann::json doc;\nout << a; in >> doc;", true},
      {"Json doc;\nstd::vector<std::pair<int, int>> doc;", false},
      {"auto v = \"{}\"_json;", true},
      {"auto d = SheetData::parse(j, log);", false},
      {"auto v = pf::parse_json(text);  // not Json::parse(text)", false},
      {"log(\"Json::parse refused it\");", false},
      {"/* Json::parse(x) */ int y = a >> 2;", false},
      {"auto r = R\"(Json::parse(x))\";", false},
      {"int n = 1'000; auto j = Json::parse(t);", true},
  };
  for (const auto& c : cases) {
    const std::string code = code_only(c.code);
    EXPECT_EQ(!direct_reads(code, aliases_of_json({code})).empty(), c.direct) << c.code;
  }
}

TEST(OneParse, TheGameAndThePlatformParseOnlyThroughParseJson) {
  const char* root = std::getenv("DUSTER_SOURCE_DIR");
  ASSERT_TRUE(root) << "DUSTER_SOURCE_DIR is not set";
  const fs::path source(root);
  const fs::path allowed = source / "platform/data/json.cpp";  // parse_json itself
  std::vector<fs::path> files{source / "main.cpp"};
  for (const char* folder : {"core", "game", "rooms", "services", "lib_ads", "platform", "app"})
    for (const auto& e : fs::recursive_directory_iterator(source / folder)) {
      const auto ext = e.path().extension();
      if (e.is_regular_file() && (ext == ".cpp" || ext == ".h") && e.path() != allowed) files.push_back(e.path());
    }
  ASSERT_GT(files.size(), 100u) << "the sources are not where " << root << " says";
  std::vector<std::string> codes;
  for (const auto& f : files) codes.push_back(code_only(read_file(f)));
  const auto aliases = aliases_of_json(codes);
  for (size_t i = 0; i < files.size(); ++i)
    for (const auto& hit : direct_reads(codes[i], aliases))
      ADD_FAILURE() << fs::relative(files[i], source).string() << " " << hit << "\n  read it with pf::parse_json";
}

// The readers of resource files take the one parse's fallback too, and their
// debug line says why the text was refused.
TEST(OneParse, ResourceReadersSayWhyTheyRefuseAText) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  pf::test::TempDir tmp;
  pf::Log log;
  log.set_capture(true);
  const auto sheet = tmp.path() / "sheet.json";
  std::ofstream(sheet) << deep;
  EXPECT_FALSE(duster::parse_room_geometry(deep, log, "geometry/x.json").has("a"));
  EXPECT_TRUE(log.contains("geometry/x.json is not a geometry file (nested deeper than 64 levels)"));
  EXPECT_FALSE(pf::SkeletonData::parse("{\"bones\": [", 1, log));
  EXPECT_TRUE(log.contains("bad skeleton data: not JSON: error at byte 12"));
  EXPECT_FALSE(pf::SheetData::load(sheet.string(), log));
  EXPECT_TRUE(log.contains("sheet data refused, nested deeper than 64 levels: " + sheet.string()));
}

}  // namespace
