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
// - Failures are a debug line (tag "STORAGE") and an empty or false result.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class Log;

enum class Folder { documents, resources };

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
  PendingFile(int fd, std::filesystem::path temp, std::filesystem::path target, Log* log);
  int fd_ = -1;
  bool failed_ = false;
  std::filesystem::path temp_;
  std::filesystem::path target_;
  Log* log_ = nullptr;
};

class Storage {
 public:
  // Empty `documents_dir` / `resource_dir` choose the defaults above.
  Storage(const std::string& documents_dir, const std::string& resource_dir, Log& log);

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
  // Names of the entries of a folder (an empty name lists the folder itself),
  // sorted; folders end in "/". Empty when the folder is missing or refused.
  std::vector<std::string> list(std::string_view folder_name = "", Folder folder = Folder::documents) const;

 private:
  std::optional<std::filesystem::path> checked(std::string_view name, Folder folder, bool allow_empty) const;
  std::filesystem::path documents_;
  std::filesystem::path resources_;
  Log& log_;
};

// True when `name` is a safe relative name: not empty, not absolute, no ".."
// segment, no NUL byte.
bool is_safe_name(std::string_view name);

}  // namespace pf
