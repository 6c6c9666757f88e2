#include "lib_ads/providers/tovira/creative_view.h"

#include <algorithm>
#include <cmath>

#include "core/app.h"
#include "core/parental_gate.h"
#include "lib_ads/providers/tovira/xp_files.h"
#include "platform/display/display.h"
#include "platform/display/effect_catalog.h"
#include "platform/display/look.h"
#include "platform/display/sprite.h"
#include "platform/render/renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/storage.h"
#include "platform/widget/bitmap_text.h"

namespace duster::tovira {

namespace {

constexpr const char* kTag = "LIB_ADS_TOVIRA";
constexpr const char* kFolder = "lib_ads/lib_ads_tovira/";
// Items built from one layout. Each is an object drawn every frame while
// the ad is up; the richest layout known has 16.
constexpr size_t kMaxItems = 64;
// Blurred fills of one view. Each works a picture of its own (up to 2048
// pixels a side for a rectangle, a megapixel for an image); layouts blur
// one glow.
constexpr int kMaxBlurredFills = 8;
// The largest side of anything a layout draws, in screens (the screen's
// longer side). The largest real item is the backdrop, the size of the
// screen; twice that leaves room for bleeds and zooms. Past it a software
// renderer spends the frame on pixels nobody sees: its scaled copies work
// every pixel of the whole object, seen or not.
constexpr double kMaxDrawnScreens = 2;

std::optional<double> num(const pf::Json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  return it == j.end() ? std::nullopt : pf::to_number(*it);
}
double num_or(const pf::Json& j, const char* key, double fallback) { return num(j, key).value_or(fallback); }
std::string text(const pf::Json& j, const char* key) {
  if (!j.is_object()) return "";
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}
bool has(const pf::Json& j, const char* key) { return j.is_object() && j.contains(key) && !j.at(key).is_null(); }
// Present and not false: 0 and "" count as set.
bool shown(const pf::Json& j, const char* key) {
  return has(j, key) && !(j.at(key).is_boolean() && !j.at(key).get<bool>());
}

// A colour from a list of 3 or 4 components from 0 to 1.
std::optional<pf::Color> colour(const pf::Json& list) {
  if (!list.is_array() || list.size() < 3 || list.size() > 4) return std::nullopt;
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < list.size(); ++i) {
    auto v = pf::to_number(list[i]);
    if (!v) return std::nullopt;
    c[i] = static_cast<float>(std::clamp(*v, 0.0, 1.0));
  }
  return pf::Color{c[0], c[1], c[2], c[3]};
}

// The node's bounds in its parent's coordinates.
pf::Bounds drawn_bounds(const pf::Node& n) { return n.bounds_through(n.local_transform()); }

bool holds_objects(const pf::Node& n) { return dynamic_cast<const pf::Group*>(&n) != nullptr; }
bool has_fill(const pf::Node& n) {
  return dynamic_cast<const pf::RectNode*>(&n) || dynamic_cast<const pf::ImageNode*>(&n);
}

// The parameters of a layout's effect as paths: nested records join their
// keys with ".".
void flatten(const pf::Json& j, const std::string& prefix, std::vector<std::pair<std::string, double>>& out,
             App& app) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string path = prefix.empty() ? it.key() : prefix + "." + it.key();
    if (it->is_object()) flatten(*it, path, out, app);
    else if (auto v = pf::to_number(*it)) out.emplace_back(path, *v);
    else app.log(kTag, "effect parameter \"" + path + "\" is not a number; ignored");
  }
}

}  // namespace

Measures screen_measures(App& app) {
  auto& d = app.rt.display();
  Measures m{d.contentWidth() - 2 * d.screenOriginX(), d.contentHeight() - 2 * d.screenOriginY()};
  if (app.tovira_settings.value("orientation", std::string()) != "landscape") {
    const auto& safe = app.rt.native().device().safe_area;
    m.H = std::max(0.0, m.H - safe.top - safe.bottom);
  }
  return m;
}

