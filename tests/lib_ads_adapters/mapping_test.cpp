// Every mapping row of every table-driven network, replayed through its
// stand-in SDK: the result event, the log action and the rewarded cache.
#include "tests/lib_ads_adapters/adapter_fixture.h"

namespace duster::test {
namespace {

using J = pf::Json;

// One report of a network's SDK and what must come of it.
struct Row {
  const char* network;
  const char* type;
  const char* status;
  const char* event;   // "" : no result
  // Empty in the same rows as `event`, since without a result there is no action to compare.
  const char* action;
  J success;           // null: no success field
  bool info;           // the report's `info` is passed on
  const char* log;     // "" : nothing logged
  J cache;             // null: the rewarded cache untouched
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of `Row`.
// A failing parameter then prints as "admob banner/noads" instead of a dump of raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.network << " " << r.type << "/" << r.status; }

using namespace table_words;

// The networks differ in small ways that the rows pin down. An interstitial on screen is "opened"
// for three of them but "displayed" for AppLovin, whose "opened" must do nothing. A video broken
// off is "show_video_aborted", but "show_video_cancelled" for AppLovin. Only AdMob and AdColony
// write the rewarded cache, on "loaded" and "noads". The `info` text is passed on for a "noads" of
// interstitials and native ads, not of banners or rewarded videos.
const Row kRows[] = {
    {"admob", "interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
    {"admob", "interstitial", "noads", I, "preload", F, true, "interstitial_noads", U},
    {"admob", "interstitial", "closed", I, "closed", U, false, "interstitial_closed", U},
    {"admob", "interstitial", "opened", I, "displayed", U, false, "interstitial_displayed", U},
    {"admob", "interstitial", "clicked", "", "", U, false, "interstitial_clicked", U},
    {"admob", "banner", "loaded", B, "show", T, false, "banner_loaded", U},
    {"admob", "banner", "noads", B, "show", F, false, "banner_noads", U},
    {"admob", "banner", "clicked", "", "", U, false, "banner_clicked", U},
    {"admob", "rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", T},
    {"admob", "rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", F},
    {"admob", "rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
    {"admob", "rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error", U},
    {"admob", "rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted", U},
    {"admob", "rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U},
    {"admob", "rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked", U},
    {"admob", "native_ad", "loaded", N, "preload", T, false, "", U},
    {"admob", "native_ad", "noads", N, "preload", F, true, "", U},
    {"admob", "native_ad", "closed", N, "closed", U, false, "", U},
    {"admob", "native_ad", "opened", N, "displayed", U, false, "", U},
    {"admob", "native_ad", "clicked", "", "", U, false, "", U},

    {"ironsource", "interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
    {"ironsource", "interstitial", "noads", I, "preload", F, true, "interstitial_noads", U},
    {"ironsource", "interstitial", "closed", I, "closed", U, false, "interstitial_closed", U},
    {"ironsource", "interstitial", "opened", I, "displayed", U, false, "interstitial_displayed", U},
    {"ironsource", "interstitial", "clicked", "", "", U, false, "interstitial_clicked", U},
    {"ironsource", "rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", U},
    {"ironsource", "rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", U},
    {"ironsource", "rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
    {"ironsource", "rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error", U},
    {"ironsource", "rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted", U},
    {"ironsource", "rewardedVideo", "opened", V, "displayed", U, false, "rewarded_displayed", U},
    {"ironsource", "rewardedVideo", "closed", V, "closed", U, false, "rewarded_closed", U},
    {"ironsource", "rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked", U},
    {"ironsource", "banner", "loaded", B, "show", T, false, "banner_loaded", U},
    {"ironsource", "banner", "noads", B, "show", F, false, "banner_noads", U},
    {"ironsource", "banner", "clicked", "", "", U, false, "banner_clicked", U},
    {"ironsource", "rewardedVideo", "show_video_started", "", "", U, false, "", U},  // AdMob's word, not ironSource's

    {"adcolony", "interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
    {"adcolony", "interstitial", "noads", I, "preload", F, true, "interstitial_noads", U},
    {"adcolony", "interstitial", "closed", I, "closed", U, false, "interstitial_closed", U},
    {"adcolony", "interstitial", "opened", I, "displayed", U, false, "interstitial_displayed", U},
    {"adcolony", "interstitial", "displayed", "", "", U, false, "", U},
    {"adcolony", "interstitial", "clicked", "", "", U, false, "interstitial_clicked", U},
    {"adcolony", "rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", T},
    {"adcolony", "rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", F},
    {"adcolony", "rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
    {"adcolony", "rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error", U},
    {"adcolony", "rewardedVideo", "show_video_aborted", V, "playback_ended", F, false, "rewarded_aborted", U},
    {"adcolony", "rewardedVideo", "show_video_cancelled", "", "", U, false, "", U},
    {"adcolony", "rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U},
    {"adcolony", "rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked", U},
    {"adcolony", "init", "success", "", "", U, false, "", U},

    {"applovin", "interstitial", "loaded", I, "preload", T, false, "interstitial_loaded", U},
    {"applovin", "interstitial", "noads", I, "preload", F, true, "interstitial_noads", U},
    {"applovin", "interstitial", "closed", I, "closed", U, false, "interstitial_closed", U},
    {"applovin", "interstitial", "opened", "", "", U, false, "", U},
    {"applovin", "interstitial", "displayed", I, "displayed", U, false, "interstitial_displayed", U},
    {"applovin", "interstitial", "clicked", "", "", U, false, "interstitial_clicked", U},
    {"applovin", "rewardedVideo", "loaded", V, "preload", T, false, "rewarded_loaded", U},
    {"applovin", "rewardedVideo", "noads", V, "preload", F, false, "rewarded_noads", U},
    {"applovin", "rewardedVideo", "show_video_finished", V, "playback_ended", T, false, "rewarded_finished", U},
    {"applovin", "rewardedVideo", "show_video_error", V, "playback_ended", F, false, "rewarded_error", U},
    {"applovin", "rewardedVideo", "show_video_aborted", "", "", U, false, "", U},
    {"applovin", "rewardedVideo", "show_video_cancelled", V, "playback_ended", F, false, "rewarded_cancelled", U},
    {"applovin", "rewardedVideo", "show_video_started", V, "displayed", U, false, "rewarded_displayed", U},
    {"applovin", "rewardedVideo", "clicked", "", "", U, false, "rewarded_clicked", U},
    {"applovin", "init", "success", "", "", U, false, "", U},
};

// Takes the parameter from `WithParamInterface` rather than `TestWithParam`, because `AdapterTest`
// already brings the GoogleTest base class and a second one would make it ambiguous. `AdapterTest`
// itself stays free of parameters for the plain test below.
class Mapping : public AdapterTest, public ::testing::WithParamInterface<Row> {};

// Starts the adapter, discards what the start left behind, sends the row's single report through
// the SDK and compares what comes out.
TEST_P(Mapping, EachReportGivesItsResultLogAndCache) {
  const Row& row = GetParam();
  const std::string key = row.network;
  boot();
  install_network(key);
  auto& a = make(key);
  a.do_init({{"pid", "app"}, {"sid", "zone"}});
  // Stops the row here if the start failed. Rows that expect neither result nor log would
  // otherwise pass merely because nobody was listening. An unset flag counts as not started.
  ASSERT_TRUE(a.initialized.value_or(false));
  // The cache starts opposite to what the row writes (or set, to see it kept).
  a.rewarded_video_preloaded = row.cache.is_null() ? true : !row.cache.get<bool>();
  // Has to stand between the start and the report, so that events and log lines of the start are
  // not taken for the row's outcome.
  clear();
  // Carries the `info` text for all rows, also those with `info` false, so that there is something
  // to pass on by mistake.
  sdk->report(row.type, row.status, {{"info", "why"}});

  expect_outcome(key, row);
  // For AdMob's rewarded "loaded" the cache goes from false to true, for its "noads" from true to
  // false. For ironSource's "loaded" the column is null, so the cache starts true and has to be
  // true still.
  EXPECT_EQ(*a.rewarded_video_preloaded, row.cache.is_null() ? true : row.cache.get<bool>());
}

// Makes one test of each row, numbered by its position in the table, so a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(EveryRow, Mapping, ::testing::ValuesIn(kRows));

// Each of the four events departs from a valid report in one field: a foreign provider, another
// event name, an unknown status, no type. They go straight to the handler and not over the bus, so
// the wrong event name reaches the adapter too and must be turned away there.
TEST_F(AdapterTest, ReportsOfOtherNetworksAndUnknownStatusesAreIgnored) {
  for (const std::string key : {"admob", "ironsource", "adcolony", "applovin"}) {
    // The four networks share the same checks, so the trace is what tells which one failed.
    SCOPED_TRACE(key);
    boot();
    install_network(key);
    auto& a = make(key);
    a.do_init({{"pid", "app"}, {"sid", "zone"}});
    clear();
    const std::string name = sdk->options().event_name;
    for (const J& e : {J{{"name", name}, {"provider", "other"}, {"type", "interstitial"}, {"status", "loaded"}},
                       J{{"name", "OtherEvent"}, {"provider", key}, {"type", "interstitial"}, {"status", "loaded"}},
                       J{{"name", name}, {"provider", key}, {"type", "interstitial"}, {"status", "expired"}},
                       J{{"name", name}, {"provider", key}, {"status", "loaded"}}})
      a.on_adsRequest(e);
    // One check after all four events is enough, as a result from any of them would still be in
    // the list.
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(analytics().empty());
  }
}

}  // namespace
}  // namespace duster::test
