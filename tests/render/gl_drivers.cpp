// The GL drivers that SDL opens for the accelerated renderer (and probes for
// the software one) keep one-time allocations that look leaked only once
// SDL unloads the drivers again. Loading them here for good keeps those
// allocations reachable, so the sanitizer build reports only our own leaks.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

class KeepGlDriversLoaded : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGL.so.1", "libGLX.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libd3d12.so"})
      dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  }
};

const auto* const kKeep = ::testing::AddGlobalTestEnvironment(new KeepGlDriversLoaded);

}  // namespace
