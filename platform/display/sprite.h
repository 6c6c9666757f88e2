#pragma once
// Image sheets and animated sprites.
//
// An image sheet is one picture holding many frames, each a rectangle in
// points of the plain picture (a "-hd" picture holds the same rectangles at
// twice the pixels). A sprite is an image node that shows one frame of a
// sheet at a time and walks through named sequences on the runtime's clock.
// The sheet data file format is docs/formats/sheet.md.
//
//   auto data = SheetData::load(file, log);          // frames + sequences
//   auto sheet = std::make_shared<ImageSheet>(display.texture(path), path, *data);
//   auto s = std::make_shared<Sprite>(sheet, data->sequences, clock, log);
//   update_on_frames(runtime, s);   // on_frames.h  s->setSequence("boom");  s->play();
//
// Timing: a sequence of n frames and time T shows each frame for T / n ms;
// frame k of a run shows from start + (k - 1) T / n. The frame is worked out
// from the clock on every update, so a slow frame skips frames rather than
// slowing the animation. Listeners hear "began" when a sequence starts from
// its first frame, "next" when the frame moves on, "loop" when a run starts
// again and "ended" when the last of loopCount runs is over (the sprite then
// stops on the sequence's last frame).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ids.h"
#include "platform/display/node.h"
#include "platform/display/texture.h"
#include <nlohmann/json.hpp>

namespace pf {

class Clock;
class Display;
class Log;

// A frame rectangle in points of the plain sheet picture.
struct SheetFrame {
  double x = 0, y = 0, width = 0, height = 0;
};

struct SpriteSequence {
  std::string name;
  std::vector<int> frames;  // sheet frame numbers, from 1
  double time = 0;          // ms for one run; 0: one frame per 1000/60 ms
  int loopCount = 0;        // runs to play; 0: forever
};

// A sheet data file: the frame layout and the sequences.
struct SheetData {
  std::vector<SheetFrame> frames;
  double width = 0, height = 0;  // of the plain picture, points; 0: unknown
  std::vector<SpriteSequence> sequences;
  // Reads the JSON of docs/formats/sheet.md; nullopt and a "SPRITE" debug
  // line when it holds no usable frame. Sequence frames beyond the sheet
  // are clamped to its last frame (with a debug line).
  static std::optional<SheetData> parse(const nlohmann::json& j, Log& log);
  // Reads and parses a data file.
  static std::optional<SheetData> load(const std::string& file, Log& log);
  // `count` frames of w x h, row by row from the top-left corner, as many
  // in a row as fit in `sheet_width` (all in one row when it is 0).
  static std::vector<SheetFrame> uniform(double w, double h, int count, double sheet_width);
};

class ImageSheet {
 public:
  // `texture` null: a missing picture; the sprite draws placeholders of the
  // frame size. `width`/`height` 0: the texture's pixel size.
  ImageSheet(std::shared_ptr<Texture> texture, std::string path, std::vector<SheetFrame> frames, double width = 0,
             double height = 0);
  ImageSheet(std::shared_ptr<Texture> texture, std::string path, const SheetData& data)
      : ImageSheet(std::move(texture), std::move(path), data.frames, data.width, data.height) {}

  int frame_count() const { return static_cast<int>(frames_.size()); }
  // Frame k (1-based), clamped into the sheet.
  const SheetFrame& frame(int k) const;
  // Texture pixels per point of the frame rectangles.
  double pixel_scale() const;
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  const std::string& path() const { return path_; }

 private:
  std::shared_ptr<Texture> texture_;
  std::string path_;
  std::vector<SheetFrame> frames_;
  double width_, height_;
};

class Sprite : public ImageNode {
 public:
  // Without sequences the sprite gets one looping sequence of every frame
  // in order, 1000/60 ms each. Starts on the first sequence, not playing.
  Sprite(std::shared_ptr<ImageSheet> sheet, std::vector<SpriteSequence> sequences, const Clock& clock, Log& log);

  // Plays from the current frame (a sequence that ended starts again).
  void play();
  void pause();
  // Selects a sequence by name at its first frame and stops. An unknown name
  // gives a debug line and the first sequence.
  void setSequence(const std::string& name);
  // Shows frame `index` (1-based) of the current sequence; out of range: a
  // debug line and the nearest frame. Keeps playing when it played.
  void setFrame(int index);

  bool isPlaying() const { return playing_; }
  // Frame index within the current sequence (1-based).
  int frame() const { return index_ + 1; }
  int numFrames() const { return static_cast<int>(seq().frames.size()); }
  const std::string& sequence() const { return seq().name; }
  // The sheet frame number now shown.
  int sheet_frame() const { return seq().frames[static_cast<size_t>(index_)]; }
  const std::shared_ptr<ImageSheet>& sheet() const { return sheet_; }

  // Moves to the frame that the clock says; fires the events. Called on
  // every runtime frame (see on_frames.h).
  void update();

  using Listener = std::function<void(Sprite&, const std::string& phase)>;
  ListenerId add_sprite_listener(Listener fn);
  void remove_sprite_listener(ListenerId id);

 private:
  const SpriteSequence& seq() const { return sequences_[static_cast<size_t>(seq_index_)]; }
  double frame_ms() const;
  // Shows the current sheet frame (source rectangle and size).
  void show();
  void emit(const std::string& phase);
  void on_removed() override { listeners_.clear(); }

  std::shared_ptr<ImageSheet> sheet_;
  std::vector<SpriteSequence> sequences_;
  const Clock& clock_;
  Log& log_;
  int seq_index_ = 0;
  int index_ = 0;  // frame within the sequence
  int runs_ = 0;   // runs completed
  bool playing_ = false;
  bool ended_ = false;
  double start_ms_ = 0;  // clock time at which run 0, frame 0 began
  std::vector<std::pair<ListenerId, Listener>> listeners_;
  ListenerId next_id_ = 1;
};

// A sprite of the sheet picture `image` (a resource path; "-hd" where it
// applies) laid out by `data`, in `parent` (null: the stage). A missing
// picture gives the display's debug line and placeholder frames.
std::shared_ptr<Sprite> new_sprite(Display& display, Group* parent, const std::string& image, const SheetData& data,
                                   const Clock& clock);

}  // namespace pf
