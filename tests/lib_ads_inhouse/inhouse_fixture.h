#pragma once
// An app on a headless harness for the in-house ads: fixture templates and
// creatives from tests/lib_ads_inhouse/fixtures, and cached images copied
// from the generated resources into the documents folder's "xpcache/".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/app.h"
#include "core/utils.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/render/renderer.h"
#include "platform/runtime/runtime.h"
#include "shaders/shaders.h"
#include "tests/support/harness.h"

namespace duster::test {

namespace fs = std::filesystem;

inline const fs::path kSourceDir = DUSTER_INHOUSE_SOURCE_DIR;
inline const fs::path kBuildDir = DUSTER_INHOUSE_BUILD_DIR;

inline pf::Json fixture_json(const std::string& name) {
  std::ifstream in(kSourceDir / "tests/lib_ads_inhouse/fixtures" / name);
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = pf::parse_json(ss.str());
  EXPECT_TRUE(j.has_value()) << name;
  return j.value_or(pf::Json());
}

// Some picture of the resources, as the bytes of a PNG file.
inline std::string resource_png(pf::Runtime& rt, const std::string& path) {
  std::ifstream in(fs::path(rt.display().resource_dir()) / path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct InhouseApp {
  explicit InhouseApp(pf::test::HarnessOptions o = {}) : h(o) {
    h.rt().bus().set_recording(true);
    app = std::make_unique<App>(h.rt(), AppOptions{.targetPlatform = "play"});
    app->make_utils();
    app->session = pf::Json::object();
    // The three custom effects, as start-up registers them.
    for (auto def : {shaders::shader_flag(), shaders::shader_flag_h(), shaders::shader_water()})
      h.rt().renderer().effects().define(std::move(def), h.rt().log());
  }
  // Puts a resource picture into the cache under `file`.
  void cache_image(const std::string& file, const std::string& resource = "cross_v3/puddle_pals.png") {
    fs::create_directories(h.documents() / "xpcache");
    std::ofstream(h.documents() / "xpcache" / file, std::ios::binary) << resource_png(h.rt(), resource);
  }
  std::vector<pf::Json> events(const std::string& name) {
    std::vector<pf::Json> out;
    for (const auto& e : h.rt().bus().recorded())
      if (e.value("name", "") == name) out.push_back(e);
    return out;
  }

  pf::test::Harness h;
  std::unique_ptr<App> app;
};

}  // namespace duster::test
