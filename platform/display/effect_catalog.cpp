/*
 * Turns effect names and parameters supplied as data into changes on a node, passing on only what
 * the table lists. In apply the lookup comes first, then the effect is set, and the parameters
 * follow last, because setting an effect puts its parameters back to their defaults. The default
 * table is built on first use and shared by later callers.
 */
#include "platform/display/effect_catalog.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/display/look.h"

namespace pf {

namespace {
constexpr const char* kTag = "DISPLAY";

EffectCatalog make_default() {
  EffectCatalog c;
  for (const char* n : {"flag_shader", "flag_shader_h", "water_shader"}) {
    const std::string full = std::string("filter.custom.") + n;
    // The slot names on the right must match the registered effect's paramNames, or
    // set_effect_param changes nothing.
    c.add({.name = full,
           .kind = CatalogEffect::Kind::Registered,
           .target = full,
           .params = {{"amount", "amount"}, {"intensity", "intensity"}, {"speed", "speed"}, {"offset", "offset"}}});
  }
  for (const char* n : {"filter.grayscale", "filter.greyscale", "filter.invert"})
    c.add({.name = n, .kind = CatalogEffect::Kind::ColorFilter, .target = n, .params = {}});
  c.add({.name = "filter.blur", .kind = CatalogEffect::Kind::Blur, .target = "", .params = {{"size", "blur"}}});
  return c;
}
}  // namespace

void EffectCatalog::add(CatalogEffect effect) {
  std::string name = effect.name;
  entries_[name] = std::move(effect);
}

const CatalogEffect* EffectCatalog::find(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

bool EffectCatalog::apply(Node& n, const FilterEffects& effects, std::string_view name,
                          const std::vector<std::pair<std::string, double>>& params, Log& log) const {
  const CatalogEffect* e = find(name);
  // Checked before set_effect, which clears the node's effect on an unknown name, whereas a
  // refusal here must leave the node as it was.
  if (e && e->kind == CatalogEffect::Kind::Registered && !effects.find(e->target)) e = nullptr;
  if (!e) {
    log.debug(kTag, "effect \"" + std::string(name) + "\" is not one this platform offers; ignored");
    return false;
  }
  if (e->kind == CatalogEffect::Kind::Blur) {
    clear_effect(n);
    // Stands unless a "size" parameter replaces it in the loop below.
    set_blur(n, 64);
  } else if (!set_effect(n, effects, e->target, log)) {
    return false;
  }
  for (const auto& [path, value] : params) {
    auto p = e->params.find(path);
    if (p == e->params.end()) {
      log.debug(kTag, "effect \"" + e->name + "\" has no parameter \"" + path + "\"; ignored");
      continue;
    }
    if (p->second == "blur") set_blur(n, content_blur(value, log));
    else set_effect_param(n, effects, p->second, value);
  }
  return true;
}

double content_blur(double size, Log& log) {
  // A negative size becomes 0 and 128 passes without a log line, while 200 is logged and returned
  // as 128.
  if (!(size > kMaxContentBlur)) return std::max(size, 0.0);
  char line[96];
  std::snprintf(line, sizeof line, "blur %g is larger than content may ask: drawn at %g", size, kMaxContentBlur);
  log.debug(kTag, line);
  return kMaxContentBlur;
}

const EffectCatalog& default_effect_catalog() {
  static const EffectCatalog catalog = make_default();
  return catalog;
}

}  // namespace pf
