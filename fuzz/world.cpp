/*
 * Lets a fuzz input play a start of the game on files it wrote itself. The folder, the refusing
 * port and the small picture are made once per process, in function-local statics, while a World
 * is built anew. Its constructor makes the runtime on the folder, the app on that runtime, then
 * the refusing hosts, and loads the session last, so the input's files must be in place before a
 * World is constructed. run() then moves the virtual clock, and a second World on the same folder
 * plays the next start.
 */
#include "fuzz/world.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/session.h"
#include "core/utils.h"
#include "tests/display/test_images.h"

namespace duster::fuzz {

namespace fs = std::filesystem;

namespace {

struct Folder {
  Folder() {
    // In memory where there is such a folder: every state file is written
    // through a sync, which on a disk would cost most of an input's time.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "duster-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards, and processes
    // running side by side get separate folders.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make the fuzz documents folder");
    path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// "127.0.0.1:port" of a loopback port that is bound but never listens:
// every connection to it is refused at once.
const std::string& refusing_host() {
  static const std::string host = [] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays zero, which lets the kernel pick a free port; getsockname below reads back
    // its choice.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("cannot bind a loopback port");
    return "127.0.0.1:" + std::to_string(ntohs(a.sin_port));  // fd stays open for the process
  }();
  return host;
}

}  // namespace

const fs::path& documents_folder() {
  static const Folder folder;
  return folder.path;
}

void empty_documents() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(documents_folder(), ec)) fs::remove_all(entry.path(), ec);
}

void put_document(const std::string& name, std::string_view bytes) {
  const fs::path p = documents_folder() / name;
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a reader opens the file.
  std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::optional<std::string> document(const std::string& name) {
  std::ifstream in(documents_folder() / name, std::ios::binary);
  // An empty file gives an empty string, not nullopt: the kept-aside check needs to tell an empty
  // copy from an absent one.
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string& small_png() {
  static const std::string bytes = pf::testing::png_bytes(8, 8);
  return bytes;
}

pf::HttpResponse answer(std::string_view body, int status) {
  pf::HttpResponse r;
  r.status = status;
  r.headers["content-type"] = "application/json";
  r.body = std::string(body);
  return r;
}

World::World(const std::string& store, bool session) {
  pf::RuntimeOptions o;
  o.headless = true;
  o.documents_dir = documents_folder().string();
  rt_ = std::make_unique<pf::Runtime>(o);
  rt_->set_error_handler([](const std::string& message, const std::string& trace) -> bool {
    std::fprintf(stderr, "error reached the runtime's handler: %s\n%s\n", message.c_str(), trace.c_str());
    std::abort();
  });
  app_ = std::make_unique<App>(*rt_, AppOptions{.targetPlatform = store, .keep_all_analytics = false});
  app_->make_utils();
  rt_->log().set_enabled(std::getenv("DUSTER_FUZZ_DEBUG") != nullptr);
  auto& s = app_->tovira_settings;
  s["network_mode"] = "http://";
  for (const char* key : {"remote_config_host", "lib_ads_settings_host", "gdpr_notice_host", "more_games_host",
                          "tovira_xp_host"})
    s[key] = refusing_host();
  s["crosspromo_host"] = "http://" + refusing_host();
  if (session) load_session(*app_);
}

World::~World() {
  // The app was built on a reference to the runtime, so it has to go first.
  app_.reset();
  rt_.reset();
}

void World::run(double ms, double step_ms) {
  // Steps are never shortened: run(1000, 300) makes four of them and passes 1200 ms.
  for (double t = 0; t < ms; t += step_ms) rt_->step(step_ms);
}

}  // namespace duster::fuzz
