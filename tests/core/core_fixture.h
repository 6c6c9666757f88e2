#pragma once
// The harness's headless runtime and the app on it, for the core's tests.
// boot() may be called again: a new app over the same documents folder, as
// at the next launch.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/app.h"
#include "core/utils.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"
#include "tests/support/harness.h"

namespace duster {

class CoreTest : public ::testing::Test {
 protected:
  ~CoreTest() override { app.reset(); }

  // A fresh app with utils, as launch leaves them.
  App& boot(AppOptions options = {}) {
    app.reset();
    app = std::make_unique<App>(*rt, options);
    app->make_utils();
    return *app;
  }
  void frames(int n) { h.frames(n); }
  std::string read(const std::string& name) { return rt->storage().read(name).value_or("<missing>"); }
  void write(const std::string& name, const std::string& data) { ASSERT_TRUE(rt->storage().write(name, data, true)); }

  pf::test::Harness h;
  pf::Runtime* rt = &h.rt();
  std::unique_ptr<App> app;
};

}  // namespace duster
