#pragma once
// Files of the app: the documents folder (per user, read and write) and the
// read-only resource folder (images/, sounds/, ...).
//
// - The documents folder is RuntimeOptions::documents_dir, or else
//   "$XDG_DATA_HOME/dusterlings" (falling back to
//   "~/.local/share/dusterlings"); it is created when missing.
// - The resource folder is RuntimeOptions::resource_dir, or else the source
//   tree of the build.
// - Every name is relative to its folder ("session.dat", "xpcache/a.png").
//   Names come from servers and files too, so a name that is empty, absolute,
//   holds a ".." segment or a NUL byte is refused: it can never reach outside
//   its folder. A refused name reads as missing and writes nothing.
// - Writes are whole-file and atomic: the data goes to a temporary file in
//   the same folder, is flushed to disk and renamed over the old file, so a
//   failure (or a crash) leaves the old file whole and no half-written one.
// - A state file that cannot be read is moved aside (move_aside), never
//   overwritten: a failed write never touches the file that was there, and
//   only a file that really is damaged is moved, never one that a busy or
//   full disk kept from being written.
// - Temporary files are named ".<name>.tmpXXXXXX"; one that a crash left
//   behind is removed when the storage starts. So are the staging files of
//   downloads, "<name>.download" (kStagingSuffix), where a downloaded file
//   waits to be checked before it is moved into place, in every folder of
//   the documents (the caches' among them). No other file ends in that
//   suffix: the caches refuse such names from servers.
// - Failures are a debug line (tag "STORAGE") and an empty or false result.
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class Log;

enum class Folder { documents, resources };

// The steps of writing that can fail on a real disk (and after which a kill
// can stop the process): each write, flush to disk, rename and unlink.
enum class FileStep { write, sync, rename, remove };
// Asked before every such step of the storage, on its own files and on
// SQLite's (through the file layer `Storage::sqlite_vfs()`); answering true
// fails that step as a failing disk would (EIO). Fault-injection tests set
// it; the game never does.
using FaultHook = std::function<bool(FileStep, const std::filesystem::path&)>;

// A file being written in pieces (downloads): the bytes go to a temporary
// file beside the target, and only commit() puts it in place. Dropping it
// uncommitted deletes the temporary file. Move-only.
class PendingFile {
 public:
  PendingFile(PendingFile&& o) noexcept;
  PendingFile& operator=(PendingFile&& o) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  // Appends bytes; false (and the file is spoilt for commit) on failure.
  bool write(std::string_view bytes);
  // Flushes to disk and renames over the target. False when any step (or an
  // earlier write) failed; the old target then stays as it was.
  bool commit();
  // Throws the temporary file away; the target stays as it was.
  void discard();
  const std::filesystem::path& target() const { return target_; }

 private:
  friend class Storage;
  PendingFile(int fd, std::filesystem::path temp, std::filesystem::path target, Log* log, const FaultHook* faults);
  int fd_ = -1;
  bool failed_ = false;
  std::filesystem::path temp_;
  std::filesystem::path target_;
  Log* log_ = nullptr;
  const FaultHook* faults_ = nullptr;
};

class Storage {
 public:
  // Empty `documents_dir` / `resource_dir` choose the defaults above.
  Storage(const std::string& documents_dir, const std::string& resource_dir, Log& log);
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  const std::filesystem::path& documents_dir() const { return documents_; }
  const std::filesystem::path& resource_dir() const { return resources_; }

  // Full path of `name` inside the folder; nothing when the name is refused.
  std::optional<std::filesystem::path> path(std::string_view name, Folder folder = Folder::documents) const;

  // The whole file; nothing when it is missing, unreadable or refused.
  std::optional<std::string> read(std::string_view name, Folder folder = Folder::documents) const;
  // Replaces the documents-folder file atomically. `make_folders` creates
  // missing parent folders first. False on any failure (old file kept).
  bool write(std::string_view name, std::string_view data, bool make_folders = false);
  // Adds to the end of a documents-folder file, creating it (logs only: not
  // atomic, a crash may cut the last piece short).
  bool append(std::string_view name, std::string_view data);
  // Starts an atomic write in pieces; nothing when the name is refused or the
  // temporary file cannot be made.
  std::optional<PendingFile> begin_write(std::string_view name, bool make_folders = false);

  // True when the file exists and can be opened for reading.
  bool exists(std::string_view name, Folder folder = Folder::documents) const;
  // True when the folder exists (an empty name is the folder itself).
  bool folder_exists(std::string_view name, Folder folder = Folder::documents) const;
  // Creates a documents subfolder with its parents; true when it exists after.
  bool make_folder(std::string_view name);
  // Removes a documents-folder file (or empty folder); true when it is gone
  // after the call, also when it was never there.
  bool remove(std::string_view name);
  // The one rule for state files that cannot be read: the documents-folder
  // file `name` is renamed to "<name>.bad" (or ".bad.2", ".bad.3", ... so
  // that earlier ones are kept), each existing companion "<name><suffix>"
  // (a database's "-journal") renamed alongside, and one debug line says
  // why, where it went and what the game starts from. The new name, or
  // nothing when there was no file or it could not be moved (the line says
  // so, and the file stays where it was).
  std::optional<std::string> move_aside(std::string_view name, std::string_view why, std::string_view starts_from,
                                        std::initializer_list<std::string_view> companions = {});

  // Fault injection (see FaultHook); an empty hook removes it.
  void set_fault_hook(FaultHook hook);
  // The SQLite file layer that databases of this storage open with, so that
  // the fault hook reaches them too; empty (SQLite's own) without a hook.
  const std::string& sqlite_vfs() const { return vfs_name_; }

  // Names of the entries of a folder (an empty name lists the folder itself),
  // sorted; folders end in "/". Empty when the folder is missing or refused.
  std::vector<std::string> list(std::string_view folder_name = "", Folder folder = Folder::documents) const;

 private:
  std::optional<std::filesystem::path> checked(std::string_view name, Folder folder, bool allow_empty) const;
  // Removes the temporary and staging files that an interrupted write or
  // download left behind.
  void remove_stale_temporaries();
  std::filesystem::path documents_;
  std::filesystem::path resources_;
  Log& log_;
  // Kept at a fixed address: the pending files and the file layer point at it.
  std::unique_ptr<FaultHook> faults_ = std::make_unique<FaultHook>();

 public:
  struct Vfs;  // storage.cpp's file layer

 private:
  std::unique_ptr<Vfs> vfs_;
  std::string vfs_name_;
};

// True when `name` is a safe relative name: not empty, not absolute, no ".."
// segment, no NUL byte.
bool is_safe_name(std::string_view name);
// True when `file_name` (no folder) is one of our temporary names,
// ".<name>.tmpXXXXXX".
bool is_temporary_name(std::string_view file_name);

// The end of a download's staging name, "<name>.download".
inline constexpr std::string_view kStagingSuffix = ".download";
// True when `file_name` (no folder) is a staging name: a name before
// kStagingSuffix.
bool is_staging_name(std::string_view file_name);

}  // namespace pf
