#include "platform/storage/storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

constexpr std::string_view kTag = "STORAGE";
constexpr const char* kGameFolder = "dusterlings";

fs::path default_documents() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / kGameFolder;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / kGameFolder;
}

std::string errno_text() { return std::strerror(errno); }

// Writes all of `bytes` to `fd`, riding out short writes and signals.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Makes the rename itself durable.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool is_safe_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// ---- PendingFile ----------------------------------------------------------

PendingFile::PendingFile(int fd, fs::path temp, fs::path target, Log* log)
    : fd_(fd), temp_(std::move(temp)), target_(std::move(target)), log_(log) {}

PendingFile::PendingFile(PendingFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      failed_(o.failed_),
      temp_(std::move(o.temp_)),
      target_(std::move(o.target_)),
      log_(o.log_) {}

PendingFile& PendingFile::operator=(PendingFile&& o) noexcept {
  if (this != &o) {
    discard();
    fd_ = std::exchange(o.fd_, -1);
    failed_ = o.failed_;
    temp_ = std::move(o.temp_);
    target_ = std::move(o.target_);
    log_ = o.log_;
  }
  return *this;
}

PendingFile::~PendingFile() { discard(); }

bool PendingFile::write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  if (!write_all(fd_, bytes)) {
    failed_ = true;
    log_->debug(kTag, "write failed: " + target_.string() + ": " + errno_text());
  }
  return !failed_;
}

bool PendingFile::commit() {
  if (fd_ < 0) return false;
  bool ok = !failed_;
  if (ok && ::fsync(fd_) != 0) {
    ok = false;
    log_->debug(kTag, "flush failed: " + target_.string() + ": " + errno_text());
  }
  if (::close(std::exchange(fd_, -1)) != 0 && ok) {
    ok = false;
    log_->debug(kTag, "close failed: " + target_.string() + ": " + errno_text());
  }
  if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
    ok = false;
    log_->debug(kTag, "rename failed: " + target_.string() + ": " + errno_text());
  }
  if (!ok) {
    ::unlink(temp_.c_str());
    return false;
  }
  sync_folder(target_.parent_path());
  return true;
}

void PendingFile::discard() {
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
  ::unlink(temp_.c_str());
}

// ---- Storage --------------------------------------------------------------

Storage::Storage(const std::string& documents_dir, const std::string& resource_dir, Log& log)
    : documents_(documents_dir.empty() ? default_documents() : fs::path(documents_dir)),
      resources_(resource_dir.empty() ? fs::path(DUSTER_RESOURCE_DIR) : fs::path(resource_dir)),
      log_(log) {
  std::error_code ec;
  fs::create_directories(documents_, ec);
  if (!fs::is_directory(documents_, ec)) log_.debug(kTag, "documents folder unusable: " + documents_.string());
}

std::optional<fs::path> Storage::checked(std::string_view name, Folder folder, bool allow_empty) const {
  const fs::path& base = folder == Folder::documents ? documents_ : resources_;
  if (allow_empty && name.empty()) return base;
  if (!is_safe_name(name)) {
    log_.debug(kTag, "refused file name \"" + std::string(name.substr(0, name.find('\0'))) + "\"");
    return std::nullopt;
  }
  return base / fs::path(name);
}

std::optional<fs::path> Storage::path(std::string_view name, Folder folder) const {
  return checked(name, folder, false);
}

std::optional<std::string> Storage::read(std::string_view name, Folder folder) const {
  auto p = path(name, folder);
  if (!p) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(*p, ec)) {
    log_.debug(kTag, "no file " + p->string());
    return std::nullopt;
  }
  std::ifstream in(*p, std::ios::binary);
  std::string data(std::istreambuf_iterator<char>(in), {});
  if (!in.is_open() || in.bad()) {
    log_.debug(kTag, "cannot read " + p->string());
    return std::nullopt;
  }
  return data;
}

std::optional<PendingFile> Storage::begin_write(std::string_view name, bool make_folders) {
  auto target = path(name, Folder::documents);
  if (!target) return std::nullopt;
  const fs::path folder = target->parent_path();
  std::error_code ec;
  if (make_folders) fs::create_directories(folder, ec);
  if (fs::is_directory(*target, ec)) {
    log_.debug(kTag, "cannot write over a folder: " + target->string());
    return std::nullopt;
  }
  std::string temp = (folder / ("." + target->filename().string() + ".tmpXXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    log_.debug(kTag, "cannot write " + target->string() + ": " + errno_text());
    return std::nullopt;
  }
  return PendingFile(fd, temp, *target, &log_);
}

bool Storage::write(std::string_view name, std::string_view data, bool make_folders) {
  auto file = begin_write(name, make_folders);
  return file && file->write(data) && file->commit();
}

bool Storage::append(std::string_view name, std::string_view data) {
  auto p = path(name, Folder::documents);
  if (!p) return false;
  const int fd = ::open(p->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && write_all(fd, data);
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) log_.debug(kTag, "cannot append to " + p->string() + ": " + errno_text());
  return ok;
}

bool Storage::exists(std::string_view name, Folder folder) const {
  auto p = path(name, folder);
  std::error_code ec;
  return p && fs::is_regular_file(*p, ec) && ::access(p->c_str(), R_OK) == 0;
}

bool Storage::folder_exists(std::string_view name, Folder folder) const {
  auto p = checked(name, folder, true);
  std::error_code ec;
  return p && fs::is_directory(*p, ec);
}

bool Storage::make_folder(std::string_view name) {
  auto p = path(name, Folder::documents);
  if (!p) return false;
  std::error_code ec;
  fs::create_directories(*p, ec);
  if (fs::is_directory(*p, ec)) return true;
  log_.debug(kTag, "cannot make folder " + p->string());
  return false;
}

bool Storage::remove(std::string_view name) {
  auto p = path(name, Folder::documents);
  if (!p) return false;
  std::error_code ec;
  fs::remove(*p, ec);
  if (!ec) return true;
  log_.debug(kTag, "cannot remove " + p->string() + ": " + ec.message());
  return false;
}

std::vector<std::string> Storage::list(std::string_view folder_name, Folder folder) const {
  std::vector<std::string> names;
  auto p = checked(folder_name, folder, true);
  std::error_code ec;
  if (!p || !fs::is_directory(*p, ec)) return names;
  for (fs::directory_iterator it(*p, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (it->is_directory(ec)) n += '/';
    names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pf
