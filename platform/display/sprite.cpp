/*
 * Reads sprite sheet descriptions from JSON and animates an image node by moving its source
 * rectangle over the sheet. SheetData turns a file into frames and checked sequences, ImageSheet
 * ties the frames to a texture, and Sprite selects the one to show. Playback follows the clock:
 * play() sets a start time and update() works out run and frame from the time elapsed, so late
 * updates skip frames instead of slowing the animation. Sheet frames and setFrame() count from 1,
 * index_ from 0.
 */
#include "platform/display/sprite.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/core/log.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/time/clock.h"

namespace pf {

namespace {

constexpr double kDefaultFrameMs = 1000.0 / 60.0;
constexpr const char* kTag = "SPRITE";

// A missing key and a value of another type are treated alike: both give the fallback.
double number(const nlohmann::json& j, const char* key, double fallback = 0) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

// An explicit "frames" array wins over the uniform grid, even if it turns out empty. Entries that
// are not objects are dropped, so the frames after them move down one number.
std::vector<SheetFrame> parse_frames(const nlohmann::json& sheet) {
  std::vector<SheetFrame> out;
  auto frames = sheet.find("frames");
  if (frames != sheet.end() && frames->is_array()) {
    for (auto& f : *frames)
      if (f.is_object())
        out.push_back({number(f, "x"), number(f, "y"), number(f, "width"), number(f, "height")});
    return out;
  }
  double w = number(sheet, "width"), h = number(sheet, "height");
  int n = static_cast<int>(number(sheet, "numFrames"));
  if (w > 0 && h > 0 && n > 0) out = SheetData::uniform(w, h, n, number(sheet, "sheetContentWidth"));
  return out;
}

}  // namespace

// ---- Sheet data ----

std::vector<SheetFrame> SheetData::uniform(double w, double h, int count, double sheet_width) {
  // Without a sheet width, or with one narrower than a frame, all frames lie in one row. Example:
  // w = 32 and sheet_width = 100 give 3 per row, so k = 4 lands in column 1, row 1.
  int per_row = sheet_width >= w && w > 0 ? static_cast<int>(sheet_width / w) : std::max(count, 1);
  std::vector<SheetFrame> out;
  for (int k = 0; k < count; ++k) out.push_back({(k % per_row) * w, (k / per_row) * h, w, h});
  return out;
}

// Only a missing "sheet" record or a lack of frames makes the result empty. Out-of-range frame
// numbers are clamped and sequences without frames are skipped, each with a debug line.
std::optional<SheetData> SheetData::parse(const nlohmann::json& j, Log& log) {
  if (!j.is_object() || !j.contains("sheet") || !j["sheet"].is_object()) {
    log.debug(kTag, "sheet data without a \"sheet\" record");
    return std::nullopt;
  }
  SheetData d;
  const auto& sheet = j["sheet"];
  d.frames = parse_frames(sheet);
  if (d.frames.empty()) {
    log.debug(kTag, "sheet data without frames");
    return std::nullopt;
  }
  // Stays 0 when absent, which pixel_scale() later takes as no scaling.
  d.width = number(sheet, "sheetContentWidth");
  d.height = number(sheet, "sheetContentHeight");
  int n = static_cast<int>(d.frames.size());
  auto seqs = j.find("sequenceData");
  // A single sequence may stand on its own instead of in a list.
  nlohmann::json list = seqs == j.end() ? nlohmann::json::array() : seqs->is_object() ? nlohmann::json::array({*seqs}) : *seqs;
  if (!list.is_array()) list = nlohmann::json::array();
  for (auto& s : list) {
    if (!s.is_object()) continue;
    SpriteSequence q;
    q.name = s.value("name", std::string());
    q.time = number(s, "time");
    // Zero means repeat without end, and negative counts are turned into that too.
    q.loopCount = std::max(0, static_cast<int>(number(s, "loopCount")));
    if (auto f = s.find("frames"); f != s.end() && f->is_array()) {
      for (auto& k : *f)
        if (k.is_number()) q.frames.push_back(k.get<int>());
    } else {
      // Used only without a "frames" list: start 3 and count 4 give frames 3, 4, 5, 6.
      int start = static_cast<int>(number(s, "start", 1)), count = static_cast<int>(number(s, "count", 1));
      for (int k = 0; k < count; ++k) q.frames.push_back(start + k);
    }
    for (int& k : q.frames)
      if (k < 1 || k > n) {
        log.debug(kTag, "sequence \"" + q.name + "\" names frame " + std::to_string(k) + " of a sheet of " +
                            std::to_string(n) + "; nearest frame used");
        k = std::clamp(k, 1, n);
      }
    // An empty sequence must not get through, because frame_ms() and update() divide by the number
    // of frames.
    if (q.frames.empty()) {
      log.debug(kTag, "sequence \"" + q.name + "\" without frames skipped");
      continue;
    }
    d.sequences.push_back(std::move(q));
  }
  return d;
}

std::optional<SheetData> SheetData::load(const std::string& file, Log& log) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log.debug(kTag, "sheet data missing or unreadable: " + file);
    return std::nullopt;
  }
  std::string why;
  const auto j = parse_json(std::string(std::istreambuf_iterator<char>(in), {}), &why);
  if (!j) {
    log.debug(kTag, "sheet data refused, " + why + ": " + file);
    return std::nullopt;
  }
  return parse(*j, log);
}

