// The Windows bridge's host events, and the extension host's rules that the
// stand-in SDKs rely on: pending answers die with their extension, the call
// record stays bounded, reports reach the listener handed over.
#include "lib_ads/providers/windows_bridge.h"
#include "tests/lib_ads_adapters/adapter_fixture.h"

namespace duster::test {
namespace {

using J = pf::Json;

TEST_F(AdapterTest, WindowsBridgeRaisesOneHostEventPerCall) {
  rt.bus().set_recording(true);
  auto bridge = rt.extensions().add<WindowsBridge>(kNativeBridge);
  struct Case {
    const char* operation;
    J args;
    J event;
  };
  const Case cases[] = {
      {"loadAdmob", J::array({"unit-1", "smart"}), {{"name", "showAdMobBanner"}, {"ad_unit_id", "unit-1"}, {"ad_mode", "smart"}}},
      {"loadAdmob", J::array({"destroy", "smart"}), {{"name", "removeAdMobBanner"}}},
      {"loadAdmobInterstitial", J::array({"unit-2", 7}),
       {{"name", "showAdMobInterstitial"}, {"ad_unit_id", "unit-2"}, {"ad_mode", 7}}},
      {"removeAdmobBanner", J::array(), {{"name", "removeAdMobBanner"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    const size_t before = rt.bus().recorded().size();
    EXPECT_TRUE(bridge->call(c.operation, c.args).is_null());  // at once, nobody listening
    ASSERT_EQ(rt.bus().recorded().size(), before + 1);
    EXPECT_EQ(rt.bus().recorded().back(), c.event);
  }
  for (const char* absent : {"Admob", "Chartboost", "Fyber", "Packages"}) EXPECT_FALSE(bridge->offers(absent));
}

TEST_F(AdapterTest, PendingAnswersDieWithTheirExtension) {
  boot();
  auto first = install_admob();
  first->latency_ms = 500;
  first->call("load_interstitial", {"unit"});
  auto stub = rt.extensions().add<pf::StubExtension>("plugin.other");
  stub->emit("ping", {{"name", "pong"}}, 500);
  stub->call("ping");
  rt.extensions().remove("plugin.other");
  install_admob();  // replaces the first
  h.advance(1000);
  EXPECT_TRUE(events("AdmobEvent").empty());
  EXPECT_TRUE(events("pong").empty());
  EXPECT_FALSE(first->holds("interstitial"));
}

TEST_F(AdapterTest, CallRecordIsBounded) {
  boot();
  auto s = install_admob();
  const size_t n = pf::Extension::kCallLogLimit * 3;
  for (size_t i = 0; i < n; ++i) s->call("SetDebugMode", {static_cast<int>(i)});
  EXPECT_LE(s->calls().size(), pf::Extension::kCallLogLimit);
  EXPECT_EQ(s->calls().back().args, J::array({static_cast<int>(n - 1)}));  // the newest kept
}

TEST_F(AdapterTest, NetworkSdkReportsToTheListenerHandedOver) {
  boot();
  auto o = admob_sdk_options();
  o.listener_operation = "initialize";
  auto s = install("plugin.listener", o);
  s->latency_ms = pf::NetworkSdk::kDuringCall;
  s->call("load_interstitial");  // no listener yet: dropped, but loaded
  EXPECT_TRUE(s->holds("interstitial"));
  std::vector<J> heard;
  s->call("initialize", J::array(), [&](const J& e) { heard.push_back(e); });
  s->call("show_interstitial");
  h.advance(300);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0]["status"], "opened");
  EXPECT_EQ(heard[1]["status"], "closed");
  EXPECT_TRUE(events("AdmobEvent").empty());  // nothing on the bus
  s->call("show_interstitial");               // used up: nothing more
  h.advance(300);
  EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
}  // namespace duster::test
