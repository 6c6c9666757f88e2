/*
 * Pins down how Json values, Base64 text and AES-256-CBC data are read and written. Many checks
 * run over a table of inputs and expected results and print the input when one fails. Bad input is
 * reported through an empty optional and not an exception, and parse_json adds a reason. Round
 * trips are backed by known answers, because an encoder and a decoder that share a mistake would
 * still agree with each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/data/aes.h"
#include "platform/data/base64.h"
#include "platform/data/json.h"

namespace pf {
namespace {

// Takes two digits per byte and ignores an odd digit at the end. std::stoi throws on a pair it
// cannot read, so pass plain hex digits only.
std::string unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// Only false, null and a missing key count as false. Zero, empty text and even the text "false"
// count as true, unlike in C++. Asking a value that is not a record gives false, not an error.
TEST(JsonHelpers, TruthyFollowsTheScriptingRule) {
  const Json record = {{"off", false}, {"on", true}, {"zero", 0}, {"empty", ""}, {"no", "false"}, {"nil", nullptr}};
  EXPECT_FALSE(truthy(record, "off"));
  EXPECT_FALSE(truthy(record, "nil"));
  EXPECT_FALSE(truthy(record, "absent"));
  EXPECT_FALSE(truthy(Json(42), "on"));  // not a record
  for (const char* key : {"on", "zero", "empty", "no"}) EXPECT_TRUE(truthy(record, key)) << key;
  EXPECT_TRUE(truthy(Json::array()));
  EXPECT_TRUE(truthy(Json::object()));
}

// The whole text has to be one decimal number, with blanks allowed around it, so "12a" and "1e"
// are refused. So are hex, "inf" and "nan", which strtod would accept. A boolean is not taken as 0
// or 1.
TEST(JsonHelpers, NumbersFromNumbersAndNumericText) {
  struct Case {
    Json value;
    std::optional<double> number;
  };
  const Case cases[] = {
      {3, 3.0},          {-2.5, -2.5},      {"6", 6.0},          {" 120 ", 120.0}, {"+5", 5.0},
      {"-0.25", -0.25},  {".5", 0.5},       {"5.", 5.0},         {"1e3", 1000.0},  {"", std::nullopt},
      {"  ", std::nullopt}, {"12a", std::nullopt}, {"0x10", std::nullopt}, {"inf", std::nullopt},
      {"nan", std::nullopt}, {"--1", std::nullopt}, {"+-1", std::nullopt}, {"1e", std::nullopt},
      {true, std::nullopt}, {nullptr, std::nullopt}, {Json::array({1}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(to_number(c.value), c.number) << c.value.dump();
}

// The results match printf's %.14g. 0.1 + 0.2 is stored as slightly more than 0.3, and the excess
// lies beyond the fourteenth digit. 12345678901234 just fits, while 1e14 needs fifteen digits and
// switches to an exponent.
TEST(JsonHelpers, NumberTextHasAtMostFourteenSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {3, "3"},
      {0.5, "0.5"},
      {570, "570"},
      {569.5, "569.5"},
      {-12, "-12"},
      {1e20, "1e+20"},
      {1e14, "1e+14"},
      {12345678901234, "12345678901234"},
      {1767225600, "1767225600"},
      {1.0 / 3.0, "0.33333333333333"},
      {0.1 + 0.2, "0.3"},
      {1e-5, "1e-05"},
      {0.0001, "0.0001"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.text;
}

TEST(JsonHelpers, ValuesAsText) {
  EXPECT_EQ(to_text(nullptr), "nil");
  EXPECT_EQ(to_text(false), "false");
  EXPECT_EQ(to_text("1"), "1");
  EXPECT_EQ(to_text(48), "48");
  EXPECT_EQ(to_text(2.5), "2.5");
  EXPECT_EQ(to_text(Json{{"a", 1}}), "{\"a\":1}");
}

// The reason says where the text went wrong, never what it holds.
TEST(JsonHelpers, ParseNeverThrowsAndSaysWhy) {
  EXPECT_EQ(parse_json("{\"a\":[1,2]}"), (Json{{"a", {1, 2}}}));
  // A valid null is a result that holds null, not an empty optional, so callers can tell it from a
  // failed parse.
  EXPECT_EQ(parse_json("null"), Json(nullptr));
  struct Case {
    std::string text;
    const char* why;
  };
  // Positions count from 1, and text that ends too early is reported one past its last byte: the
  // long string has 100002 bytes and fails at 100003. In "{} trailing" the letters t and r could
  // still begin "true", so the error falls on the a, byte 6. 1e400 is well formed but too large
  // for a double, hence the other reason.
  const Case cases[] = {
      {"", "not JSON: error at byte 1"},
      {"{", "not JSON: error at byte 2"},
      {"[1,]", "not JSON: error at byte 4"},
      {"<html>404</html>", "not JSON: error at byte 1"},
      {"{} trailing", "not JSON: error at byte 6"},
      {"\"\xff\"", "not JSON: error at byte 2"},
      {"[\"" + std::string(100000, 'x'), "not JSON: error at byte 100003"},
      {"[1e400]", "not JSON: a number out of range"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(parse_json(c.text, &why), std::nullopt) << c.text.substr(0, 20);
    EXPECT_EQ(why, c.why) << c.text.substr(0, 20);
  }
}

// Copying, comparing and writing a value recurse; a value nested deeper
// than the limit never comes out of the parser, whatever the strings in it.
TEST(JsonHelpers, DeepNestingIsABadFile) {
  // Writes all openers and then all closers; an empty `close` leaves the text unfinished.
  auto nested = [](int depth, const std::string& open = "[", const std::string& close = "]") {
    std::string t;
    for (int i = 0; i < depth; ++i) t += open;
    for (int i = 0; i < depth; ++i) t += close;
    return t;
  };
  EXPECT_TRUE(parse_json(nested(kMaxJsonDepth)));
  std::string why;
  // One level above the limit is enough to be refused. The unfinished text gets the same reason,
  // so depth is reported ahead of the missing closers. The message spells out 64, so a change of
  // kMaxJsonDepth has to be made there too.
  for (const std::string& deep : {nested(kMaxJsonDepth + 1), nested(200000), nested(100000, "{\"a\":", "}"),
                                  "{\"x\":" + nested(100000, "[", "") /* never closed */}) {
    why.clear();
    EXPECT_EQ(parse_json(deep, &why), std::nullopt);
    EXPECT_EQ(why, "nested deeper than 64 levels");
  }
  // Brackets inside texts (escaped quotes included) are no nesting.
  const std::string text = "[\"" + nested(500) + "\\\"[[[\"]";
  ASSERT_TRUE(parse_json(text));
  EXPECT_EQ(json_text_depth(text), 1);
  Json copy = *parse_json(text);
  EXPECT_EQ(copy.dump(), text);
  // Closers with nothing open do not hide what opens after them.
  EXPECT_EQ(json_text_depth(std::string(1000, ']') + nested(100)), kMaxJsonDepth + 1);
  // With the default limit the count stops one above it, at 65. A limit of 1000 lets it reach the
  // true depth of 100.
  EXPECT_EQ(json_text_depth(std::string(1000, '}') + nested(100), 1000), 100);
}

