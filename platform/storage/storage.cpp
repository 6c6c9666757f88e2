/*
 * Resolves relative names against a documents and a resource folder and does the disk work on the
 * result. Names pass through checked() before a path is used, and the documents folder is the only
 * one written to. A whole-file write goes from begin_write() to a PendingFile, whose commit()
 * flushes, closes, renames and then flushes the folder, in that order. One FaultHook at a fixed
 * address is shared by Storage, its PendingFiles and a shim over SQLite's file layer. The shim is
 * built on the first non-empty hook and unregistered by the destructor.
 */
#include "platform/storage/storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <sqlite3.h>

#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

constexpr std::string_view kTag = "STORAGE";
constexpr const char* kGameFolder = "dusterlings";

// A variable that is set but empty counts as unset. With only HOME=/home/u the result is
// /home/u/.local/share/dusterlings; without HOME as well, the path starts at ".", so it depends on
// the working directory.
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
      // A signal came before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // After a short write only the rest remains: 4 of 10 bytes written leaves 6 for the next
    // round.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// True when the fault hook fails this step (errno is then EIO).
bool faulted(const FaultHook* faults, FileStep step, const fs::path& file) {
  // The hook is asked only when the pointer and the function are both set, since calling an empty
  // std::function throws. Setting errno lets callers report an injected failure through
  // errno_text() like a real one.
  if (!faults || !*faults || !(*faults)(step, file)) return false;
  errno = EIO;
  return true;
}

// Makes the rename itself durable.
void sync_folder(const fs::path& folder, const FaultHook* faults) {
  // Best effort: the rename has already happened by now, so a failure here is not reported and the
  // caller still succeeds.
  if (faulted(faults, FileStep::sync, folder)) return;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// Checks segment by segment, so "a/../b" and "a/.." are refused while "a..b" passes, its dots
// being only part of a segment.
bool is_safe_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  // The bound includes name.size() because a name ending in "/" has an empty last segment there;
  // substr() accepts a start equal to the size.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool is_temporary_name(std::string_view n) {
  constexpr std::string_view kMark = ".tmp";
  constexpr size_t kRandom = 6;  // mkstemp's XXXXXX
  // The shortest match is 12 characters: a dot, one character of name, ".tmp" and six random ones.
  // In ".a.tmpQ3x9Zk" the mark is then looked for at 12 - 6 - 4 = 2.
  if (n.size() < 1 + 1 + kMark.size() + kRandom || n.front() != '.') return false;
  if (n.substr(n.size() - kRandom - kMark.size(), kMark.size()) != kMark) return false;
  for (char ch : n.substr(n.size() - kRandom))
    if (!std::isalnum(static_cast<unsigned char>(ch))) return false;
  return true;
}

// The strict comparison requires something before the suffix: "a.png.download" matches,
// ".download" alone does not.
bool is_staging_name(std::string_view n) { return n.size() > kStagingSuffix.size() && n.ends_with(kStagingSuffix); }

// ---- PendingFile ----------------------------------------------------------

PendingFile::PendingFile(int fd, fs::path temp, fs::path target, Log* log, const FaultHook* faults)
    : fd_(fd), temp_(std::move(temp)), target_(std::move(target)), log_(log), faults_(faults) {}

