// The platform's data readers, alone.
#include <cstdio>
#include <cstdlib>

#include "fuzz/targets.h"
#include "lib_ads/ad_settings.h"
#include "platform/data/base64.h"
#include "platform/data/json.h"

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

}  // namespace duster::fuzz
