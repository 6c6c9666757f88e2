/*
 * Reads a text description of a bitmap font and lays out strings as one image node per glyph.
 * parse() turns the lines into glyph, kerning and page tables, and load() adds the page textures.
 * BitmapText discards and rebuilds its images in layout() whenever the text, size or anchor
 * changes. Glyph measures stay in font pixels and are scaled by text size over font size only when
 * used.
 */
#include "platform/widget/bitmap_text.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/display/display.h"

namespace pf {

namespace {

// "key=value" pairs of one description line; quoted values lose the quotes.
std::map<std::string, std::string> fields(const std::string& line) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    size_t eq = line.find('=', i);
    if (eq == std::string::npos) break;
    // The key is the word just before the sign, which skips the leading tag: "char id=65 x=3"
    // yields id and x.
    size_t k = line.rfind(' ', eq);
    std::string key = line.substr(k == std::string::npos ? 0 : k + 1, eq - (k == std::string::npos ? 0 : k + 1));
    std::string value;
    if (eq + 1 < line.size() && line[eq + 1] == '"') {
      size_t close = line.find('"', eq + 2);
      value = line.substr(eq + 2, close == std::string::npos ? std::string::npos : close - eq - 2);
      // Continuing after the closing quote keeps spaces and equals signs inside a quoted value
      // from being read as new pairs. Without a closing quote the value takes the rest of the
      // line.
      i = close == std::string::npos ? line.size() : close + 1;
    } else {
      size_t end = line.find(' ', eq);
      value = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
      i = end == std::string::npos ? line.size() : end;
    }
    out[key] = value;
  }
  return out;
}

double num(const std::map<std::string, std::string>& f, const char* key) {
  auto it = f.find(key);
  if (it == f.end()) return 0;
  // std::stod throws on text that is no number or is out of range; such a value counts as 0, like
  // a missing key.
  try {
    return std::stod(it->second);
  } catch (...) {
    return 0;
  }
}

// Code points of UTF-8 text; a broken sequence gives U+FFFD for its byte.
std::vector<uint32_t> code_points(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte announces, or -1 if it cannot start a
    // sequence. For C3 A9, n is 1, the mask below is 0x1F, and 3 << 6 | 0x29 gives U+00E9.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size()) {
      out.push_back(0xFFFD), ++i;
      continue;
    }
    uint32_t cp = n == 0 ? c : c & (0x3F >> n);
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // After a broken sequence only the lead byte is skipped, so a valid character right behind it
    // is still read.
    i += ok ? n + 1 : 1;
  }
  return out;
}

}  // namespace

std::shared_ptr<BitmapFont> BitmapFont::parse(const std::string& text) {
  auto f = std::make_shared<BitmapFont>();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string tag = line.substr(0, line.find(' '));
    auto kv = fields(line);
    if (tag == "info") f->size = std::abs(num(kv, "size"));
    else if (tag == "common") f->lineHeight = num(kv, "lineHeight"), f->base = num(kv, "base"), f->scaleW = num(kv, "scaleW");
    else if (tag == "page") {
      auto id = static_cast<size_t>(num(kv, "id"));
      // Limits how far an id can grow the list. Ids that were skipped keep an empty file name.
      if (id < 256) {
        if (f->page_files.size() <= id) f->page_files.resize(id + 1);
        f->page_files[id] = kv["file"];
      }
    } else if (tag == "char") {
      BitmapGlyph g{num(kv, "x"), num(kv, "y"), num(kv, "width"), num(kv, "height"), num(kv, "xoffset"),
                    num(kv, "yoffset"), num(kv, "xadvance"), static_cast<int>(num(kv, "page"))};
      f->glyphs[static_cast<uint32_t>(num(kv, "id"))] = g;
    } else if (tag == "kerning") {
      f->kerning[{static_cast<uint32_t>(num(kv, "first")), static_cast<uint32_t>(num(kv, "second"))}] = num(kv, "amount");
    }
  }
  // The size must be positive because the text's scale divides by it.
  if (f->size <= 0 || f->glyphs.empty()) return nullptr;
  if (f->lineHeight <= 0) f->lineHeight = f->size;
  return f;
}

