#pragma once
// The filter effects that content from outside (a server's layout template)
// may name, each with the parameters it may set. Such content names effects
// and parameters as data; only what this catalogue lists reaches a node, so
// a name the platform does not know, or a parameter the effect does not
// have, is refused with a debug line instead of being passed on.
//
// A parameter is named by its path: nested records of the content join
// their keys with "." ("horizontal.size"). Each listed path says what it
// sets on the node: a parameter slot of the registered effect, or the
// node's blur size.
//
//   const EffectCatalog& c = default_effect_catalog();
//   c.apply(*image, effects, "filter.custom.water_shader", {{"amount", 0.3}}, log);
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display/effects.h"

namespace pf {

class Log;
class Node;

struct CatalogEffect {
  enum class Kind {
    Registered,   // a kernel of the FilterEffects registry, by its full name
    ColorFilter,  // one of the colour filters ("filter.grayscale", "filter.invert")
    Blur,         // the node's Gaussian blur
  };
  std::string name;    // as content names it
  Kind kind = Kind::Registered;
  std::string target;  // Registered/ColorFilter: the name set_effect takes
  // Parameter path -> what it sets: a slot name of the registered effect,
  // or "blur" (the blur size in points).
  std::map<std::string, std::string, std::less<>> params;
};

class EffectCatalog {
 public:
  // Adds or replaces an entry.
  void add(CatalogEffect effect);
  const CatalogEffect* find(std::string_view name) const;
  // Gives the node the named effect and sets the listed parameters. An
  // unknown name leaves the node as it was, writes a debug line and answers
  // false; a parameter the entry does not list is a debug line and skipped.
  // A registered effect that is not registered (yet) counts as unknown.
  bool apply(Node& n, const FilterEffects& effects, std::string_view name,
             const std::vector<std::pair<std::string, double>>& params, Log& log) const;

 private:
  std::map<std::string, CatalogEffect, std::less<>> entries_;
};

// The largest blur, in points, that content from outside gives a node. The
// layouts there are use 7 to 64 (64 is also what a blur that is no number
// stands for); twice that leaves room, and anything wider only spends
// pictures on a glow that has faded to nothing.
inline constexpr double kMaxContentBlur = 128;
// `size` brought into 0 .. kMaxContentBlur, with a debug line when it was
// larger.
double content_blur(double size, Log& log);

// The effects of this platform: the three custom effects that the game
// registers ("filter.custom.flag_shader", "filter.custom.flag_shader_h",
// "filter.custom.water_shader"; parameters amount, intensity, speed,
// offset), the colour filters ("filter.grayscale", "filter.greyscale",
// "filter.invert"; no parameters) and "filter.blur" (parameter "size").
const EffectCatalog& default_effect_catalog();

}  // namespace pf