TEST(Base64, RoundTripsBinaryData) {
  std::string bytes;
  // 7919 is odd, so any 256 steps in a row run through every byte value once.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>((i * 7919) & 0xff);
  // The small sizes cover each remainder of a division by three, which decides the padding; 384 is
  // a multiple of three, tested with its neighbours. Every started group of three bytes gives four
  // characters: 385 bytes make 129 groups and 516 characters.
  for (size_t n : {0, 1, 2, 3, 4, 383, 384, 385, 1000}) {
    const std::string piece = bytes.substr(0, n);
    const std::string text = base64_encode(piece);
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(base64_decode(text), piece) << n;
  }
}

TEST(Base64, KnownTextsAndBadInput) {
  const std::pair<const char*, const char*> known[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="}};
  for (const auto& [plain, text] : known) {
    EXPECT_EQ(base64_encode(plain), text);
    EXPECT_EQ(base64_decode(text), plain);
  }
  // The decoder is strict: missing or misplaced padding, blanks, line breaks, text after the
  // padding and the URL variant are all refused.
  for (const char* bad : {"Zg=", "Zg", "Z===", "====", "Zm9v\n", "Zm 9", "Zg==Zg==", "Zm9-", "Zm9_", "Z=g="})
    EXPECT_EQ(base64_decode(bad), std::nullopt) << bad;
}

// NIST SP 800-38A, F.2.5 CBC-AES256.Encrypt; the padding block adds one
// more block after the four of the vector.
TEST(Aes, MatchesTheKnownAnswerVector) {
  const std::string key = unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const std::string iv = unhex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = unhex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher = unhex(
      "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
  auto out = aes256_cbc_encrypt(plain, key, iv);
  ASSERT_TRUE(out);
  // The 64 bytes fill four blocks exactly, and padding still adds a whole one: 64 + 16 = 80.
  ASSERT_EQ(out->size(), 80u);
  // Only the first four blocks have a known answer; the padding block is checked by decrypting in
  // the next line.
  EXPECT_EQ(out->substr(0, 64), cipher);
  EXPECT_EQ(aes256_cbc_decrypt(*out, key, iv), plain);
}

TEST(Aes, SizesAndPaddingAreChecked) {
  const std::string key(32, 'k');
  const std::string iv(16, 'i');
  const std::string id = "00000000-0000-0000-0000-000000000000";
  auto token = aes256_cbc_encrypt(id, key, iv);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 48u);  // 36 bytes fill three blocks
  // Even empty text gives one block, made of padding alone.
  EXPECT_EQ(aes256_cbc_encrypt("", key, iv)->size(), 16u);
  // A key of 31 bytes and, below, an IV of 17 are refused, not filled up or cut.
  EXPECT_EQ(aes256_cbc_encrypt(id, key.substr(1), iv), std::nullopt);
  EXPECT_EQ(aes256_cbc_encrypt(id, key, iv + "x"), std::nullopt);
  EXPECT_EQ(aes256_cbc_decrypt(token->substr(0, 47), key, iv), std::nullopt);
  // Asks only that the text does not come back. A wrong key can by chance leave valid padding, so
  // an empty result is not certain.
  EXPECT_NE(aes256_cbc_decrypt(*token, std::string(32, 'K'), iv), std::optional<std::string>(id));
}

}  // namespace
}  // namespace pf
