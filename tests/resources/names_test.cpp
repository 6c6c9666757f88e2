// Every resource that the game's code names is made by the manifest. The
// test reads the code as it stands, so it keeps working as code is added:
// - a quoted path under "images/", "sfx/", "cross_v3/" or "languages/" is a
//   made file, a made folder (ending in "/") or the start of made file names
//   (code that adds a number and ".png" to it);
// - a quoted bare picture or font name ("bg.png", "Chalkboard-Bold.ttf") is
//   the last part of some made file;
// - a quoted sheet data name written with dots ("images.particles.boom") is
//   a made data file ("images/particles/boom.json");
// - the first argument of play_sound, play_event_sound and bgMusic is a made
//   sound (or a name its manifest line serves, "coin_earn" for
//   "coin_receive"), the stem of a set of them ("f_hello" for "f_hello_01"),
//   "button_sound", or a name that a table line pairs with a made sound
//   ({"coin_earn", "coin_receive"}).
#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "tests/resources/index.h"
#include "tests/resources/sound_names.h"

namespace {

namespace fs = std::filesystem;

struct Named {
  std::string text, where;
};

struct Code {
  std::vector<Named> literals, sounds;
  std::set<std::string> paired;  // names paired with a made sound file in some line
};

const std::vector<std::string> kCodeFolders = {"core", "languages", "shaders", "game", "rooms",
                                               "services", "lib_ads"};

std::vector<fs::path> sources(const fs::path& root) {
  std::vector<fs::path> out;
  for (auto& d : kCodeFolders) {
    if (!fs::is_directory(root / d)) continue;
    for (auto& f : fs::recursive_directory_iterator(root / d)) {
      auto ext = f.path().extension();
      if (f.is_regular_file() && (ext == ".cpp" || ext == ".h")) out.push_back(f.path());
    }
  }
  if (fs::exists(root / "main.cpp")) out.push_back(root / "main.cpp");
  return out;
}

std::set<std::string> made_files() {
  std::set<std::string> out;
  auto root = restest::res_dir();
  if (!fs::is_directory(root)) return out;
  for (auto& f : fs::recursive_directory_iterator(root))
    if (f.is_regular_file()) out.insert(fs::relative(f.path(), root).generic_string());
  return out;
}

bool is_sound_file(const std::set<std::string>& made, const std::string& name) {
  return made.count("sfx/" + name + ".ogg") > 0;
}

// The line without its comments; in_block carries a "/* ... */" across lines.
std::string code_part(const std::string& line, bool& in_block) {
  std::string out;
  bool in_string = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i], next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (in_block) {
      if (c == '*' && next == '/') in_block = false, ++i;
      continue;
    }
    if (in_string) {
      out += c;
      if (c == '\\' && next) out += next, ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '/' && next == '/') break;
    if (c == '/' && next == '*') {
      in_block = true, ++i;
      continue;
    }
    if (c == '"') in_string = true;
    out += c;
  }
  return out;
}

