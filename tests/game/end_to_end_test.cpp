// The game shell as a child plays it: start, into the town, open the album,
// buy a piece, start again and find it owned; and an off-screen picture of
// an album page with the purchase popup.
#include <cstdlib>
#include <filesystem>

#include "core/startup.h"
#include "game/game_album.h"
#include "platform/widget/button.h"
#include "shell_fixture.h"

namespace duster {
namespace {

// The first node called `name` below `g`, depth first.
pf::NodePtr find(const pf::Group& g, const std::string& name) {
  for (const auto& c : g.children()) {
    if (c->name == name) return c;
    if (auto sub = std::dynamic_pointer_cast<pf::Group>(c))
      if (auto n = find(*sub, name)) return n;
  }
  return nullptr;
}

class EndToEnd : public ShellTest {
 public:
  ~EndToEnd() override { startup.reset(); }
  void launch() {
    // The previous run's scenes are left first, as when the app quits.
    rt->scenes().add<BareScene>("quit");
    rt->scenes().go_to("quit");
    startup.reset();
    app.reset();
    app = std::make_unique<App>(*rt);
    StartupHooks hooks;
    hooks.load_stats = load_stats;
    hooks.register_scenes = register_scenes;
    startup = std::make_unique<Startup>(*app, hooks, StartupOptions{false});
    startup->launch();
    h.advance(1000);
  }
  void tap_named(const std::string& name) {
    auto n = find(*rt->scenes().current()->view(), name);
    ASSERT_TRUE(n) << name << " in " << rt->scenes().current_name();
    tap(*n);
    h.advance(800);
  }
  GameAlbum& album() { return *dynamic_cast<GameAlbumScene*>(rt->scenes().current())->album(); }
  pf::NodePtr first_piece() {
    auto page = std::dynamic_pointer_cast<Object>(item(album(), "page_1"));
    return item(*page, "puzzle_1");
  }
  std::unique_ptr<Startup> startup;
};

TEST_F(EndToEnd, APieceBoughtInTheAlbumIsOwnedAfterARestart) {
  launch();
  ASSERT_EQ(rt->scenes().current_name(), "menu");
  tap_named("play_button");
  ASSERT_EQ(rt->scenes().current_name(), "game_town");
  tap_named("button_album");
  ASSERT_EQ(rt->scenes().current_name(), "game_album");
  EXPECT_EQ(first_piece()->fill.a, 0.1f);
  tap(*first_piece());
  h.advance(700);
  auto popup = album().interface->top_popup();
  ASSERT_TRUE(popup);
  tap(*item(*popup, "touch"));
  h.advance(800);
  EXPECT_EQ(app->stats->data->coins, 3);
  EXPECT_EQ(first_piece()->fill.a, 1);

  launch();
  EXPECT_EQ(app->stats->data->coins, 3);
  tap_named("play_button");
  tap_named("button_album");
  ASSERT_EQ(rt->scenes().current_name(), "game_album");
  EXPECT_EQ(first_piece()->fill.a, 1) << "owned: in full colour";
  tap(*first_piece());
  h.advance(700);
  EXPECT_FALSE(album().interface->top_popup());
  // Back to the town by the back key, then home by the back key.
  EXPECT_TRUE(h.key("back"));
  h.advance(800);
  EXPECT_EQ(rt->scenes().current_name(), "game_town");
  EXPECT_TRUE(h.key("back"));
  h.advance(800);
  EXPECT_EQ(rt->scenes().current_name(), "menu");
  EXPECT_TRUE(h.errors().empty());
}

class Screenshot : public ShellTest {
 public:
  Screenshot() : ShellTest(pf::test::HarnessOptions{.offscreen = true}) {}
};

TEST_F(Screenshot, AnAlbumPageWithThePurchasePopup) {
  boot();
  register_scenes(*app);
  rt->scenes().go_to("game_album");
  h.advance(400);
  auto& a = *dynamic_cast<GameAlbumScene*>(rt->scenes().current())->album();
  auto page = std::dynamic_pointer_cast<Object>(item(a, "page_1"));
  tap(*item(*page, "sticker_2"));
  h.advance(800);
  const char* dir = std::getenv("DUSTER_BUILD_DIR");
  // Into the build tree when the test runs under CTest, else the harness's own folder.
  const std::filesystem::path file = (dir ? std::filesystem::path(dir) : h.documents()) / "game_album_popup.png";
  ASSERT_TRUE(h.screenshot(file.string()));
  EXPECT_GT(std::filesystem::file_size(file), 20000u);
}

}  // namespace
}  // namespace duster
