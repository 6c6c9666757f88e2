#pragma once
// What every fuzz target stands on: one start of the game, made afresh for
// each input on the process's own documents folder (emptied first), so that
// an input sees exactly the files it wrote.
//
// - The runtime is headless with the null renderer, on the virtual clock,
//   without captured debug lines; they are printed when DUSTER_FUZZ_DEBUG
//   is set (replaying one input).
// - Every host of the settings points at a loopback port that refuses, so
//   a request a module sends fails on a later frame as a network error and
//   nothing leaves the machine.
// - An error that reaches the runtime's handler (an exception that escaped
//   a listener, a timer or a completion) ends the process with its message:
//   to the game that is a screen that never comes, so it is a finding.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/app.h"
#include "platform/net/http.h"
#include "platform/runtime/runtime.h"

namespace duster::fuzz {

// The documents folder of this process, made at first use (in memory where
// the machine has /dev/shm, else in the temporary folder) and removed at
// exit.
const std::filesystem::path& documents_folder();
// Removes everything in it.
void empty_documents();
// A file of the documents folder, written or read directly.
void put_document(const std::string& name, std::string_view bytes);
std::optional<std::string> document(const std::string& name);

// The bytes of a small picture that decodes, for images a target lets
// "arrive" in a cache.
const std::string& small_png();
// An answer of the server as the HTTP layer hands it: status 200, JSON.
pf::HttpResponse answer(std::string_view body, int status = 200);

class World {
 public:
  // A runtime and an app of `store` on the documents folder as it is now,
  // with the utilities and, unless `session` is false, the session loaded.
  explicit World(const std::string& store = "play", bool session = true);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  pf::Runtime& rt() { return *rt_; }
  App& app() { return *app_; }
  // Frames of `step_ms` until `ms` of virtual time have passed.
  void run(double ms, double step_ms = 100);

 private:
  std::unique_ptr<pf::Runtime> rt_;
  std::unique_ptr<App> app_;
};

}  // namespace duster::fuzz