std::shared_ptr<BitmapFont> BitmapFont::load(Display& display, const std::string& path) {
  std::filesystem::path p = path;
  if (!p.has_extension()) p += ".fnt";
  std::ifstream in(std::filesystem::path(display.resource_dir()) / p);
  std::stringstream text;
  if (in) text << in.rdbuf();
  auto f = in ? parse(text.str()) : nullptr;
  if (!f) {
    display.log().debug("DISPLAY", "bitmap font missing or unreadable: " + p.string());
    return nullptr;
  }
  // Page files are looked up beside the description. An unnamed page still takes a slot, so a
  // glyph's page number stays a valid index.
  for (const std::string& file : f->page_files)
    f->pages.push_back(file.empty() ? nullptr : display.texture((p.parent_path() / file).string()));
  return f;
}

// Glyphs the font lacks add no width and do not become prev, so kerning joins their neighbours.
// layout() follows the same rules and must keep doing so, or anchored text would sit off its box.
double BitmapFont::measure(const std::string& text) const {
  double w = 0;
  uint32_t prev = 0;
  for (uint32_t cp : code_points(text)) {
    auto g = glyphs.find(cp);
    if (g == glyphs.end()) continue;
    auto k = kerning.find({prev, cp});
    w += g->second.xadvance + (k == kerning.end() ? 0 : k->second);
    prev = cp;
  }
  return w;
}

// A string measuring 320 font pixels in a size 64 font is 320 * 15 / 64 = 75 wide at size 15.
double BitmapText::text_width() const { return font_ ? font_->measure(text_) * size_ / font_->size : 0; }
double BitmapText::text_height() const { return font_ ? font_->lineHeight * size_ / font_->size : 0; }

void BitmapText::set_text(std::string text) {
  text_ = std::move(text);
  layout();
}

void BitmapText::set_font_size(double size) {
  size_ = size;
  layout();
}

void BitmapText::set_color(Color c) {
  // Kept for the images that later layouts make; the existing ones are recoloured in place, as no
  // position changes.
  color_ = c;
  for (auto& g : children()) g->fill = c;
}

void BitmapText::set_anchor(double ax, double ay) {
  ax_ = ax, ay_ = ay;
  layout();
}

void BitmapText::layout() {
  while (numChildren()) child(0)->removeSelf();
  if (!font_ || removed_) return;
  double k = size_ / font_->size;
  // The anchor shifts the origin: with ax_ 0.5 and a width of 75 the pen starts at -37.5, and ay_
  // 1 puts the whole line height above the node.
  double pen = -ax_ * text_width(), top = -ay_ * text_height();
  uint32_t prev = 0;
  for (uint32_t cp : code_points(text_)) {
    auto it = font_->glyphs.find(cp);
    if (it == font_->glyphs.end()) continue;
    const BitmapGlyph& g = it->second;
    auto kern = font_->kerning.find({prev, cp});
    if (kern != font_->kerning.end()) pen += kern->second * k;
    prev = cp;
    // A glyph without a picture, such as a space, gets no image but still moves the pen below.
    if (g.width > 0 && g.height > 0) {
      auto img = std::make_shared<ImageNode>();
      auto page = g.page >= 0 && g.page < static_cast<int>(font_->pages.size()) ? font_->pages[g.page] : nullptr;
      // A "-hd" page holds the same glyphs at more pixels.
      double px = page && font_->scaleW > 0 ? page->width / font_->scaleW : 1;
      img->texture = page;
      // Only the source rectangle uses px: a page described as 512 wide but loaded at 1024 gives
      // px 2, so x 30 is read from 60 while the drawn size stays the same.
      img->src_x = static_cast<int>(g.x * px), img->src_y = static_cast<int>(g.y * px);
      // At least one pixel, since the cast could cut a thin glyph down to nothing.
      img->src_w = std::max(1, static_cast<int>(g.width * px)), img->src_h = std::max(1, static_cast<int>(g.height * px));
      img->set_size(g.width * k, g.height * k);
      img->anchorX = img->anchorY = 0;
      img->x = pen + g.xoffset * k, img->y = top + g.yoffset * k;
      img->fill = color_;
      insert(img);
    }
    pen += g.xadvance * k;
  }
}

std::shared_ptr<BitmapText> new_bitmap_text(Display& display, Group* parent, std::shared_ptr<BitmapFont> font,
                                            const std::string& text, double size) {
  auto t = std::make_shared<BitmapText>();
  (parent ? *parent : *display.stage()).insert(t);
  // Font and size are set directly so that only set_text() triggers a layout. With a null font
  // that layout makes no images, but the text is kept.
  t->font_ = std::move(font);
  t->size_ = size;
  t->set_text(text);
  return t;
}

}  // namespace pf
