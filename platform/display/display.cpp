/*
 * Fits the content area into the window, creates nodes under a given parent or the stage, and
 * supplies them with textures and fonts. Image paths and font names are first resolved to files,
 * and those files are the cache keys. Textures are cached weakly and live only while something
 * else holds them, while fonts stay open until the destructor. A missing resource is logged and
 * replaced by a fallback or a null result, so the factories still return a node.
 */
#include "platform/display/display.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "platform/core/log.h"

namespace pf {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "DISPLAY";
constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// What a missing font whose name asks for bold falls back to.
constexpr const char* kFallbackBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

bool names_bold(const std::string& name) {
  std::string lower(name);
  // tolower is undefined for negative values, which a plain char can hold in UTF-8 names, hence
  // the unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("bold") != std::string::npos;
}

bool is_file(const std::string& p) {
  // With an error code the check does not throw on file system errors; they read as "no file".
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// "images/a.png" -> "images/a-hd.png"; "a" -> "a-hd".
std::string hd_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "v1.2/a" becomes "v1.2/a-hd".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "-hd";
  return path.substr(0, dot) + "-hd" + path.substr(dot);
}

}  // namespace

Display::Display(Log& log, std::string resource_dir, std::string documents_dir, int window_width,
                 int window_height)
    : log_(log),
      resource_dir_(std::move(resource_dir)),
      documents_dir_(std::move(documents_dir)),
      stage_(std::make_shared<Group>()),
      self_(std::make_shared<Display*>(this)) {
  stage_->name = "stage";
  // SDL_image loads its decoders on first use; SDL_ttf counts its users.
  ttf_ready_ = TTF_Init() == 0;
  if (!ttf_ready_) log_.debug(kTag, std::string("cannot start the font library: ") + TTF_GetError());
  // Sets the scale before any image is looked up, since resolve_image chooses the file by it.
  set_window_size(window_width, window_height);
}

Display::~Display() {
  // Fonts have to be closed while the library is still running, so this comes before TTF_Quit.
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  if (ttf_ready_) TTF_Quit();
}

// ---- Content area ----

void Display::set_window_size(int width, int height) {
  // At least one pixel each way keeps the scale above zero for a minimised or empty window.
  win_w_ = std::max(width, 1);
  win_h_ = std::max(height, 1);
  // The smaller ratio lets the whole content fit, and the offsets centre it. If the content were
  // 100 x 200 in a window of 300 x 400, the ratios would be 3 and 2, giving scale 2, offset_x_ 50
  // and offset_y_ 0.
  scale_ = std::min(win_w_ / kContentWidth, win_h_ / kContentHeight);
  offset_x_ = (win_w_ - kContentWidth * scale_) / 2;
  offset_y_ = (win_h_ - kContentHeight * scale_) / 2;
  origin_x_ = visibleLeft();
  origin_y_ = visibleTop();
  // Listeners run on a copy of the list, so that they may change it.
  auto listeners = size_listeners_;
  // The search in the live list skips a listener that an earlier one has just removed. One added
  // during this round is not in the copy and waits for the next size change.
  for (auto& [id, fn] : listeners)
    if (std::any_of(size_listeners_.begin(), size_listeners_.end(), [id = id](const auto& l) { return l.first == id; }))
      fn();
}

ListenerId Display::add_size_listener(std::function<void()> fn) {
  // Ids count up and are not reused here, so a stale id cannot remove a later listener.
  size_listeners_.emplace_back(next_size_listener_, std::move(fn));
  return next_size_listener_++;
}

void Display::remove_size_listener(ListenerId id) {
  std::erase_if(size_listeners_, [id](const auto& l) { return l.first == id; });
}

// ---- Factories ----

template <class T>
std::shared_ptr<T> Display::place(Group* parent, std::shared_ptr<T> node) {
  (parent ? parent : stage_.get())->insert(node);
  return node;
}

std::shared_ptr<Group> Display::new_group(Group* parent) { return place(parent, std::make_shared<Group>()); }

std::shared_ptr<Container> Display::new_container(Group* parent, double w, double h) {
  return place(parent, std::make_shared<Container>(w, h));
}

std::shared_ptr<ImageNode> Display::new_image(Group* parent, const std::string& path, double w, double h,
                                              ImageBase base) {
  auto img = std::make_shared<ImageNode>();
  img->path = path;
  img->set_size(w, h);
  // The texture may be null; the node is still placed, with its path and size.
  img->texture = texture(path, base);
  return place(parent, std::move(img));
}

std::shared_ptr<RectNode> Display::new_rect(Group* parent, double w, double h) {
  return place(parent, std::make_shared<RectNode>(w, h));
}

std::shared_ptr<RectNode> Display::new_rounded_rect(Group* parent, double w, double h, double radius) {
  auto r = std::make_shared<RectNode>(w, h);
  r->cornerRadius = radius;
  return place(parent, std::move(r));
}

std::shared_ptr<CircleNode> Display::new_circle(Group* parent, double radius) {
  return place(parent, std::make_shared<CircleNode>(radius));
}

std::shared_ptr<LineNode> Display::new_line(Group* parent, double x1, double y1, double x2, double y2) {
  auto l = std::make_shared<LineNode>();
  l->points = {{x1, y1}, {x2, y2}};
  return place(parent, std::move(l));
}

std::shared_ptr<PolygonNode> Display::new_polygon(Group* parent, std::vector<Point> vertices) {
  return place(parent, std::make_shared<PolygonNode>(std::move(vertices)));
}