std::vector<Band> layout_bands(const pf::Json& layout, double W, double H) {
  std::vector<Band> bands;
  const std::string type = layout.is_object() && layout.contains("type") ? pf::to_text(layout["type"]) : "portrait";
  const bool portrait = type == "portrait";
  if (!portrait && type != "landscape") return bands;
  const double full = portrait ? H : W;
  const double edge = full / 2;
  double cursor = -edge, total = 0;
  const pf::Json blocks = layout.is_object() ? layout.value("blocks", pf::Json()) : pf::Json();
  if (blocks.is_array()) {
    for (const auto& block : blocks) {
      const double start = cursor;
      double end;
      const double size = num_or(block, portrait ? "h" : "w", 0);
      if (size > 0) {
        cursor += size, total += size;
        end = std::min(cursor, edge);
      } else {
        end = edge, total = full;
      }
      bands.push_back(portrait ? Band{-W / 2, W / 2, start, end} : Band{start, end, -H / 2, H / 2});
      if (total >= full) break;
    }
  }
  if (bands.empty()) bands.push_back({-W / 2, W / 2, -H / 2, H / 2});
  return bands;
}

std::string grouped_count(double value) {
  std::string s = pf::number_text(value);
  size_t begin = s.starts_with('-') ? 1 : 0, end = begin;
  while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
  for (size_t i = end; i > begin + 3; i -= 3) s.insert(i - 3, " ");
  return s;
}

std::array<int, 5> star_frames(double rating) {
  const int t = static_cast<int>(std::clamp(std::floor(rating * 10 + 0.5), 0.0, 50.0));
  std::array<int, 5> f{};
  for (int i = 1; i <= 5; ++i) f[i - 1] = i <= t / 10 ? 11 : i == t / 10 + 1 ? t % 10 + 1 : 1;
  return f;
}

// ---- the view ----

CreativeView::CreativeView(App& a, Measures m) : Object(a, true, m.W + 2, m.H + 2), measures(m) {}

std::weak_ptr<CreativeView> CreativeView::weak_self() {
  return std::static_pointer_cast<CreativeView>(shared_from_this());
}

CreativeViewPtr new_creative_view(App& app, const CreativeViewArgs& args) {
  const pf::Json& t = args.template_data;
  if (!t.is_object() || !t.contains("layout") || !t["layout"].is_object() || !args.assets_data.is_object() ||
      !args.assets_data.contains("assets") || !args.assets_data["assets"].is_object())
    return nullptr;
  auto view = std::make_shared<CreativeView>(app, screen_measures(app));
  app.rt.display().stage()->insert(view);
  view->create(args);
  return view;
}

void CreativeView::create(const CreativeViewArgs& args) {
  assets_data_ = args.assets_data;
  suffix_ = args.suffix;
  action_url = text(assets_data_, "url");
  view_url = text(assets_data_, "url_view");
  for (const char* l : {"back", "main", "front"}) add_layer(l);
  const pf::Json& layout = args.template_data["layout"];
  bands_ = layout_bands(layout, measures.W, measures.H);

  struct Entry {
    double z;
    std::string key;
    size_t index;
    const pf::Json* item;
  };
  std::vector<Entry> entries;
  const pf::Json items = layout.value("items", pf::Json());
  if (items.is_object() || items.is_array()) {
    size_t i = 0;
    for (auto it = items.begin(); it != items.end(); ++it, ++i) {
      if (!it->is_object()) continue;
      entries.push_back({num(*it, "z").value_or(1), items.is_object() ? it.key() : std::to_string(i + 1), i, &*it});
    }
  }
  // Equal z: by key (list entries by their place), so one template always
  // draws the same way.
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.z != b.z) return a.z < b.z;
    return items.is_object() ? a.key < b.key : a.index < b.index;
  });
  if (entries.size() > kMaxItems) {
    app.log(kTag, "layout of " + std::to_string(entries.size()) + " items: the first " + std::to_string(kMaxItems) +
                      " in drawing order are built");
    entries.resize(kMaxItems);
  }
  const pf::Json& assets = assets_data_["assets"];
  int64_t rank = 0;
  for (const Entry& e : entries) build_item(e.key, *e.item, rank, assets, items);
  bound_drawn_sizes(*this, pf::Affine{});
  start(true);
}

void CreativeView::bound_drawn_sizes(const pf::Group& group, const pf::Affine& to_view) {
  const double most = kMaxDrawnScreens * std::max(measures.W, measures.H);
  for (const pf::NodePtr& child : group.children()) {
    const pf::Affine m = to_view * child->local_transform();
    if (auto* inner = dynamic_cast<const pf::Group*>(child.get())) {
      bound_drawn_sizes(*inner, m);
      continue;
    }
    const pf::Bounds b = child->bounds_through(m);
    const double side = std::max(b.width(), b.height());
    if (side <= most) continue;
    if (!std::isfinite(side)) {
      app.log(kTag, "an object of the layout is too large to draw: hidden");
      child->isVisible = false;
      continue;
    }
    app.log(kTag, "an object of the layout drawn " + pf::number_text(side) + " points wide: scaled down to " +
                      pf::number_text(most));
    child->xScale *= most / side;
    child->yScale *= most / side;
  }
}