Code read_code(const fs::path& root, const std::set<std::string>& made) {
  static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  static const std::regex sound_call(R"re(\b(?:play_sound|play_event_sound|bgMusic)\s*\(\s*"([^"]+)")re");
  Code code;
  for (auto& file : sources(root)) {
    std::istringstream in(restest::read_file(file));
    std::string raw;
    bool in_block = false;
    for (int no = 1; std::getline(in, raw); ++no) {
      auto line = code_part(raw, in_block);
      auto where = fs::relative(file, root).generic_string() + ":" + std::to_string(no);
      std::vector<std::string> quoted;
      for (std::sregex_iterator it(line.begin(), line.end(), literal), end; it != end; ++it) {
        quoted.push_back((*it)[1]);
        code.literals.push_back({(*it)[1], where});
      }
      for (size_t i = 0; i + 1 < quoted.size(); ++i)
        if (is_sound_file(made, quoted[i + 1])) code.paired.insert(quoted[i]);
      for (std::sregex_iterator it(line.begin(), line.end(), sound_call), end; it != end; ++it)
        code.sounds.push_back({(*it)[1], where});
    }
  }
  return code;
}

bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool ends_with(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

bool any_starts_with(const std::set<std::string>& made, const std::string& prefix) {
  auto it = made.lower_bound(prefix);
  return it != made.end() && starts_with(*it, prefix);
}

bool is_resource_path(const std::string& s) {
  for (const char* root : {"images/", "sfx/", "cross_v3/", "languages/"})
    if (starts_with(s, root)) return true;
  return false;
}

bool is_bare_name(const std::string& s) {
  return s.find('/') == std::string::npos && !s.empty() && std::isalnum(static_cast<unsigned char>(s[0])) &&
         (ends_with(s, ".png") || ends_with(s, ".ttf"));
}

bool is_dotted_data_name(const std::string& s) {
  static const std::regex dotted(R"re((images|cross_v3)(\.[A-Za-z0-9_]+)+)re");
  return std::regex_match(s, dotted);
}

// What is wrong with one name, or "" when it is made.
std::string check_literal(const std::set<std::string>& made, const std::string& s) {
  if (is_dotted_data_name(s)) {
    auto file = s;
    std::replace(file.begin(), file.end(), '.', '/');
    return made.count(file + ".json") ? "" : "no such sheet data file";
  }
  if (is_resource_path(s)) {
    if (made.count(s) || any_starts_with(made, s)) return "";
    return "no such resource or folder";
  }
  if (is_bare_name(s)) {
    for (auto& f : made)
      if (f == s || ends_with(f, "/" + s)) return "";
    return "no made file has this name";
  }
  return "";
}

std::string check_sound(const std::set<std::string>& sounds, const Code& code, const std::string& name) {
  if (name == "button_sound" || restest::is_sound_or_set(sounds, name) || code.paired.count(name)) return "";
  return "no sound file, sound set or table line for this sound";
}

TEST(ResourceNames, EveryNameInTheCodeIsMade) {
  auto made = made_files();
  ASSERT_FALSE(made.empty()) << "no resources at " << restest::res_dir() << " (build target 'resources')";
  auto code = read_code(DUSTER_SOURCE_DIR_PATH, made);
  auto sounds = restest::sound_names(made);
  std::vector<std::string> faults;
  for (auto& n : code.literals)
    if (auto why = check_literal(made, n.text); !why.empty()) faults.push_back(n.where + ": \"" + n.text + "\": " + why);
  for (auto& n : code.sounds)
    if (auto why = check_sound(sounds, code, n.text); !why.empty())
      faults.push_back(n.where + ": sound \"" + n.text + "\": " + why);
  std::string all;
  for (auto& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " names without a resource:" << all;
}

// The rules themselves, on names the shell and the core use.
TEST(ResourceNames, RulesAcceptWhatIsMadeAndRefuseTheRest) {
  auto made = made_files();
  ASSERT_FALSE(made.empty());
  auto sounds = restest::sound_names(made);
  Code code;
  code.paired.insert("table_name");
  struct Case {
    std::string name;
    bool literal_ok;
  } literals[] = {
      {"images/menu/bg.png", true},
      {"images/ui/buttons_counter/", true},
      {"images/album/puzzle/puzzle_", true},       // code appends letter, page and ".png"
      {"images/doodles/web_4_a", true},            // a mask has no extension
      {"Chalkboard-Bold.ttf", true},
      {"sign_broken.png", true},
      {"images/menu/missing.png", false},
      {"images/nowhere/", false},
      {"no_such_picture.png", false},
      {"session.dat", true},                       // not a resource name: not checked
      {"images.particles.boom", true},             // sheet data by its dotted name
      {"images.parental_gate.age_gate", true},
      {"images.menu.logo", false},
  };
  for (auto& c : literals) EXPECT_EQ(check_literal(made, c.name).empty(), c.literal_ok) << c.name;
  struct SoundCase {
    std::string name;
    bool ok;
  } cases[] = {{"bg_music", true},      {"f_hello", true},    {"button_sound", true}, {"coin_earn", true},
               {"f_walk", true},        {"table_name", true}, {"sparkle", false},     {"kitchen_hammer_08", false},
               {"kitchen_hammer", true}};
  for (auto& c : cases) EXPECT_EQ(check_sound(sounds, code, c.name).empty(), c.ok) << c.name;
}

}  // namespace
