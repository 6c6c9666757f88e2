/*
 * Runs one loopback HTTP server in which each request is matched to an endpoint, recorded under
 * it, and answered either with the good document or with the one hostile answer that serve()
 * chose. Hostile JSON starts from the good body: it is parsed, changed in one place and dumped,
 * and large parts are spliced in afterwards as plain text. The test's thread and the server's
 * threads share the chosen answer and the request log under one mutex. A separate stop flag ends
 * endless answers when the object goes away, so serve() has to run before the request it is meant
 * for.
 */
#include "tests/hostile/maker_servers.h"

#include <chrono>
#include <thread>

#include "platform/data/json.h"
#include "tests/display/test_images.h"
#include "tests/hostile/hostile_answers.h"

namespace duster::test::hostile {

using pf::Json;

namespace {

constexpr size_t kMillion = 1000000;
// 50 << 20 is 52428800 bytes. It is only the padding, so a body that carries it is slightly
// longer.
constexpr size_t kFiftyMb = 50u << 20;
// A gzip answer that expands to 256 MiB, about half a megabyte on the wire:
// far past any limit, and small enough that without one it arrives whole
// before the answer's time-out.
constexpr size_t kBombChunk = 64u << 10;
// 268435456 / 65536 = 4096 chunks. Both sizes are powers of two, so the division leaves no rest.
constexpr size_t kBombChunks = (256u << 20) / kBombChunk;
// Stands in for a value or list of the good document, then replaced.
constexpr const char* kSlot = "\"@slot@\"";

// Bodies are held by shared pointer because a response goes on reading its bytes after the handler
// that made it has returned, and one body may serve several responses at once.
std::shared_ptr<const std::string> shared(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

// The static is built on the first call, and C++ makes that step thread-safe, so handlers on
// several threads may call this. The reference stays valid until the process ends.
const std::string& picture() {
  static const std::string png = pf::testing::png_bytes(64, 64);
  return png;
}

// kSlot includes the quotes, so the whole JSON string is swapped for raw JSON: {"rd":"@slot@"}
// with [[]] becomes {"rd":[[]]}. Only the first slot is replaced, and a text without one comes
// back unchanged. `with` is not escaped, so it must itself be valid JSON.
std::string replaced(std::string text, const std::string& with) {
  const auto at = text.find(kSlot);
  return at == std::string::npos ? text : text.replace(at, std::string(kSlot).size(), with);
}

// A record of `n` keys "k0".."k<n-1>", each holding `value`.
std::string keyed(const std::string& value, size_t n) {
  std::string out = "{";
  // The comma goes before every key but the first: n = 2 with the value 0 gives {"k0":0,"k1":0},
  // and n = 0 gives {}.
  for (size_t i = 0; i < n; ++i) out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + value;
  return out + "}";
}

// Answers `body` as it is, in pieces.
void send(httplib::Response& res, std::shared_ptr<const std::string> body, const std::string& type) {
  // httplib calls this after the handler has returned, so the lambda holds its own copy of the
  // pointer to keep the bytes alive. The full length is announced beforehand.
  res.set_content_provider(body->size(), type, [body](size_t offset, size_t length, httplib::DataSink& sink) {
    // The min keeps a read near the end inside the body: with 10 bytes left and 4096 asked for, 10
    // are written.
    return sink.write(body->data() + offset, std::min(length, body->size() - offset));
  });
}

}  // namespace

// Without a default case, a compiler that warns about switches can point out an enumerator that
// was added but not named here. The "?" covers values outside the enum.
const char* name_of(Endpoint e) {
  switch (e) {
    case Endpoint::remote_config: return "RemoteConfig";
    case Endpoint::ad_settings: return "AdSettings";
    case Endpoint::inhouse_creative: return "InhouseCreative";
    case Endpoint::inhouse_template: return "InhouseTemplate";
    case Endpoint::inhouse_image: return "InhouseImage";
    case Endpoint::promo_feed: return "PromoFeed";
    case Endpoint::promo_image: return "PromoImage";
    case Endpoint::more_games_list: return "MoreGamesList";
    case Endpoint::more_games_icon: return "MoreGamesIcon";
    case Endpoint::privacy_notice: return "PrivacyNotice";
  }
  return "?";
}

// The labels are not a plain respelling of the enumerators: junk_png and huge_png have labels that
// describe their content. A label therefore can't be derived from the enumerator.
const char* name_of(Answer a) {
  switch (a) {
    case Answer::good: return "Good";
    case Answer::nested_10k: return "Nested10k";
    case Answer::nested_100k: return "Nested100k";
    case Answer::million_entries: return "MillionEntries";
    case Answer::fifty_mb: return "FiftyMb";
    case Answer::gzip_bomb: return "GzipBomb";
    case Answer::truncated_png: return "TruncatedPng";
    case Answer::junk_png: return "JunkAfterSignature";
    case Answer::huge_png: return "Png12000x12000";
    case Answer::own_file_names: return "OwnFileNames";
    case Answer::version_line_break: return "VersionLineBreak";
    case Answer::never_ends: return "NeverEnds";
  }
  return "?";
}

// These are the endpoints whose good body is PNG bytes, not JSON. answer() uses this to choose the
// content type, the start of an endless answer and the kind of padding.
bool is_image(Endpoint e) {
  return e == Endpoint::inhouse_image || e == Endpoint::promo_image || e == Endpoint::more_games_icon;
}

// The order matters within one answer: hostile_json() numbers its entries by the index in this
// list, so entry 0 carries the first name. The list is built once and shared by reference.
const std::vector<std::string>& own_file_names() {
  static const std::vector<std::string> names = {
      "session.dat",           "options.data",         "local_notifications.json",
      "lib_ads_data.json",     "lib_ads_settings.json", "crosspromo_icon.json",
      "crosspromo_icon_local.json", "crosspromo_v3.json", "crosspromo_v3_version_local.json",
      "gdpr_notice.json",      "lab_ref.json",          "adid.json",
      "car_stats.db"};
  return names;
}

MakerServers::MakerServers() {
  auto server = std::make_unique<httplib::Server>();
  // Ten endpoints share nine routes, because the template is asked for on the creative's path and
  // told apart by a parameter. httplib matches a pattern against the whole path, so /tovira_xp.php
  // does not fall into /xp/.* and a picture is served under any name in its folder.
  const std::pair<const char*, Endpoint> routes[] = {
      {"/c/tovira_rc.php", Endpoint::remote_config},      {"/ads/get_settings_v3.php", Endpoint::ad_settings},
      {"/tovira_xp.php", Endpoint::inhouse_creative},     {R"(/xp/.*)", Endpoint::inhouse_image},
      {"/tovira_igxp.php", Endpoint::promo_feed},         {R"(/promo/.*)", Endpoint::promo_image},
      {"/kettlewise/list.php", Endpoint::more_games_list}, {R"(/new_icons/.*)", Endpoint::more_games_icon},
      {"/get_gdpr_config.php", Endpoint::privacy_notice}};
  for (const auto& [path, endpoint] : routes)
    server->Get(path, [this, e = endpoint](const httplib::Request& req, httplib::Response& res) {
      Endpoint which = e;
      // The parameters are tested in order, and the first one present decides. Requests with "ref"
      // or "cn" get a fixed reply here and never reach answer(), so they are not recorded and stay
      // good even while this endpoint is under test.
      if (e == Endpoint::inhouse_creative) {
        if (req.has_param("ref")) return res.set_content(R"({"success": true})", "application/json");
        if (req.has_param("cn")) return res.set_content("ok", "text/plain");
        if (req.has_param("tpl")) which = Endpoint::inhouse_template;
      }
      answer(which, req, res);
    });
  // The routes are in place before the server is handed over. The handlers hold `this`, so loop_
  // has to be destroyed before the state they use.
  loop_ = std::make_unique<pf::test::LoopbackServer>(std::move(server));
}

// The body of a destructor runs before the members are destroyed, so the flag is up by the time
// loop_ stops. Otherwise an endless answer could go on for as long as its client stayed connected.
MakerServers::~MakerServers() { *stopping_ = true; }

// Both fields change under one lock, so a request can't see the new endpoint with the old answer.
// Only one endpoint is hostile at a time: a second call for another one makes the first good
// again. The request log is kept.
void MakerServers::serve(Endpoint endpoint, Answer answer) {
  std::lock_guard lock(st_->mutex);
  st_->endpoint = endpoint;
  st_->answer = answer;
}

// Returns a copy taken under the lock, so the caller can read it while requests still arrive. An
// endpoint that was never asked gives an empty list.
std::vector<std::string> MakerServers::requests(Endpoint e) {
  std::lock_guard lock(st_->mutex);
  return st_->requests[e];
}

// This list is kept by hand: a picture or template name added to good_body() has to be added here
// as well.
std::vector<std::string> MakerServers::served_file_names() const {
  return {"icon.png", "icon-hd.png", "p_icon.png", "p_icon-hd.png", "p_land.png", "p_land-hd.png",
          "p_port.png", "p_port-hd.png", "mg.png", "mg-hd.png", "hostile_layout"};
}

std::string MakerServers::good_body(Endpoint e) const {
  // The documents carry this server's address, so the port has to be known before they are built.
  // The promo URLs begin with the scheme, while the in-house and more-games ones start at the
  // host.
  const std::string h = host();
  auto image = [&](const std::string& name) {
    return Json{{"image", "http://" + h + "/promo/" + name + ".png"},
                {"image_hd", "http://" + h + "/promo/" + name + "-hd.png"}, {"width", 34}, {"height", 34}};
  };
  Json doc;
  switch (e) {
    case Endpoint::remote_config:
      doc = {{"success", 1}, {"rd", "0"}, {"mg", "1"}, {"xp", "1"}, {"fod_not", "0"}, {"fod_ban", "0"}, {"fod_int", "0"}};
      break;
    case Endpoint::ad_settings:
      doc = {{"a", "dusterlings"}, {"eu", "0"}, {"uh", "6"}, {"h", "change_scene,minigame_finished,minigame_exit"},
             {"tba", "1"},
             {"s", {{"play", Json::array({{{"p", "tovira"}, {"pid", "xp_table"}, {"sid", ""}, {"tid", ""},
                                             {"pr", 1}, {"ty", "interstitial"}, {"s", 1}, {"cap", "9"}, {"mid", 0},
                                             {"fpe", 0}, {"v", "9"}, {"par", ""}}})}}}};
      break;
    case Endpoint::inhouse_creative:
      // This document and the template's depend on each other: tpl_version 1 equals the template's
      // version, and the asset key "icon" is the one that its icon item names.
      doc = {{"success", true},
             {"request_id", "H1"},
             {"assets", {{"template", "hostile_layout"}, {"tpl_version", 1}, {"assets", {{"icon", h + "/xp/icon.png"}}},
                         {"url", "https://store.test/app"}, {"url_view", ""}, {"sku", "com.test.app"},
                         {"rating_value", 4.5}, {"users_value", 1200}, {"rating_show", 1}, {"users_show", 1}}}};
      break;
    case Endpoint::inhouse_template:
      doc = {{"success", true},
             {"template",
              {{"version", 1},
               {"layout",
                {{"type", "portrait"},
                 {"blocks", Json::array({{{"h", 80}}, {{"h", 0}}})},
                 {"items",
                  {{"bg", {{"type", "rect"}, {"z", 0}, {"layer", "back"}, {"color", {0.1, 0.2, 0.4}}}},
                   {"icon", {{"asset", "icon"}, {"w", 60}, {"h", 60}, {"position", "relative"}, {"block", 1}}},
                   {"close",
                    {{"type", "rect"}, {"w", 30}, {"h", 30}, {"x", 200}, {"y", -140}, {"touch_id", "close"}, {"z", 5}}}}}}}}}};
      break;
    case Endpoint::promo_feed:
      doc = {{"assets_data", Json::array({{{"app_sku", "com.test.promo"},
                                            {"position", 1},
                                            {"app_name", "Promo"},
                                            {"app_url", "https://store.test/promo"},
                                            {"view_url", ""},
                                            {"icon", image("p_icon")},
                                            {"image_landscape", image("p_land")},
                                            {"image_portrait", image("p_port")}}})},
             {"control_data", {{"v", 1}}}};
      break;
    case Endpoint::more_games_list:
      doc = {{"version", 2},
             {"games", Json::array({{{"app_id", "mg_app"},
                                      {"app_name", "Other"},
                                      {"url_icon", h + "/icons/mg.png"},
                                      {"url_icon_hd", h + "/icons/mg-hd.png"},
                                      {"url_store", "play.google.com/store/apps/details?id=com.test.mg"}}})}};
      break;
    case Endpoint::privacy_notice:
      // In the C++ literal, \\n is a backslash and an n, not a line break. dump() escapes the
      // backslash, so the reader gets those two characters back after parsing.
      doc = {{"t", "Hostile table notice.\\nRead more."}, {"n", 1}, {"ttc", 60000}, {"pp", "https://privacy.test/p"}};
      break;
    case Endpoint::inhouse_image:
    case Endpoint::promo_image:
    case Endpoint::more_games_icon:
      // Returns the PNG bytes directly, past the dump() below that the JSON endpoints share.
      return picture();
  }
  return doc.dump();
}

// The good document with one value or list made hostile.
std::string MakerServers::hostile_json(Endpoint e, Answer a) const {
  // Needs an endpoint whose good body is JSON, since picture bytes do not parse. All later changes
  // are made to this fresh copy.
  Json doc = Json::parse(good_body(e));
  const std::string h = host();
  // Where each endpoint's deep value goes: a field that its reader keeps.
  auto slot_value = [&] {
    // custom_params is a new key on the icon item. The other cases overwrite a value that the good
    // document already has.
    switch (e) {
      case Endpoint::remote_config: doc["rd"] = "@slot@"; break;
      case Endpoint::ad_settings: doc["s"]["play"][0]["v"] = "@slot@"; break;
      case Endpoint::inhouse_creative: doc["request_id"] = "@slot@"; break;
      case Endpoint::inhouse_template: doc["template"]["layout"]["items"]["icon"]["custom_params"] = "@slot@"; break;
      case Endpoint::promo_feed: doc["control_data"] = "@slot@"; break;
      case Endpoint::more_games_list: doc["version"] = "@slot@"; break;
      case Endpoint::privacy_notice: doc["t"] = "@slot@"; break;
      default: break;
    }
  };
  switch (a) {
    case Answer::nested_10k:
    case Answer::nested_100k:
      slot_value();
      // The deep text goes in after dump(), so the Json object here never has to hold or walk
      // 100000 levels.
      return replaced(doc.dump(), nested(a == Answer::nested_10k ? 10000 : 100000));
    case Answer::million_entries: {
      std::string many;
      switch (e) {
        // This document has no list to fill, so the whole of it is replaced by a million keys.
        case Endpoint::remote_config: return keyed("0", kMillion);
        case Endpoint::ad_settings:
          doc["s"]["play"] = "@slot@";
          many = "[" + repeated(R"({"p":"tovira","pid":"x","pr":1,"ty":"interstitial","cap":"0"})", kMillion) + "]";
          break;
        case Endpoint::inhouse_creative:
          doc["assets"]["assets"] = "@slot@";
          // Each key is different, k0 to k999999, because equal keys could collapse into one entry
          // in the reader's map. They all point to the same picture.
          many = keyed("\"" + h + "/xp/icon.png\"", kMillion);
          break;
        case Endpoint::inhouse_template:
          doc["template"]["layout"]["items"] = "@slot@";
          many = keyed(R"({"type":"rect","w":2,"h":2})", kMillion);
          break;
        case Endpoint::promo_feed:
          doc["assets_data"] = "@slot@";
          many = "[" + repeated(Json{{"icon", {{"image_hd", "i.png"}}}, {"image_landscape", {{"image_hd", "l.png"}}}}.dump(), kMillion) + "]";
          break;
        case Endpoint::more_games_list:
          doc["games"] = "@slot@";
          many = "[" + repeated(R"({"url_icon":"i.png","url_icon_hd":"i.png"})", kMillion) + "]";
          break;
        case Endpoint::privacy_notice: {
          // A million lines, as the strip splits them: at each "\\n".
          std::string lines;
          for (size_t i = 0; i < kMillion; ++i) lines += "x\\n";
          // This goes in as a normal value, not through the slot, because the backslashes need
          // dump() to escape them. Each line is three characters, so the text is 3000000 long
          // before escaping.
          doc["t"] = lines;
          return doc.dump();
        }
        default: break;
      }
      return replaced(doc.dump(), many);
    }
    case Answer::fifty_mb:
      // The padding sits in an extra key at the top level, so every field of the good document is
      // still there and the body stays valid JSON.
      doc["padding"] = std::string(kFiftyMb, 'x');
      return doc.dump();
    case Answer::own_file_names: {
      const auto& names = own_file_names();
      if (e == Endpoint::promo_feed) {
        Json list = Json::array();
        for (size_t i = 0; i < names.size(); ++i) {
          // Starts from the good entry so that all other fields stay valid and only the file names
          // are unusual. The numbered app_sku, "com.test.own0" and up, keeps the entries distinct.
          Json entry = doc["assets_data"][0];
          entry["app_sku"] = "com.test.own" + std::to_string(i);
          for (const char* record : {"icon", "image_landscape", "image_portrait"})
            for (const char* field : {"image", "image_hd"}) entry[record][field] = "http://" + h + "/promo/" + names[i];
          list.push_back(entry);
        }
        doc["assets_data"] = list;
      } else if (e == Endpoint::more_games_list) {
        Json list = Json::array();
        for (size_t i = 0; i < names.size(); ++i)
          list.push_back({{"app_id", "own" + std::to_string(i)}, {"app_name", names[i]},
                          {"url_icon", h + "/icons/" + names[i]}, {"url_icon_hd", h + "/icons/" + names[i]},
                          {"url_store", "play.google.com/store/apps/details?id=com.test.own"}});
        doc["games"] = list;
      } else if (e == Endpoint::inhouse_creative) {
        // The assets get the keys a0 to a12, one for each of the 13 names. The template is renamed
        // too, because its name is another one that the game may use for a cached file.
        Json assets = Json::object();
        for (size_t i = 0; i < names.size(); ++i) assets["a" + std::to_string(i)] = h + "/xp/" + names[i];
        doc["assets"]["assets"] = assets;
        doc["assets"]["template"] = "session.dat";
      }
      return doc.dump();
    }
    case Answer::version_line_break:
      // The literal holds a real carriage return and line feed. dump() writes them as escapes, so
      // the JSON is valid and the reader gets the real line break back. Endpoints other than these
      // two return their good document.
      if (e == Endpoint::more_games_list) doc["version"] = "3\r\nX-Injected: 1";
      if (e == Endpoint::ad_settings) doc["s"]["play"][0]["v"] = "9\r\nX-Injected: 1";
      return doc.dump();
    default: return doc.dump();
  }
}

void MakerServers::answer(Endpoint e, const httplib::Request& req, httplib::Response& res) {
  Answer a;
  {
    // The lock covers only the log entry and the choice of answer. Building and sending a large
    // body happens outside it, so serve() and requests() don't have to wait for that.
    std::lock_guard lock(st_->mutex);
    st_->requests[e].push_back(req.target);
    a = st_->endpoint == e ? st_->answer : Answer::good;
  }
  const bool image = is_image(e);
  const std::string type = image ? "image/png" : "application/json";
  // Answers of one kind are made once per process: the big ones take a
  // moment to build.
  static std::mutex made_mutex;
  static std::map<std::pair<Endpoint, Answer>, std::shared_ptr<const std::string>> made;
  // make() runs only if this endpoint and answer have no body yet. The lock is held while it runs,
  // so a second request for the same body waits for it instead of building it again. The returned
  // pointer keeps the body alive on its own.
  auto body = [&](auto&& make) {
    std::lock_guard lock(made_mutex);
    auto& b = made[{e, a}];
    if (!b) b = shared(make());
    return b;
  };
  switch (a) {
    case Answer::good: return send(res, shared(good_body(e)), type);
    // The announced length is that of the half picture, so the transfer itself ends normally and
    // only decoding can notice the cut.
    case Answer::truncated_png: return send(res, shared(picture().substr(0, picture().size() / 2)), type);
    // The first 8 bytes are the PNG signature. With 4000 filler bytes the body is 4008 long, so it
    // passes a check of the signature alone.
    case Answer::junk_png: return send(res, shared(picture().substr(0, 8) + std::string(4000, 'j')), type);
    // At four bytes a pixel, 12000 x 12000 takes 576000000 bytes once decoded.
    case Answer::huge_png: return send(res, body([] { return blank_png(12000, 12000); }), type);
    case Answer::gzip_bomb: {
      // Whitespace after the document (JSON allows it), or zeros after the
      // picture: whole, it would still read.
      auto bomb = body([&] {
        return compressed(Wrapper::gzip, image ? picture() : good_body(e),
                          std::string(kBombChunk, image ? '\0' : ' '), kBombChunks, "");
      });
      // The body is already compressed, so the header is set by hand to tell the client to expand
      // it.
      res.set_header("Content-Encoding", "gzip");
      return send(res, bomb, image ? "image/png" : "application/octet-stream");
    }
    case Answer::never_ends: {
      // The start of the answer, then a blank every 20 ms for as long as the
      // game keeps the connection.
      const std::string start = image ? picture().substr(0, 8) : "{\"a\":";
      // Chunked, because there is no length to announce. `sent` lives in the mutable lambda and is
      // remembered between calls, so the start goes out once. The lambda shares ownership of the
      // stop flag, and returning false ends the answer.
      res.set_chunked_content_provider(type, [start, stop = stopping_, sent = false](size_t, httplib::DataSink& sink) mutable {
        if (*stop) return false;
        if (!sent) {
          sent = true;
          return sink.write(start.data(), start.size());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The flag is read again after the sleep, so nothing more is written once stopping has
        // begun during the wait.
        return !*stop && sink.write(" ", 1);
      });
      return;
    }
    case Answer::fifty_mb:
      // The complete picture comes first and the zeros follow it, so what is tested is the size of
      // the answer, not damaged image data.
      if (image) return send(res, body([] { return picture() + std::string(kFiftyMb, '\0'); }), type);
      return send(res, body([&] { return hostile_json(e, a); }), type);
    default: return send(res, body([&] { return hostile_json(e, a); }), type);
  }
}

}  // namespace duster::test::hostile