pf::GroupPtr CreativeView::parent_for(const pf::Json& item) {
  const std::string layer_name = has(item, "layer") ? pf::to_text(item["layer"]) : "main";
  pf::GroupPtr layer = layers.count(layer_name) ? layers[layer_name] : add_layer(layer_name);
  if (!layer) return nullptr;
  layer->x = num_or(item, "layer_x", 0);
  layer->y = num_or(item, "layer_y", 0);
  if (!has(item, "group")) return layer;
  const std::string group_name = pf::to_text(item["group"]);
  pf::GroupPtr group;
  if (auto it = groups.find(group_name); it != groups.end()) {
    group = it->second;  // stays in the layer in which it was made
  } else {
    group = app.rt.display().new_group(layer.get());
    groups[group_name] = group;
  }
  group->x = num_or(item, "group_x", 0);
  group->y = num_or(item, "group_y", 0);
  return group;
}

pf::NodePtr CreativeView::control_target(const pf::Json& item) {
  const std::string table = text(item, "object");
  if (!has(item, "object_id")) return nullptr;
  const pf::Json& id = item["object_id"];
  const std::string name = pf::to_text(id);
  if (table == "items") {
    // Ranks are whole numbers from 1; any other number names no rank (and
    // one beyond the range of ranks would not convert).
    if (auto n = pf::to_number(id); n && *n >= 1 && *n <= double(kMaxItems) && *n == std::floor(*n)) {
      if (auto it = this->items.find(Key{static_cast<int64_t>(*n)}); it != this->items.end()) return it->second;
    }
    auto it = this->items.find(Key{name});
    return it == this->items.end() ? nullptr : it->second;
  }
  if (table == "layers") return layers.count(name) ? layers[name] : nullptr;
  if (table == "groups") return groups.count(name) ? groups[name] : nullptr;
  return nullptr;
}

void CreativeView::build_item(const std::string& key, const pf::Json& item, int64_t& rank, const pf::Json& assets,
                              const pf::Json& items) {
  auto& d = app.rt.display();
  const std::string type = has(item, "type") ? pf::to_text(item["type"]) : "image";
  pf::GroupPtr parent = parent_for(item);
  if (!parent) return;
  const double w = num_or(item, "w", measures.W), h = num_or(item, "h", measures.H);
  pf::NodePtr object;
  if (type == "control") {
    object = control_target(item);
  } else if (type == "rect") {
    auto r = d.new_rect(parent.get(), w, h);
    r->fill = colour(item.value("color", pf::Json())).value_or(pf::Color{1, 1, 1, 1});
    object = r;
  } else if (type == "image") {
    const std::string asset = has(item, "asset") ? pf::to_text(item["asset"]) : "";
    if (!asset.empty() && assets.contains(asset) && assets[asset].is_string()) {
      auto file = asset_file(assets[asset].get<std::string>(), suffix_);
      if (!file) {
        app.log(kTag, "image of asset \"" + asset + "\" has no plain file name; skipped");
      } else if (const std::string path = std::string(kCacheFolder) + file->file; app.rt.storage().exists(path)) {
        object = d.new_image(parent.get(), path, w, h, pf::ImageBase::Documents);
      }
    }
  } else if (type == "rating") {
    pf::Json params = item;
    for (const char* k : {"rating_value", "users_value", "rating_show", "users_show"}) {
      if (assets_data_.contains(k)) params[k] = assets_data_[k];
      else params.erase(k);
    }
    object = new_rating_widget(app, params, parent.get());
  }
  if (!object) return;

  const bool control = type == "control";
  const std::string position = has(item, "position") ? pf::to_text(item["position"]) : "fixed";
  const bool forced_fixed = has(item, "group") && !control;
  if (position == "relative" && !forced_fixed) place_relative(*object, item, holds_objects(*object));
  else if (position == "fixed" || forced_fixed) place_fixed(*object, item);
  object->x += num_or(item, "offset_x", 0);
  object->y += num_or(item, "offset_y", 0);
  if (pf::truthy(item, "fix_coords")) fix_coords(*object);

  if (has(item, "touch_id")) {
    const std::string id = pf::to_text(item["touch_id"]);
    if (id == "close" || id == "action" || id == "block") {
      std::weak_ptr<CreativeView> self = weak_self();
      std::weak_ptr<pf::Node> weak_obj = object;
      object->add_touch_listener([self, weak_obj, id](pf::TouchEvent& e) {
        auto v = self.lock();
        auto o = weak_obj.lock();
        return v && o ? v->touch(e, o, id) : true;
      });
    } else {
      app.log(kTag, "unknown touch_id \"" + id + "\" of item " + key + "; ignored");
    }
  }
  if (has_fill(*object)) apply_fill_effect(*object, item);
  if (item.contains("custom_params") && item["custom_params"].is_object())
    apply_custom_params(*object, item["custom_params"]);
  if (!control) {
    fields(*object).params["idx"] = ++rank;
    this->items[Key{rank}] = object;
  }
  // The wobble: an entry of the items keyed by this item's asset with
  // animate the number 1 (the text "1" does not count).
  const std::string asset = has(item, "asset") ? pf::to_text(item["asset"]) : "";
  if (!asset.empty() && items.is_object() && items.contains(asset)) {
    const pf::Json& marker = items[asset];
    if (marker.is_object() && marker.contains("animate") && marker["animate"].is_number() &&
        marker["animate"].get<double>() == 1)
      animate_action_button(object);
  }
}

