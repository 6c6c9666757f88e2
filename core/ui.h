#pragma once
// `ui`: a plain image button and a text label for quick developer screens.
// Nothing in the game loads it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/node.h"

namespace duster {

class App;

struct UiButtonParams {
  std::string defaultSrc;  // the rest image
  double defaultX = 0, defaultY = 0;
  std::string overSrc;     // the pressed image (optional)
  double overX = 0, overY = 0;
  std::optional<std::string> text;  // a label over the images
  double size = 20;
  std::string font;  // empty: the bold system font
  std::vector<double> textColor{255, 255, 255, 255};
  double offset = 0;     // the label's vertical offset
  bool outline = false;  // true: no eight-way black outline
  std::function<void()> onPress, onRelease;
  // Takes the place of both: "press" or "release", and the button's id.
  std::function<void(const std::string& phase, const std::string& id)> onEvent;
  bool multiClick = false;  // false: deaf after its first release
  double x = 0, y = 0;
  std::string id;
};

class UiButton : public pf::Group {
 public:
  UiButton(App& app, UiButtonParams params);
  const char* kind() const override { return "ui_button"; }
  // Replaces the label's text (shadow and outline included).
  void setText(const std::string& text);
  std::string id;
  pf::NodePtr rest, over;
  std::vector<std::shared_ptr<pf::TextNode>> label;  // outline, shadow, then the text

 private:
  friend std::shared_ptr<UiButton> newButton(App&, UiButtonParams, pf::Group*);
  bool touch(pf::TouchEvent& e);
  App& app_;
  UiButtonParams p_;
  bool listening_ = true;
};

// The button in `parent` (the stage when null).
std::shared_ptr<UiButton> newButton(App& app, UiButtonParams params, pf::Group* parent = nullptr);

struct UiLabelParams {
  // The box: left, top, width, height.
  double left = 0, top = 0, width = 0, height = 0;
  std::string text;
  std::string font;  // empty: the bold system font
  double size = 16;
  std::vector<double> textColor{255, 255, 255, 255};
  std::string align = "center";  // "left", "right" or "center"
};

class UiLabel : public pf::Group {
 public:
  UiLabel(App& app, UiLabelParams params);
  const char* kind() const override { return "ui_label"; }
  // New text, aligned as before.
  void setText(const std::string& text);
  // Colour components 0..255 (alpha optional).
  void setFillColor(const std::vector<double>& colour);
  std::shared_ptr<pf::TextNode> text;

 private:
  void place();
  UiLabelParams p_;
};

std::shared_ptr<UiLabel> newLabel(App& app, UiLabelParams params, pf::Group* parent = nullptr);

}  // namespace duster
