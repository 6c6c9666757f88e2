// The platform's data readers, alone.
#include <cstdio>
#include <cstdlib>

#include "fuzz/targets.h"
#include "fuzz/world.h"
#include "lib_ads/ad_settings.h"
#include "platform/data/base64.h"
#include "platform/data/json.h"
#include "platform/display/image_file.h"
#include "platform/display/texture.h"

namespace duster::fuzz {

namespace {
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}
}  // namespace

// What the game parses it writes back (the utilities' saveTable), and what
// it writes must parse again: a state file that its own reader refuses is
// progress lost at the next start.
void json_text(std::string_view input) {
  if (auto value = pf::parse_json(input)) {
    const std::string written = value->dump(-1, ' ', false, pf::Json::error_handler_t::replace);
    auto again = pf::parse_json(written);
    if (!again || *again != *value) fail("a parsed value does not read back from what it writes");
    (void)pf::to_text(*value);
  }
  (void)parse_lenient_json(input);
}

// The progress store keeps its record as Base64: what decodes, encoded
// again, decodes to the same bytes.
void base64_text(std::string_view input) {
  if (auto bytes = pf::base64_decode(input))
    if (pf::base64_decode(pf::base64_encode(*bytes)) != bytes) fail("decoded bytes do not come back through Base64");
}

// A downloaded image as the image cache checks it before keeping it: the
// header's size, the whole-file check, then the decode. Only a file that
// passes the whole-file check decodes, never to more than the bound.
void image_file(std::string_view input) {
  put_document("image", input);
  const std::string file = (documents_folder() / "image").string();
  (void)pf::image_file_size(file);
  (void)pf::image_file_refused(file);
  const bool refused = pf::image_file_damage(file).has_value();
  std::string error;
  if (auto t = pf::Texture::load(file, error)) {
    if (refused) fail("a refused image decoded");
    if (int64_t(t->width) * t->height > pf::kMaxImagePixels) fail("an image decoded past the bound");
  }
}

}  // namespace duster::fuzz
