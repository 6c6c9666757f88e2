// End to end through the game binary on its default store, with the ad
// hosts pointed at a loopback ad server: the toilet of the bathroom played
// to its end (the bathroom's own script, seed 6), whose end popup shows an
// in-house interstitial; the back key closes it and the popup pays its coin.
// It works in a temporary folder, kept for a look when the test fails. With
// DUSTER_E2E_SCREENSHOT set it also leaves build/lib_ads_inhouse_e2e.png.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/display/texture.h"
#include "tests/lib_ads_inhouse/inhouse_fixture.h"
#include "tests/lib_ads_inhouse/xp_server.h"

namespace duster::test {
namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The bathroom's play-through up to the last brush stroke of the toilet.
std::string toilet_until_its_end(const fs::path& source) {
  std::istringstream in(read_file(source / "tests/bathroom/toilet_playthrough.script"));
  std::string out, line;
  while (std::getline(in, line)) {
    double ms = 0;
    if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%lf", &ms) != 1 || ms <= 77000) out += line + "\n";
  }
  return out;
}

TEST(InhouseEndToEnd, AFinishedMinigameShowsAnInhouseInterstitial) {
  const fs::path binary = kBuildDir / "dusterlings";
  if (!fs::exists(binary)) GTEST_SKIP() << "no game binary in this build";

  XpServer server;
  const std::string img = server.host() + "/img/";
  pf::Json hook = {{"p", "tovira"}, {"pid", "xp_e2e"}, {"sid", ""}, {"tid", ""}, {"pr", 1}, {"ty", "interstitial"},
                   {"s", 1}, {"cap", "1"}, {"mid", 0}, {"fpe", 0}, {"v", "9"}, {"par", ""}};
  server.settings({{"a", "dusterlings"}, {"eu", "0"}, {"uh", "6"}, {"h", "minigame_finished,minigame_exit"},
                   {"tba", "120"}, {"s", {{"play", {hook}}}}});
  pf::Json creative = fixture_json("creative_basic.json");
  creative["assets"] = {{"icon", img + "icon.png"}, {"banner", img + "banner.png"}, {"button", img + "button.png"}};
  server.creative({{"success", true}, {"request_id", "E2E"}, {"assets", creative}});
  std::string tmpl = (fs::temp_directory_path() / "duster-inhouse-e2e-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(tmpl.data()));
  const fs::path work = tmpl;
  fs::create_directories(work / "docs" / "xpcache");
  // The template and the images are in the cache already, as after an
  // earlier run: the headless game runs its frames back to back, far
  // faster than the real time a chain of downloads needs, so the creative
  // must be ready within one answer to come before the mini-game's end
  // (the downloads themselves are the provider tests' business).
  const fs::path res = kBuildDir / "res";
  std::ofstream(work / "docs" / "xpcache" / "layout_basic") << fixture_json("layout_basic.json").dump();
  for (const char* n : {"icon", "banner", "button"}) {
    const std::string pic = read_file(res / (std::string(n) == "icon" ? "cross_v3/bakery_buddies-hd.png"
                                                                       : "cross_icon/xp_download_now_red-hd.png"));
    std::ofstream(work / "docs" / "xpcache" / (std::string(n) + "-hd.png"), std::ios::binary) << pic;
  }

  // A picture costs drawing every frame off-screen (minutes instead of
  // seconds), so it is taken only when asked for: DUSTER_E2E_SCREENSHOT=1.
  const bool picture = std::getenv("DUSTER_E2E_SCREENSHOT") != nullptr;
  const fs::path shot = kBuildDir / "lib_ads_inhouse_e2e.png";
  fs::remove(shot);
  std::ofstream(work / "play.script") << toilet_until_its_end(kSourceDir)
                                      << (picture ? "85800 screenshot " + shot.string() + "\n" : "")
                                      << "87500 key back\n"
                                      << "91000 tap 240 242\n";
  const std::string host = server.host();
  const std::string cmd = binary.string() + " --headless --run-for 93000 --seed 6 --debug --documents " +
                          (work / "docs").string() + " --script " + (work / "play.script").string() +
                          " --setting network_mode=http:// --setting lib_ads_settings_host=" + host +
                          " --setting tovira_xp_host=" + host + " 2>&1";
  std::string out;
  {
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
  }
  std::ofstream(work / "output.txt") << out;
  {
    std::ofstream log(work / "server.txt");
    for (const auto& t : server.log()) log << t << "\n";
  }
  auto has = [&](const std::string& s) { return out.find(s) != std::string::npos; };
  EXPECT_FALSE(has("Runtime error")) << "see " << (work / "output.txt");
  // The provider filled, the popup's request showed the creative, the back
  // key closed it.
  EXPECT_TRUE(has("[status] => loaded"));
  EXPECT_TRUE(has("[status] => displayed"));
  EXPECT_TRUE(has("[status] => closed"));
  EXPECT_FALSE(has("[status] => clicked"));
  EXPECT_GE(server.requests("&cn=loaded&rid=E2E").size(), 1u);  // and the next preload
  EXPECT_EQ(server.requests("&cn=displayed&rid=E2E").size(), 1u);
  EXPECT_EQ(server.requests("ref=ref&asku=").size(), 1u);
  EXPECT_TRUE(server.requests("/img/").empty());  // the cache served them
  EXPECT_TRUE(server.requests("&tpl=").empty());

  // The popup paid the mini-game's coin once the ad had closed.
  const size_t closed = out.find("[status] => closed");
  ASSERT_NE(closed, std::string::npos);
  EXPECT_NE(out.find("Saving stats", closed), std::string::npos) << "see " << (work / "output.txt");
  if (!HasFailure()) fs::remove_all(work);
  if (!picture) return;
  // The picture shows the creative: its backdrop colour and the red close
  // square in the top right corner.
  std::string error;
  auto t = pf::Texture::load(shot.string(), error);
  ASSERT_TRUE(t) << error;
  const double s = t->width / 480.0;
  auto px = [&](double x, double y) { return t->pixel(int(x * s), int(y * s)); };
  EXPECT_NEAR(px(400, 120).b, 0.45 * 255, 4);
  EXPECT_GT(px(465, 15).r, 200);
  EXPECT_LT(px(465, 15).g, 60);
}

}  // namespace
}  // namespace duster::test