std::shared_ptr<TextNode> Display::new_text(Group* parent, const std::string& text, const std::string& font,
                                            double size) {
  auto t = std::make_shared<TextNode>();
  t->font = font;
  t->fontSize = size;
  // The node can outlive the display, so it holds the handle weakly. Once the display is gone,
  // measure does nothing instead of following a dangling pointer.
  std::weak_ptr<Display*> self = self_;
  t->measure = [self](TextNode& n) {
    if (auto d = self.lock()) (*d)->measure_text(n);
  };
  // The text is set last, so any measuring it sets off finds the font, the size and the callback
  // in place.
  t->set_text(text);
  return place(parent, std::move(t));
}

// ---- Images ----

std::string Display::resolve_image(const std::string& path, ImageBase base) const {
  std::string file = path;
  // An absolute path is used as it is, whatever the base.
  if (!fs::path(path).is_absolute()) file = (base == ImageBase::Documents ? documents_dir_ : resource_dir_) + "/" + path;
  // The scale is read on each call, so one path can lead to another file after a resize. A missing
  // "-hd" file falls back to the plain one.
  if (scale_ >= kHdThreshold) {
    std::string hd = hd_name(file);
    if (is_file(hd)) return hd;
  }
  return is_file(file) ? file : "";
}

std::shared_ptr<Texture> Display::texture(const std::string& path, ImageBase base) {
  std::string file = resolve_image(path, base);
  if (file.empty()) {
    log_.debug(kTag, "image not found: " + path + " (drawn as a placeholder)");
    return nullptr;
  }
  // The lookup adds an empty entry for a new file, which is why a failed load erases it below. An
  // entry whose texture has been released fails to lock and is loaded again.
  if (auto cached = textures_[file].lock()) return cached;
  std::string error;
  auto t = Texture::load(file, error);
  if (!t) {
    log_.debug(kTag, "cannot read image " + path + ": " + error + " (drawn as a placeholder)");
    textures_.erase(file);
    return nullptr;
  }
  textures_[file] = t;
  return t;
}

// ---- Fonts and text ----

const std::string& Display::font_file(const std::string& name) {
  // Fallbacks and empty results are remembered too, so a missing font is logged once per name and
  // not searched for at each measurement.
  auto it = font_files_.find(name);
  if (it != font_files_.end()) return it->second;
  std::string file;
  if (!name.empty()) {
    file = fs::path(name).is_absolute() ? name : resource_dir_ + "/" + name;
    // Only a name without an extension gets ".ttf": "title" becomes "title.ttf", while "title.otf"
    // stays.
    if (fs::path(name).extension().empty()) file += ".ttf";
  }
  if (!is_file(file)) {
    // The bold fallback needs both a name containing "bold" in any case and the file itself;
    // otherwise the regular font is tried.
    const bool bold = names_bold(name) && is_file(kFallbackBoldFont);
    if (!name.empty()) log_.debug(kTag, "font not found: " + name + (bold ? " (using DejaVu Sans Bold)" : " (using DejaVu Sans)"));
    file = bold ? kFallbackBoldFont : is_file(kFallbackFont) ? kFallbackFont : "";
    if (file.empty()) log_.debug(kTag, "no fallback font: texts are not drawn");
  }
  return font_files_[name] = file;
}

TTF_Font* Display::font(const std::string& name, int pixel_size) {
  if (!ttf_ready_) return nullptr;
  const std::string& file = font_file(name);
  if (file.empty()) return nullptr;
  pixel_size = std::clamp(pixel_size, 1, 2048);
  // The key is the file, not the name, so names that resolve to the same file share one open font
  // per size.
  auto key = std::make_pair(file, pixel_size);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(file.c_str(), pixel_size);
  if (!f) {
    log_.debug(kTag, "cannot open font " + name + ": " + TTF_GetError());
    if (file != kFallbackFont && is_file(kFallbackFont)) f = TTF_OpenFont(kFallbackFont, pixel_size);
  }
  // A fallback opened here is stored under the file that failed, so later calls do not retry that
  // file. When nothing opens, nothing is stored and the next call tries again.
  if (f) fonts_[key] = f;
  return f;
}

void Display::measure_text(TextNode& t) {
  // Fonts open at whole pixel sizes, so 12.5 is measured as 13.
  TTF_Font* f = font(t.font, static_cast<int>(std::lround(t.fontSize)));
  if (!f) {
    // Without a font the text has no width but keeps its nominal height.
    t.set_size(0, t.fontSize);
    return;
  }
  const std::string& s = t.text();
  // An empty text keeps this height of one line, with width 0.
  int w = 0, h = TTF_FontHeight(f);
  // A wrap_width of 0 or less breaks lines at newlines only.
  if (!s.empty() && (t.wrap_width > 0 || s.find('\n') != std::string::npos)) {
    // Several lines: the library lays them out, so measure what it draws.
    SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), SDL_Color{255, 255, 255, 255},
                                                       static_cast<Uint32>(std::max(0.0, t.wrap_width)));
    // If rendering fails, width 0 and the height of one line remain; SDL_FreeSurface accepts null.
    if (surf) w = surf->w, h = surf->h;
    SDL_FreeSurface(surf);
  } else if (!s.empty()) {
    TTF_SizeUTF8(f, s.c_str(), &w, nullptr);
  }
  t.set_size(w, h);
}

}  // namespace pf
