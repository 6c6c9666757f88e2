// The one cache of downloaded images that the promotion, the more-games
// screen and the in-house ads share: only whole images that decode, only
// under names that cannot meet the game's own files.
#include "services/image_cache/image_cache.h"

#include <gtest/gtest.h>

#include "platform/storage/storage.h"
#include "tests/services/promo_server.h"
#include "tests/services/services_fixture.h"

namespace duster::test {
namespace {

// The server outlives the runtime, whose connections it would otherwise
// wait for.
struct ServerFirst {
  PromoServer server;
};

struct ImageCacheTest : ::testing::Test, ServerFirst, AppFixture {
  ImageCache cache{h.rt(), "test_cache/", [this](const std::string& t) { h.rt().log().debug("TEST", t); }};

  ImageCache::Result fetch(const std::string& path, const std::string& name) {
    std::optional<ImageCache::Result> result;
    cache.fetch("http://" + server.host() + path, name, [&](const ImageCache::Result& r) { result = r; });
    EXPECT_FALSE(result) << "never inside the call";
    pump([&] { return result.has_value(); });
    EXPECT_TRUE(result) << name;
    return result.value_or(ImageCache::Result{ImageCache::Outcome::store_error, "no answer"});
  }
  bool cached(const std::string& name) { return h.rt().storage().exists("test_cache/" + name); }
};

TEST_F(ImageCacheTest, OnlyWholeImagesUnderNamesOfItsOwnAreKept) {
  const std::string png = test_png();
  server.image("/good.png");
  server.route("/error.png", 200, "<html>oops</html>", "text/html");
  server.route("/gone.png", 404, "<html>not found</html>", "text/html");
  server.image("/cut.png", png.substr(0, png.size() / 2));
  server.image("/junk.png", png.substr(0, 8) + std::string(200, 'x'));
  server.image("/huge.png", pf::testing::png_declaring(12000, 12000));
  using O = ImageCache::Outcome;
  struct Case {
    std::string path, name;
    O outcome;
    int hits;
  } cases[] = {
      {"/good.png", "good.png", O::stored, 1},
      {"/error.png", "error.png", O::not_an_image, kImageDownloadTries},
      {"/gone.png", "gone.png", O::not_an_image, kImageDownloadTries},
      {"/cut.png", "cut.png", O::not_an_image, kImageDownloadTries},
      {"/junk.png", "junk.png", O::not_an_image, kImageDownloadTries},
      {"/huge.png", "huge.png", O::not_an_image, kImageDownloadTries},
      {"/good.png", "../good.png", O::refused_name, 0},
      {"/good.png", "sub/good.png", O::refused_name, 0},
      {"/good.png", "..", O::refused_name, 0},
      {"/good.png", "crosspromo_icon.json", O::refused_name, 0},
      {"/good.png", "gdpr_notice.json", O::refused_name, 0},
      {"/good.png", "lib_ads_settings.json", O::refused_name, 0},
      {"/good.png", "lab_ref.json", O::refused_name, 0},
      {"/good.png", "session.dat", O::refused_name, 0},
      {"/good.png", "car_stats.db-journal", O::refused_name, 0},
      {"/good.png", "options.data.bad.2", O::refused_name, 0},
      {"/good.png", "good.png.download", O::refused_name, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = server.hits(c.path);
    const auto r = fetch(c.path, c.name);
    EXPECT_EQ(r.outcome, c.outcome) << r.why;
    EXPECT_EQ(server.hits(c.path) - before, c.hits);
    EXPECT_EQ(cached(c.name), c.outcome == O::stored);
    EXPECT_EQ(cache.has(c.name), c.outcome == O::stored);
  }
  EXPECT_NE(fetch("/huge.png", "huge.png").why.find("12000 x 12000 pixels, above the bound"), std::string::npos);
  // Nothing else in the cache's folder, nothing beside it.
  EXPECT_EQ(h.rt().storage().list("test_cache"), std::vector<std::string>{"good.png"});
  for (const auto& f : h.rt().storage().list()) EXPECT_FALSE(f.ends_with(".png")) << f;
  for (const char* own : {"crosspromo_icon.json", "gdpr_notice.json", "lib_ads_settings.json", "lab_ref.json"})
    EXPECT_FALSE(h.rt().storage().exists(own)) << own;

  // A bad answer never replaces the good file that is cached.
  server.route("/good.png", 500, "<html>down</html>", "text/html");
  EXPECT_FALSE(fetch("/good.png", "good.png").stored());
  EXPECT_EQ(h.rt().storage().read("test_cache/good.png"), png);
}

TEST_F(ImageCacheTest, ACachedFileThatIsNoWholeImageIsRemovedSoItIsFetchedAgain) {
  const std::string png = test_png();
  server.image("/a.png");
  ASSERT_TRUE(fetch("/a.png", "a.png").stored());
  ASSERT_TRUE(cache.has("a.png"));
  // Cut short on disk after it was found whole, then an older version's
  // junk after the signature: each is removed, and a fetch brings it back.
  for (const std::string& broken : {png.substr(0, png.size() - 12), png.substr(0, 8) + std::string(64, 'j')}) {
    ASSERT_TRUE(h.rt().storage().write("test_cache/a.png", broken));
    h.clear_log();
    EXPECT_FALSE(cache.has("a.png"));
    EXPECT_FALSE(cached("a.png"));
    EXPECT_TRUE(h.logged("cached image test_cache/a.png is no whole image"));
    ASSERT_TRUE(fetch("/a.png", "a.png").stored());
    EXPECT_TRUE(cache.has("a.png"));
    EXPECT_EQ(h.rt().storage().read("test_cache/a.png"), png);
  }
}

}  // namespace
}  // namespace duster::test
