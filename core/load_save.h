#pragma once
// The key-value text format of small state files such as "options.data":
// one run of entries "key<=>value~", an entry of a nested table written as
// "outer:inner<=>value~". One level of nesting at most and no escaping, so
// keys and values must not hold ":", "~" or "<=>".
#include <string>
#include <string_view>

#include "platform/storage/storage.h"
#include "platform/runtime/event_bus.h"

namespace duster {

class App;

// The table as text. Truth values are "true"/"false", numbers have at most
// 14 significant digits; values that the format cannot hold (lists, tables
// nested twice) are left out with a debug line through `skipped`.
std::string encode_key_values(const pf::Json& table, std::string* skipped = nullptr);

// Reads the text back: "true"/"false" become truth values, texts that read as
// numbers become numbers, the rest stays text. Pieces without "<=>" are
// skipped. Keys stay text (a JSON record is keyed by text).
pf::Json decode_key_values(std::string_view text);
// True when the text is a run of whole entries "key<=>value~" (or empty).
bool well_formed_key_values(std::string_view text);

class LoadSave {
 public:
  explicit LoadSave(App& app) : app_(app) {}
  // Writes the table to `name` in the documents folder through a temporary
  // file renamed over the old one. False, with the old file kept, when any
  // step fails.
  bool Save(const pf::Json& table, const std::string& name = "data.txt");
  // Reads `name` from the folder (the documents folder by default). False
  // ("No data to load yet.") when the file cannot be read; false too when
  // it is not a run of whole entries, and a documents-folder file is then
  // moved aside ("<name>.bad") with a debug line.
  pf::Json Load(const std::string& name = "data.txt", pf::Folder folder = pf::Folder::documents);

 private:
  App& app_;
};

}  // namespace duster
