// Text helpers and the key-value format of small state files.
#include <gtest/gtest.h>

#include "core/load_save.h"
#include "core/text.h"

namespace duster {
namespace {

using pf::Json;
using Pieces = std::vector<std::string>;

// An empty piece is kept at the start and in the middle but dropped at the end, so "a~b~" gives
// two pieces. Empty text gives no pieces at all, and an empty separator splits at the space.
TEST(Split, Pieces) {
  EXPECT_EQ(split("a~b~", "~"), (Pieces{"a", "b"}));
  EXPECT_EQ(split("~a~~b", "~"), (Pieces{"a", "", "b"}));
  EXPECT_EQ(split("abc", "~"), (Pieces{"abc"}));
  EXPECT_EQ(split("", "~"), Pieces{});
  EXPECT_EQ(split("a b", ""), (Pieces{"a", "b"}));
  EXPECT_EQ(split("x<=>1", "<=>"), (Pieces{"x", "1"}));
  EXPECT_EQ(split("a.b", "."), (Pieces{"a", "b"}));  // literal, not a pattern
}

// The limit counts bytes, and a character that does not fit whole is left out. In "abc" plus é,
// five bytes long, a limit of 4 falls inside é, so three bytes remain.
TEST(CutUtf8, CutsOnWholeCharacters) {
  const std::string e = "\xC3\xA9";                 // é, 2 bytes
  const std::string fox = "\xF0\x9F\xA6\x8A";       // 4 bytes
  EXPECT_EQ(cut_utf8("abcdef", 4), "abcd");
  EXPECT_EQ(cut_utf8("abc", 40), "abc");
  EXPECT_EQ(cut_utf8("abc" + e, 4), "abc");         // é would straddle the limit
  EXPECT_EQ(cut_utf8("ab" + e, 4), "ab" + e);
  EXPECT_EQ(cut_utf8("a" + fox + "b", 4), "a");
  EXPECT_EQ(cut_utf8("a" + fox + "b", 5), "a" + fox);
  EXPECT_EQ(cut_utf8(std::string(3, '\x80') + "abc", 2), std::string(2, '\x80'));  // not UTF-8: cut at the limit
}

// Each entry is written as key<=>value and closed by ~, with one level of nesting folded into the
// key as a:b. The format carries no types, so decoding picks the type from how the text reads.
TEST(KeyValues, TextFormatRoundTrip) {
  Json t = {{"x", 5}, {"flag", true}, {"name", "12"}, {"word", "hello"}, {"half", 0.5}, {"a", {{"b", 1}}}};
  const std::string text = encode_key_values(t);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find("a:b<=>1~"), std::string::npos);
  EXPECT_NE(text.find("x<=>5~"), std::string::npos);
  EXPECT_NE(text.find("flag<=>true~"), std::string::npos);
  EXPECT_EQ(text.back(), '~');
  Json back = decode_key_values(text);
  EXPECT_EQ(back["x"], 5);
  EXPECT_EQ(back["flag"], true);
  EXPECT_EQ(back["name"], 12);  // a text that reads as a number changes type
  EXPECT_EQ(back["word"], "hello");
  EXPECT_EQ(back["half"], 0.5);
  EXPECT_EQ(back["a"]["b"], 1);
}

TEST(KeyValues, RateDialogFileAndBadText) {
  Json options = decode_key_values("rate_dialog_first_show_date<=>1767225600~rate_dialog_choice<=>1~");
  EXPECT_EQ(options, (Json{{"rate_dialog_first_show_date", 1767225600}, {"rate_dialog_choice", 1}}));
  // Numbers keep fourteen significant digits, so this one would read back as 12345678901235000.
  EXPECT_EQ(encode_key_values(Json{{"big", 12345678901234567.0}}), "big<=>1.2345678901235e+16~");
  EXPECT_EQ(decode_key_values("garbage~~:~x<=>~<=>~a:<=>~"), Json::object());  // nothing usable, no crash
  std::string skipped;
  // Lists and objects below the second level have no form in this format. They are left out of the
  // text and reported by path in `skipped`; deep comes before list because the object keeps its
  // keys sorted.
  EXPECT_EQ(encode_key_values(Json{{"list", {1, 2}}, {"deep", {{"in", {{"x", 1}}}}}}, &skipped), "");
  EXPECT_EQ(skipped, "deep:in, list");
}

}  // namespace
}  // namespace duster
