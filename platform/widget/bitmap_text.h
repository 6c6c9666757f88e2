#pragma once
// Text drawn from a bitmap font: a picture of glyphs and a description of
// where each glyph lies (docs/formats/bitmap_font.md). A text is a group of
// one image per glyph, laid along a baseline and scaled from the font's
// size to the text's.
//
//   auto font = BitmapFont::load(display, "lib_ads/lib_ads_tovira/open_sans_regular_64");
//   auto t = new_bitmap_text(display, parent, font, "12 000", 15);
//   t->set_anchor(0, 1);  t->set_color({0.75f, 0.75f, 0.75f, 1});
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/node.h"
#include "platform/display/texture.h"

namespace pf {

class Display;

struct BitmapGlyph {
  double x = 0, y = 0, width = 0, height = 0;  // in the page picture, font pixels
  double xoffset = 0, yoffset = 0, xadvance = 0;
  int page = 0;
};

class BitmapFont {
 public:
  // Reads `path` (".fnt" added when it has no extension) and its pages from
  // the resource folder; null with a debug line when the description is
  // missing or unreadable. A missing page picture draws its glyphs as
  // placeholders.
  static std::shared_ptr<BitmapFont> load(Display& display, const std::string& path);
  // Parses the description text; pages are left to the caller.
  static std::shared_ptr<BitmapFont> parse(const std::string& text);

  double size = 0;        // the size the glyphs were drawn at
  double lineHeight = 0;  // font pixels
  double base = 0;        // baseline, from the top of a line
  double scaleW = 0;      // width of the page pictures as described
  std::map<uint32_t, BitmapGlyph> glyphs;
  std::map<std::pair<uint32_t, uint32_t>, double> kerning;
  std::vector<std::string> page_files;
  std::vector<std::shared_ptr<Texture>> pages;

  // Width of `text` in font pixels (one line).
  double measure(const std::string& text) const;
};

class BitmapText : public Group {
 public:
  void set_text(std::string text);
  void set_font_size(double size);
  void set_color(Color c);
  // Places the text's box (width x line height) so that this fraction of it
  // sits at the node's position; (0, 0) top-left, (0, 1) bottom-left.
  void set_anchor(double ax, double ay);
  const std::string& text() const { return text_; }
  // The box in points.
  double text_width() const;
  double text_height() const;

 private:
  friend std::shared_ptr<BitmapText> new_bitmap_text(Display&, Group*, std::shared_ptr<BitmapFont>, const std::string&,
                                                     double);
  void layout();
  std::shared_ptr<BitmapFont> font_;
  std::string text_;
  double size_ = 12, ax_ = 0.5, ay_ = 0.5;
  Color color_{1, 1, 1, 1};
};

// A one-line text at `size` points in `font` (null: an empty text) in
// `parent` (null: the stage).
std::shared_ptr<BitmapText> new_bitmap_text(Display& display, Group* parent, std::shared_ptr<BitmapFont> font,
                                            const std::string& text, double size);

}  // namespace pf