// ---- Image sheet ----

ImageSheet::ImageSheet(std::shared_ptr<Texture> texture, std::string path, std::vector<SheetFrame> frames,
                       double width, double height)
    : texture_(std::move(texture)), path_(std::move(path)), frames_(std::move(frames)), width_(width), height_(height) {
  // Ensures at least one frame, which the clamp in frame() depends on.
  if (frames_.empty()) {
    // A sheet that describes no frame shows its whole picture as one.
    double w = width_ > 0 ? width_ : texture_ ? texture_->width : 1;
    double h = height_ > 0 ? height_ : texture_ ? texture_->height : 1;
    frames_.push_back({0, 0, w, h});
  }
}

const SheetFrame& ImageSheet::frame(int k) const {
  return frames_[static_cast<size_t>(std::clamp(k, 1, frame_count()) - 1)];
}

// Texture pixels per sheet unit, used for both axes. A 2048 pixel wide texture for a sheet
// described as 1024 wide gives 2.
double ImageSheet::pixel_scale() const {
  if (!texture_ || width_ <= 0) return 1;
  return texture_->width / width_;
}

// ---- Sprite ----

Sprite::Sprite(std::shared_ptr<ImageSheet> sheet, std::vector<SpriteSequence> sequences, const Clock& clock, Log& log)
    : sheet_(std::move(sheet)), sequences_(std::move(sequences)), clock_(clock), log_(log) {
  // With no sequences given, one unnamed sequence runs through the whole sheet, so there is a
  // first sequence for setSequence() to fall back on.
  if (sequences_.empty()) {
    SpriteSequence all;
    for (int k = 1; k <= sheet_->frame_count(); ++k) all.frames.push_back(k);
    sequences_.push_back(std::move(all));
  }
  texture = sheet_->texture();
  path = sheet_->path();
  show();
}

double Sprite::frame_ms() const {
  const auto& s = seq();
  // The sequence time covers one whole run: 800 ms over 8 frames is 100 ms each.
  return s.time > 0 ? s.time / static_cast<double>(s.frames.size()) : kDefaultFrameMs;
}

void Sprite::show() {
  const SheetFrame& f = sheet_->frame(sheet_frame());
  double k = sheet_->pixel_scale();
  src_x = static_cast<int>(std::lround(f.x * k)), src_y = static_cast<int>(std::lround(f.y * k));
  // At least 1, because draw_tree reads a src_w of 0 as the whole picture.
  src_w = std::max(1, static_cast<int>(std::lround(f.width * k)));
  src_h = std::max(1, static_cast<int>(std::lround(f.height * k)));
  // The size stays in sheet units, so a denser texture sharpens the sprite without enlarging it.
  set_size(f.width, f.height);
}

