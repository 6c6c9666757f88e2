#pragma once
// The fuzz targets of the readers of outside input, one function each; the
// binary runs the one named by the link it is started through
// ("fuzz_<name>"). Each takes an input as the text its reader is given:
// a server's answer, a cached copy or a state file.
#include <string_view>

namespace duster::fuzz {

using Target = void (*)(std::string_view input);

struct NamedTarget {
  const char* name;
  Target run;
  const char* what;
};

void json_text(std::string_view input);
void base64_text(std::string_view input);
void image_file(std::string_view input);
void ad_settings_answer(std::string_view input);
void inhouse_answer(std::string_view input);
void inhouse_template(std::string_view input);
void remote_config_answer(std::string_view input);
void promo_feed(std::string_view input);
void more_games_list(std::string_view input);
void privacy_notice(std::string_view input);
void session_file(std::string_view input);
void options_file(std::string_view input);
void notifications_file(std::string_view input);
void ads_data_file(std::string_view input);

inline constexpr NamedTarget kTargets[] = {
    {"json", json_text, "the depth-limited JSON parse and the lenient one"},
    {"base64", base64_text, "Base64 decoding (the progress store's records)"},
    {"image", image_file, "a downloaded image: its header, the whole-file check and the decode"},
    {"ad_settings", ad_settings_answer, "the ad settings answer, its cached copy and the waterfalls"},
    {"inhouse_answer", inhouse_answer, "the in-house ad server's creative answer, up to the shown creative"},
    {"inhouse_template", inhouse_template, "the in-house layout template answer and cached copy, up to the shown creative"},
    {"remote_config", remote_config_answer, "the remote configuration answer"},
    {"promo_feed", promo_feed, "the promotion feed answer and its stored copy, icon and carousel"},
    {"more_games", more_games_list, "the more-games list answer and its stored copy, up to the grid"},
    {"privacy_notice", privacy_notice, "the privacy notice answer, up to the strip"},
    {"session", session_file, "\"session.dat\" at start"},
    {"options", options_file, "\"options.data\" (the rate dialog's state)"},
    {"notifications", notifications_file, "\"local_notifications.json\" at start"},
    {"ads_data", ads_data_file, "\"lib_ads_data.json\" at the ad library's start"},
};

}  // namespace duster::fuzz
