#pragma once
// A headless runtime over a fresh documents folder, and the app on it, for
// the core's tests. boot() may be called again to start the app anew over
// the same documents folder (a second launch).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/app.h"
#include "core/utils.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"

namespace duster {

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "core_test_XXXXXX").string();
    docs_ = ::mkdtemp(pattern.data()) ? pattern : "";
  }
  ~CoreTest() override {
    app.reset();
    rt.reset();
    std::error_code ec;
    if (!docs_.empty()) std::filesystem::remove_all(docs_, ec);
  }

  // A fresh runtime and app with utils, as launch leaves them.
  App& boot(AppOptions options = {}, std::string device_profile = "android-phone") {
    app.reset();
    rt.reset();
    pf::RuntimeOptions o;
    o.headless = true;
    o.documents_dir = docs_;
    if (const char* src = std::getenv("DUSTER_SOURCE_DIR")) o.resource_dir = src;
    o.device_profile = std::move(device_profile);
    o.capture_log = true;
    rt = std::make_unique<pf::Runtime>(o);
    app = std::make_unique<App>(*rt, options);
    app->make_utils();
    return *app;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt->step(pf::Clock::kFrameMs);
  }
  std::string read(const std::string& name) { return rt->storage().read(name).value_or("<missing>"); }
  void write(const std::string& name, const std::string& data) { ASSERT_TRUE(rt->storage().write(name, data, true)); }

  std::string docs_;
  std::unique_ptr<pf::Runtime> rt;
  std::unique_ptr<App> app;
};

}  // namespace duster
