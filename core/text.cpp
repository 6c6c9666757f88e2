#include "core/text.h"

namespace duster {

std::vector<std::string> split(std::string_view text, std::string_view sep) {
  if (sep.empty()) sep = " ";
  std::vector<std::string> pieces;
  size_t pos = 0;
  for (size_t found; (found = text.find(sep, pos)) != std::string_view::npos; pos = found + sep.size()) {
    if (found > pos || pos > 0) pieces.emplace_back(text.substr(pos, found - pos));
  }
  if (pos < text.size()) pieces.emplace_back(text.substr(pos));
  return pieces;
}

std::string cut_utf8(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // text[cut] is the first byte left out; when it continues a character,
  // step back to that character's first byte (at most three steps, so that
  // bytes that are not UTF-8 are cut where the limit says).
  size_t cut = max_bytes;
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
  if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = max_bytes;
  return std::string(text.substr(0, cut));
}

std::string drop_last_utf8(std::string_view text) {
  if (text.empty()) return {};
  size_t end = text.size() - 1;
  // Continuation bytes (10xxxxxx) belong to the character being dropped.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace duster