void CreativeView::place_relative(pf::Node& n, const pf::Json& item, bool holds) {
  Band band{-measures.W / 2, measures.W / 2, -measures.H / 2, measures.H / 2};
  if (auto b = num(item, "block"); b && *b >= 1 && *b <= static_cast<double>(bands_.size()) && *b == std::floor(*b))
    band = bands_[static_cast<size_t>(*b) - 1];
  const bool align = holds || pf::truthy(item, "block_align");
  const bool space = text(item, "align_mode") == "space";
  auto* sized = dynamic_cast<pf::SizedNode*>(&n);
  if (align) {
    const pf::Bounds b = drawn_bounds(n);
    auto aligned = [&](double lo, double hi, double size, double frac, double centre, double origin) {
      const double o = origin - centre;
      return space ? lo + size / 2 + frac * std::max(0.0, (hi - lo) - size) + o : lo + frac * (hi - lo) + o;
    };
    n.x = aligned(band.x_min, band.x_max, b.width(), num_or(item, "align_x", 0.5), (b.xMin + b.xMax) / 2, n.x);
    n.y = aligned(band.y_min, band.y_max, b.height(), num_or(item, "align_y", 0.5), (b.yMin + b.yMax) / 2, n.y);
    return;
  }
  auto axis = [&](const char* lo_key, const char* hi_key, const char* anchor_key, double lo, double hi,
                  double& pos, double* anchor) {
    double a;
    if (pf::truthy(item, lo_key)) a = num_or(item, anchor_key, 0), pos = lo;
    else if (pf::truthy(item, hi_key)) a = num_or(item, anchor_key, 1), pos = hi;
    else a = num_or(item, anchor_key, 0.5), pos = 0;
    if (anchor) *anchor = a;
  };
  axis("left", "right", "anchor_x", band.x_min, band.x_max, n.x, sized ? &sized->anchorX : nullptr);
  axis("top", "bottom", "anchor_y", band.y_min, band.y_max, n.y, sized ? &sized->anchorY : nullptr);
}

void CreativeView::place_fixed(pf::Node& n, const pf::Json& item) {
  if (dynamic_cast<pf::SizedNode*>(&n)) {
    n.anchorX = num_or(item, "anchor_x", 0.5);
    n.anchorY = num_or(item, "anchor_y", 0.5);
  }
  n.x = num_or(item, "x", 0);
  n.y = num_or(item, "y", 0);
}

void CreativeView::fix_coords(pf::Node& n) {
  // Bounds in view coordinates: the parents between are offsets only.
  pf::Affine m = n.local_transform();
  for (const pf::Group* p = n.parent(); p && p != this; p = p->parent()) m = p->local_transform() * m;
  const pf::Bounds b = n.bounds_through(m);
  const double W = measures.W, H = measures.H;
  if (b.xMin < -W / 2) n.x += -W / 2 - b.xMin;
  else if (b.xMax > W / 2) n.x -= b.xMax - W / 2;
  if (b.yMin < -H / 2) n.y += -H / 2 - b.yMin;
  else if (b.yMax > H / 2) n.y -= b.yMax - H / 2;
}

