// The resource generator run on a small manifest of a test's own, into a
// folder of its own that the test removes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace restest {

struct Outcome {
  int status;
  std::string output;
};

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("resgen-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "manifest");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The manifest "test.txt" and the room geometry beside it.
  void manifest(const std::string& text) { std::ofstream(dir_ / "manifest" / "test.txt") << text; }
  void geometry(const std::string& json) { std::ofstream(dir_ / "manifest" / "test.geometry.json") << json; }
  std::filesystem::path out() const { return dir_ / "out"; }

  Outcome run() {
    std::string cmd = std::string(DUSTER_PYTHON) + " " + DUSTER_GENERATOR + " --jobs 2 --manifests " +
                      (dir_ / "manifest").string() + " --out " + out().string() + " 2>&1";
    Outcome r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  }

  std::filesystem::path dir_;
};

}  // namespace restest