void Sprite::play() {
  if (removed_ || playing_) return;
  // Starts over only after the last run has ended; after pause() the position is kept and playback
  // goes on from there.
  if (ended_) index_ = 0, runs_ = 0, ended_ = false;
  // Dated back by the steps already shown, so update() carries on from this position. Example: run
  // 1, index 3 of 8 frames at 100 ms puts the start 1100 ms ago.
  start_ms_ = clock_.now_ms() - (runs_ * numFrames() + index_) * frame_ms();
  playing_ = true;
  show();
  if (index_ == 0 && runs_ == 0) emit("began");
}

void Sprite::pause() { playing_ = false; }

void Sprite::setSequence(const std::string& name) {
  auto it = std::find_if(sequences_.begin(), sequences_.end(), [&](const SpriteSequence& s) { return s.name == name; });
  if (it == sequences_.end()) {
    log_.debug(kTag, "no sequence \"" + name + "\"; using \"" + sequences_.front().name + "\"");
    it = sequences_.begin();
  }
  seq_index_ = static_cast<int>(it - sequences_.begin());
  index_ = runs_ = 0;
  // Choosing a sequence also stops playback; play() is needed to start it.
  playing_ = ended_ = false;
  show();
}

void Sprite::setFrame(int index) {
  if (index < 1 || index > numFrames()) {
    log_.debug(kTag, "frame " + std::to_string(index) + " out of range 1.." + std::to_string(numFrames()) +
                         " of \"" + sequence() + "\"; nearest frame used");
    index = std::clamp(index, 1, numFrames());
  }
  index_ = index - 1;
  ended_ = false;
  // Without moving the start time, the next update() would jump back to the frame the old one
  // implies.
  if (playing_) start_ms_ = clock_.now_ms() - (runs_ * numFrames() + index_) * frame_ms();
  show();
}

void Sprite::update() {
  if (!playing_ || removed_) return;
  int n = numFrames();
  // Steps since run 0 began; the small allowance keeps exact multiples of
  // the frame time on the later frame despite rounding.
  auto steps = static_cast<long long>(std::floor((clock_.now_ms() - start_ms_) / frame_ms() + 1e-9));
  int loops = seq().loopCount;
  // Ends once the last frame has had its full time: 2 loops of 8 frames end at step 16, not 15.
  // The last frame stays on show.
  if (loops > 0 && steps >= static_cast<long long>(loops) * n) {
    index_ = n - 1, runs_ = loops;
    // Set before emitting, so a listener that calls play() on "ended" restarts the sprite and its
    // new state is not overwritten.
    playing_ = false, ended_ = true;
    show();
    emit("ended");
    return;
  }
  // Step 19 of an 8-frame sequence is run 2, index 3.
  int runs = static_cast<int>(steps / n), index = static_cast<int>(steps % n);
  if (runs == runs_ && index == index_) return;
  bool looped = runs != runs_;
  runs_ = runs, index_ = index;
  show();
  // One event per update, however many frames were passed; entering a new run reports "loop" in
  // place of "next".
  emit(looped ? "loop" : "next");
}

ListenerId Sprite::add_sprite_listener(Listener fn) {
  // Returns 0 when nothing was registered.
  if (removed_ || !fn) return 0;
  listeners_.emplace_back(next_id_, std::move(fn));
  return next_id_++;
}

void Sprite::remove_sprite_listener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Sprite::emit(const std::string& phase) {
  auto copy = listeners_;  // a listener may add or remove listeners
  // Going through the copy, a listener removed during this event is still called for it, and one
  // added waits for the next. The check inside stops the rest once a listener removes the sprite.
  for (auto& [id, fn] : copy) {
    if (removed_) return;
    fn(*this, phase);
  }
}

// The sprite is not tied to the frame loop here: its update() has to be called regularly, for
// example through update_on_frames, and play() starts it.
std::shared_ptr<Sprite> new_sprite(Display& display, Group* parent, const std::string& image, const SheetData& data,
                                   const Clock& clock) {
  auto sheet = std::make_shared<ImageSheet>(display.texture(image), image, data);
  auto s = std::make_shared<Sprite>(sheet, data.sequences, clock, display.log());
  (parent ? *parent : *display.stage()).insert(s);
  return s;
}

}  // namespace pf