void CreativeView::apply_fill_effect(pf::Node& n, const pf::Json& item) {
  if (has(item, "blur")) {
    pf::set_blur(n, pf::content_blur(item["blur"].is_number() ? item["blur"].get<double>() : 64, app.rt.log()));
  } else {
    const pf::Json effect = item.value("effect", pf::Json());
    if (!effect.is_object() || !effect.contains("name")) return;
    std::vector<std::pair<std::string, double>> params;
    if (effect.contains("params") && effect["params"].is_object()) flatten(effect["params"], "", params, app);
    pf::default_effect_catalog().apply(n, app.rt.renderer().effects(), pf::to_text(effect["name"]), params,
                                       app.rt.log());
  }
  if (n.look && n.look->blur > 0 && ++blurred_fills_ > kMaxBlurredFills) {
    app.log(kTag, "more than " + std::to_string(kMaxBlurredFills) + " blurred fills: this one is drawn sharp");
    pf::set_blur(n, 0);
  }
}

void CreativeView::apply_custom_params(pf::Node& n, const pf::Json& params) {
  for (auto it = params.begin(); it != params.end(); ++it) {
    const std::string& k = it.key();
    if (k == "color") {
      if (auto c = colour(*it)) n.fill = *c;
      else app.log(kTag, "custom_params color is not a list of 3 or 4 numbers; ignored");
      continue;
    }
    if (std::find_if(kCustomProperties.begin(), kCustomProperties.end(), [&](const char* p) { return k == p; }) ==
        kCustomProperties.end()) {
      app.log(kTag, "custom_params \"" + k + "\" is not a property a template may set; ignored");
      continue;
    }
    if (k == "isVisible") {
      n.isVisible = pf::truthy(*it);
      continue;
    }
    auto v = pf::to_number(*it);
    if (!v) {
      app.log(kTag, "custom_params \"" + k + "\" is not a number; ignored");
      continue;
    }
    if (k == "anchorX") n.anchorX = *v;
    else if (k == "anchorY") n.anchorY = *v;
    else n.set_property(k, *v);
  }
}

void CreativeView::animate_action_button(const pf::NodePtr& object) {
  if (!has_fill(*object)) return;  // only four movable corners wobble
  const double W = measures.W, H = measures.H;
  const double f = (W > H ? W <= 480 : W <= 320) ? 0.03 : 0.04;
  const pf::Bounds b = drawn_bounds(*object);
  wobble(object, f * b.width(), f * b.height(), true);
}

void CreativeView::wobble(std::weak_ptr<pf::Node> weak, double dx, double dy, bool out) {
  auto n = weak.lock();
  if (!n || destroyed()) return;
  const double s = out ? 1 : 0;
  pf::TweenProps props = {{"x1", -dx * s}, {"y1", -dy * s}, {"x2", -dx * s}, {"y2", dy * s},
                          {"x3", dx * s},  {"y3", dy * s},  {"x4", dx * s},  {"y4", -dy * s}};
  std::weak_ptr<CreativeView> self = weak_self();
  start_transition(Key{n.get()}, n, std::move(props),
                   {.time = 750, .onComplete = [self, weak, dx, dy, out] {
                      if (auto v = self.lock()) v->wobble(weak, dx, dy, !out);
                    }});
}

bool CreativeView::touch(pf::TouchEvent& e, const pf::NodePtr& object, const std::string& touch_id) {
  if (touch_id == "block" || closed_) return true;
  auto& input = app.rt.input();
  if (e.phase == "began") {
    pressed_ = object.get();
    input.set_focus(object);
    return true;
  }
  if ((e.phase == "ended" || e.phase == "cancelled") && pressed_ == object.get()) {
    pressed_ = nullptr;
    input.release_focus(object.get());
    if (touch_id == "close") {
      close(false);
    } else if (touch_id == "action" && e.phase == "ended" && object->contentBounds().contains(e.x, e.y)) {
      // Only a release on the button, as a button's press is everywhere in
      // the game: a stray drag across the ad opens nothing.
      if (!app.parental_gate) app.parental_gate = std::make_unique<ParentalGate>(app);
      std::weak_ptr<CreativeView> self = weak_self();
      app.parental_gate->show_dialog({.success_callback = [self] {
        auto v = self.lock();
        if (!v || v->closed_) return;
        // An address the system refuses was not taken: no click.
        const bool opened = !v->action_url.empty() && v->app.rt.native().open_url(v->action_url);
        if (!opened) v->app.log(kTag, "action address refused: " + v->action_url.substr(0, 200));
        v->close(opened);
      }});
    }
  }
  return true;
}