// An fd_ of -1 means there is no temporary file left to look after. Handing it to the source keeps
// the source's destructor from closing the descriptor and unlinking the file that now belong to
// this object.
PendingFile::PendingFile(PendingFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      failed_(o.failed_),
      temp_(std::move(o.temp_)),
      target_(std::move(o.target_)),
      log_(o.log_),
      faults_(o.faults_) {}

PendingFile& PendingFile::operator=(PendingFile&& o) noexcept {
  if (this != &o) {
    // The file held so far must go first, or its descriptor and temporary file would be left
    // behind once the members are overwritten. The self-check above keeps this from discarding the
    // very file being assigned.
    discard();
    fd_ = std::exchange(o.fd_, -1);
    failed_ = o.failed_;
    temp_ = std::move(o.temp_);
    target_ = std::move(o.target_);
    log_ = o.log_;
    faults_ = o.faults_;
  }
  return *this;
}

PendingFile::~PendingFile() { discard(); }

bool PendingFile::write(std::string_view bytes) {
  // A failure is sticky: a piece written after a lost one would leave a gap in the content, so
  // further writes are refused and commit() will not rename.
  if (fd_ < 0 || failed_) return false;
  if (faulted(faults_, FileStep::write, temp_) || !write_all(fd_, bytes)) {
    failed_ = true;
    log_->debug(kTag, "write failed: " + target_.string() + ": " + errno_text());
  }
  return !failed_;
}

// Can be called once: the descriptor is given up whatever the outcome, so a second call returns
// false and a later discard() does nothing.
bool PendingFile::commit() {
  if (fd_ < 0) return false;
  bool ok = !failed_;
  // The data must reach the disk before the rename. Otherwise a crash could leave the target's
  // name on a file whose content was never stored.
  if (ok && (faulted(faults_, FileStep::sync, temp_) || ::fsync(fd_) != 0)) {
    ok = false;
    log_->debug(kTag, "flush failed: " + target_.string() + ": " + errno_text());
  }
  // Closes even after an earlier failure, so the descriptor is not leaked, but logs only when this
  // is the first step to fail.
  if (::close(std::exchange(fd_, -1)) != 0 && ok) {
    ok = false;
    log_->debug(kTag, "close failed: " + target_.string() + ": " + errno_text());
  }
  if (ok && (faulted(faults_, FileStep::rename, target_) || ::rename(temp_.c_str(), target_.c_str()) != 0)) {
    ok = false;
    log_->debug(kTag, "rename failed: " + target_.string() + ": " + errno_text());
  }
  if (!ok) {
    ::unlink(temp_.c_str());
    return false;
  }
  sync_folder(target_.parent_path(), faults_);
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
  // The folder is tested rather than the creation's error code, and a failure is only logged: the
  // object still exists, and its later writes fail one by one.
  if (!fs::is_directory(documents_, ec)) log_.debug(kTag, "documents folder unusable: " + documents_.string());
  remove_stale_temporaries();
}

// Runs from the constructor, before this object can have begun a write of its own. Calling it
// later would delete the temporary files of PendingFiles still in use.
void Storage::remove_stale_temporaries() {
  std::error_code ec;
  // Paths are gathered first and removed afterwards, so the folders do not change under the
  // iterator.
  std::vector<fs::path> stale;
  for (fs::recursive_directory_iterator it(documents_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_regular_file(ec) && (is_temporary_name(name) || is_staging_name(name))) stale.push_back(it->path());
  }
  for (const auto& p : stale) {
    const char* what = is_staging_name(p.filename().string()) ? "a download's staging file an interrupted download"
                                                              : "a temporary file an interrupted write";
    if (fs::remove(p, ec)) log_.debug(kTag, std::string("removed ") + what + " left: " + p.string());
  }
}

std::optional<std::string> Storage::move_aside(std::string_view name, std::string_view why,
                                               std::string_view starts_from,
                                               std::initializer_list<std::string_view> companions) {
  auto p = path(name, Folder::documents);
  if (!p) return std::nullopt;
  std::error_code ec;
  // symlink_status() looks at the link itself, so a link to a missing file still counts as present
  // and its name is not reused.
  auto present = [&](const fs::path& f) { return fs::symlink_status(f, ec).type() != fs::file_type::not_found; };
  if (!present(*p)) return std::nullopt;
  fs::path aside = p->string() + ".bad";
  // rename() silently replaces an existing file, so a free name is needed first. With "a.db.bad"
  // and "a.db.bad.2" taken, "a.db" goes to "a.db.bad.3".
  for (int n = 2; present(aside); ++n) aside = p->string() + ".bad." + std::to_string(n);
  const std::string what = std::string(name) + " cannot be read (" + std::string(why) + ")";
  if (faulted(faults_.get(), FileStep::rename, *p)) ec = std::error_code(EIO, std::generic_category());
  else fs::rename(*p, aside, ec);
  if (ec) {
    log_.debug(kTag, what + " nor moved aside (" + ec.message() + "): it stays as it is, starting from " +
                         std::string(starts_from));
    return std::nullopt;
  }
  // "a.db-journal" becomes "a.db.bad-journal", so it still matches its database by name. Left
  // behind, SQLite could take it for the journal of a new "a.db". A companion that cannot be moved
  // does not change the result.
  for (std::string_view suffix : companions) {
    const fs::path c = p->string() + std::string(suffix);
    if (present(c)) fs::rename(c, aside.string() + std::string(suffix), ec);
  }
  sync_folder(p->parent_path(), faults_.get());
  const std::string moved = aside.filename().string();
  log_.debug(kTag, what + ": moved aside to " + moved + ", starting from " + std::string(starts_from));
  // The result is relative to the documents folder again, so it can be passed back as a name:
  // "saves/a.db" gives "saves/a.db.bad".
  return (fs::path(name).parent_path() / moved).string();
}

// The one place where a name becomes a path. Only folder_exists() and list() pass allow_empty,
// where "" stands for the base folder; for the file operations an empty name is refused.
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
  // Tested before opening because a folder can be opened as a stream on Linux; this way it reads
  // as missing.
  if (!fs::is_regular_file(*p, ec)) {
    log_.debug(kTag, "no file " + p->string());
    return std::nullopt;
  }
  std::ifstream in(*p, std::ios::binary);
  std::string data(std::istreambuf_iterator<char>(in), {});
  // An unopened stream also yields an empty string, so is_open() is what tells a failure from an
  // empty file, which is returned as "".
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
  // Renaming a file over a folder would fail, but only in commit(), after all the data was
  // written; this refuses it at the start.
  if (fs::is_directory(*target, ec)) {
    log_.debug(kTag, "cannot write over a folder: " + target->string());
    return std::nullopt;
  }
  // The temporary file sits beside its target because rename() replaces atomically only within one
  // file system. mkstemp() needs the six trailing X and overwrites them in place, so `temp` holds
  // the real name afterwards.
  std::string temp = (folder / ("." + target->filename().string() + ".tmpXXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    log_.debug(kTag, "cannot write " + target->string() + ": " + errno_text());
    return std::nullopt;
  }
  // The PendingFile keeps pointers to the log and to this storage's hook, so it must be written
  // and committed while the storage exists.
  return PendingFile(fd, temp, *target, &log_, faults_.get());
}

bool Storage::write(std::string_view name, std::string_view data, bool make_folders) {
  auto file = begin_write(name, make_folders);
  // When write() fails, commit() is skipped and the PendingFile's destructor removes the temporary
  // file.
  return file && file->write(data) && file->commit();
}

bool Storage::append(std::string_view name, std::string_view data) {
  auto p = path(name, Folder::documents);
  if (!p) return false;
  // O_APPEND places each write at the current end of the file. Missing parent folders are not
  // created, and nothing is flushed with fsync().
  const int fd = ::open(p->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && !faulted(faults_.get(), FileStep::write, *p) && write_all(fd, data);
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
  // The outcome is judged by what is there now: an existing folder counts as success, a plain file
  // of that name as failure.
  if (fs::is_directory(*p, ec)) return true;
  log_.debug(kTag, "cannot make folder " + p->string());
  return false;
}

bool Storage::remove(std::string_view name) {
  auto p = path(name, Folder::documents);
  if (!p) return false;
  std::error_code ec;
  if (faulted(faults_.get(), FileStep::remove, *p)) ec = std::error_code(EIO, std::generic_category());
  else fs::remove(*p, ec);
  // fs::remove() sets no error for a missing file, so that counts as removed; a folder that still
  // has entries sets one.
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
    // Added before sorting, so it takes part in the order: "a.png" comes before "a/" because "."
    // sorts below "/". Nothing is filtered, so the temporary file of a write in progress is listed
    // too.
    if (it->is_directory(ec)) n += '/';
    names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---- SQLite's file layer under the fault hook ----------------------------

// A shim over SQLite's default file layer: every file it opens is wrapped
// so that writes, syncs and truncations ask the hook first, and so do
// deletions (the journal's unlink is a commit's last step).
struct Storage::Vfs {
  // SQLite keeps the address of this struct while it is registered, and its zName points into
  // `name`, so neither may move or change until it is unregistered.
  sqlite3_vfs vfs{};
  sqlite3_vfs* real = nullptr;
  const FaultHook* faults = nullptr;
  std::string name;
};

namespace {

struct ShimFile {
  sqlite3_file base;  // first: SQLite sees this
  const FaultHook* faults;
  const char* name;   // owned by SQLite for the file's life (null: temporary)
  // The default layer's own file object lies directly behind this one, in the same block that
  // SQLite allocates from szOsFile.
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

ShimFile* shim(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }

// Returns only the verdict; each caller picks the SQLite error code of its step. A file without a
// name is asked about with an empty path.
bool shim_fault(ShimFile* f, FileStep step) {
  return f->faults && *f->faults && (*f->faults)(step, f->name ? fs::path(f->name) : fs::path());
}

// Closing, reading, sizes and locks go straight to the default layer; the hook is not asked about
// them.
int shim_close(sqlite3_file* f) { return shim(f)->real()->pMethods->xClose(shim(f)->real()); }
int shim_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  return shim(f)->real()->pMethods->xRead(shim(f)->real(), buf, n, off);
}
int shim_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  if (shim_fault(shim(f), FileStep::write)) return SQLITE_IOERR_WRITE;
  return shim(f)->real()->pMethods->xWrite(shim(f)->real(), buf, n, off);
}
int shim_truncate(sqlite3_file* f, sqlite3_int64 size) {
  // Truncation has no FileStep of its own and is asked about as a write.
  if (shim_fault(shim(f), FileStep::write)) return SQLITE_IOERR_TRUNCATE;
  return shim(f)->real()->pMethods->xTruncate(shim(f)->real(), size);
}
int shim_sync(sqlite3_file* f, int flags) {
  if (shim_fault(shim(f), FileStep::sync)) return SQLITE_IOERR_FSYNC;
  return shim(f)->real()->pMethods->xSync(shim(f)->real(), flags);
}
int shim_size(sqlite3_file* f, sqlite3_int64* size) {
  return shim(f)->real()->pMethods->xFileSize(shim(f)->real(), size);
}
int shim_lock(sqlite3_file* f, int level) { return shim(f)->real()->pMethods->xLock(shim(f)->real(), level); }
int shim_unlock(sqlite3_file* f, int level) { return shim(f)->real()->pMethods->xUnlock(shim(f)->real(), level); }
int shim_check_lock(sqlite3_file* f, int* out) {
  return shim(f)->real()->pMethods->xCheckReservedLock(shim(f)->real(), out);
}
int shim_control(sqlite3_file* f, int op, void* arg) {
  return shim(f)->real()->pMethods->xFileControl(shim(f)->real(), op, arg);
}
int shim_sector(sqlite3_file* f) { return shim(f)->real()->pMethods->xSectorSize(shim(f)->real()); }
int shim_device(sqlite3_file* f) { return shim(f)->real()->pMethods->xDeviceCharacteristics(shim(f)->real()); }

// Version 1: no shared memory (the store keeps SQLite's rollback journal)
// and no memory mapping, so every write goes through xWrite.
constexpr sqlite3_io_methods kShimMethods = {
    1,         shim_close,  shim_read,       shim_write,   shim_truncate, shim_sync,   shim_size,
    shim_lock, shim_unlock, shim_check_lock, shim_control, shim_sector,   shim_device, nullptr,
    nullptr,   nullptr,     nullptr,         nullptr,      nullptr};

Storage::Vfs* outer(sqlite3_vfs* v) { return static_cast<Storage::Vfs*>(v->pAppData); }

int shim_open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* out_flags) {
  auto* o = outer(v);
  auto* sf = shim(f);
  sf->base.pMethods = nullptr;
  sf->faults = o->faults;
  sf->name = name;
  const int rc = o->real->xOpen(o->real, name, sf->real(), flags, out_flags);
  // SQLite calls xClose on a file whose pMethods is set, even when opening failed. Setting ours
  // exactly when the default layer set its own passes that close on when it is due and never calls
  // through a null table.
  if (sf->real()->pMethods) sf->base.pMethods = &kShimMethods;
  return rc;
}
int shim_delete(sqlite3_vfs* v, const char* name, int sync_dir) {
  auto* o = outer(v);
  // Returns before the real deletion, so the file stays on disk. For a rollback journal that means
  // the transaction has not been committed.
  if (o->faults && *o->faults && (*o->faults)(FileStep::remove, fs::path(name))) return SQLITE_IOERR_DELETE;
  return o->real->xDelete(o->real, name, sync_dir);
}
int shim_access(sqlite3_vfs* v, const char* name, int flags, int* out) {
  return outer(v)->real->xAccess(outer(v)->real, name, flags, out);
}
int shim_full_path(sqlite3_vfs* v, const char* name, int n, char* out) {
  return outer(v)->real->xFullPathname(outer(v)->real, name, n, out);
}
int shim_random(sqlite3_vfs* v, int n, char* out) { return outer(v)->real->xRandomness(outer(v)->real, n, out); }
int shim_sleep(sqlite3_vfs* v, int us) { return outer(v)->real->xSleep(outer(v)->real, us); }
int shim_time(sqlite3_vfs* v, double* out) { return outer(v)->real->xCurrentTime(outer(v)->real, out); }
int shim_last_error(sqlite3_vfs* v, int n, char* out) {
  return outer(v)->real->xGetLastError(outer(v)->real, n, out);
}

}  // namespace

Storage::~Storage() {
  // Connections opened through this layer must be closed by now, since they keep using it and the
  // hook it points to.
  if (vfs_) sqlite3_vfs_unregister(&vfs_->vfs);
}

void Storage::set_fault_hook(FaultHook hook) {
  *faults_ = std::move(hook);
  // Needs no new layer: either the hook was removed, and databases opened from now on use SQLite's
  // default, or the layer exists and only its name is offered again. It stays registered
  // meanwhile, and connections already on it see the new hook at once.
  if (!*faults_ || vfs_) {
    vfs_name_ = *faults_ && vfs_ ? vfs_->name : "";
    return;
  }
  sqlite3_initialize();
  sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  if (!real) return;
  vfs_ = std::make_unique<Vfs>();
  vfs_->real = real;
  vfs_->faults = faults_.get();
  // One layer per storage, named after it, so that two runtimes never share
  // a hook.
  vfs_->name = "duster-faults-" + std::to_string(reinterpret_cast<uintptr_t>(this));
  vfs_name_ = vfs_->name;
  sqlite3_vfs& v = vfs_->vfs;
  v.iVersion = 1;
  // Room for both file objects: if ShimFile takes 24 bytes and the default layer asks for 120,
  // SQLite allocates 144 and real() points at byte 24.
  v.szOsFile = int(sizeof(ShimFile)) + real->szOsFile;
  v.mxPathname = real->mxPathname;
  v.zName = vfs_->name.c_str();
  // outer() gets back from SQLite's pointer to this Vfs, and so to the default layer and the hook,
  // through this field.
  v.pAppData = vfs_.get();
  v.xOpen = shim_open;
  v.xDelete = shim_delete;
  v.xAccess = shim_access;
  v.xFullPathname = shim_full_path;
  v.xRandomness = shim_random;
  v.xSleep = shim_sleep;
  v.xCurrentTime = shim_time;
  v.xGetLastError = shim_last_error;
  // The 0 keeps the default layer as the default, so only databases opened with this name are
  // affected.
  sqlite3_vfs_register(&v, 0);
}

}  // namespace pf