void CreativeView::close(bool clicked) {
  if (closed_) return;
  closed_ = true;
  if (pressed_) app.rt.input().release_all_focus(), pressed_ = nullptr;
  auto keep = shared_from_this();  // on_close may drop the last owner
  if (on_close) on_close(clicked);
  destroy();
}

bool CreativeView::key(const pf::KeyEvent& e) {
  if (!back_button_enabled) return true;
  const std::string back = app.rt.native().device().is_simulator() ? "q" : "back";
  if (e.keyName != back) return false;
  if (e.phase == "down") close(false);
  return true;
}

void CreativeView::start(bool on) {
  cancel_timer(Key{std::string("enable_back_button")});
  if (key_listener_) app.rt.input().remove_key_listener(key_listener_), key_listener_ = 0;
  back_button_enabled = false;
  if (!on) return;
  std::weak_ptr<CreativeView> self = weak_self();
  key_listener_ = app.rt.input().add_key_listener([self](const pf::KeyEvent& e) {
    auto v = self.lock();
    return v ? v->key(e) : false;
  });
  start_timer(Key{std::string("enable_back_button")}, 1000, [self] {
    if (auto v = self.lock()) v->back_button_enabled = true;
  });
}

void CreativeView::on_destroy() { start(false); }

// ---- the rating widget ----

std::shared_ptr<RatingWidget> new_rating_widget(App& app, const pf::Json& params, pf::Group* parent) {
  auto& d = app.rt.display();
  auto w = std::make_shared<RatingWidget>(app);
  w->params = params;
  (parent ? parent : d.stage().get())->insert(w);
  const double item_width = num_or(params, "item_width", 205);
  const double x0 = -item_width / 2;
  if (shown(params, "rating_show")) {
    if (auto value = num(params, "rating_value")) {
      const double scale = num_or(params, "stars_scale", 0.695);
      const double min_x = num_or(params, "stars_min_x", 7), max_x = num_or(params, "stars_max_x", 74);
      const double s = 20 * scale, dd = s - 4 * scale;
      const double first = x0 + min_x + dd / 2;
      const double room = (max_x - min_x) - 5 * dd;
      const double gap = room > 0 ? room / 4 : 0;
      const auto frames = star_frames(*value);
      for (int i = 1; i <= 5; ++i) {
        auto star = make_sprite(app, std::string(kFolder) + "star_rate.png", "lib_ads.lib_ads_tovira.star_rate", "",
                                w.get());
        if (!star) continue;
        star->setFrame(frames[i - 1]);
        star->xScale = star->yScale = scale;
        star->x = first + (i - 1) * (dd + gap);
        star->y = -dd / 2;
        w->items[Key{"star_" + std::to_string(i)}] = star;
      }
    }
  }
  if (shown(params, "users_show")) {
    if (auto value = num(params, "users_value")) {
      auto icon = d.new_image(w.get(), std::string(kFolder) + "person_icon.png", 11, 11);
      icon->anchorX = 0, icon->anchorY = 1;
      icon->x = x0 + num_or(params, "text_min_x", 81);
      icon->y = 0;
      w->items[Key{"users_icon"}] = icon;
      const double size = num_or(params, "font_size", 15);
      const pf::Color grey{191 / 255.f, 191 / 255.f, 191 / 255.f, 1};
      const pf::Color tint = colour(params.value("font_color", pf::Json())).value_or(grey);
      const double tx = icon->x + num_or(params, "text_offset_x", 14), ty = num_or(params, "text_offset_y", 3);
      const std::string count = grouped_count(*value);
      pf::NodePtr label;
      if (auto font = pf::BitmapFont::load(d, std::string(kFolder) + "open_sans_regular_64")) {
        auto t = pf::new_bitmap_text(d, w.get(), font, count, size);
        t->set_anchor(0, 1);
        t->set_color(tint);
        label = t;
      } else {
        // Without the bitmap font the count still shows, in the bold face.
        auto t = d.new_text(w.get(), count, "OpenSans-Bold", size);
        t->anchorX = 0, t->anchorY = 1;
        t->fill = tint;
        label = t;
      }
      label->x = tx, label->y = ty;
      w->items[Key{"users_cnt"}] = label;
    }
  }
  return w;
}

}  // namespace duster::tovira
