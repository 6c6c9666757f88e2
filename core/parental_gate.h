#pragma once
// The parental gate: a modal sum that a grown-up answers on a keypad before
// the app opens a link out of it (privacy page, promoted apps). Where the
// settings leave `parental_gate` off, every request passes at once.
//
// While the dialog is up it holds its own claim on KEY_EVENT_BLOCKED and
// listens to keys itself (the device's back key closes it without a
// callback). When it goes it releases only its claim, so a gate over a
// full-screen overlay leaves that overlay's block in place, and an overlay
// that closed under the gate leaves none behind.
#include <functional>
#include <memory>
#include <vector>

#include "core/key_block.h"
#include "core/lib_object.h"

namespace duster {

struct GateOptions {
  std::function<void()> success_callback;  // 1000 ms after a right answer
  std::function<void()> fail_callback;     // Cancel or the close cross
};

class GateDialog;

class ParentalGate {
 public:
  explicit ParentalGate(App& app);
  ~ParentalGate();
  // Opens a dialog unless one is open (then the request is dropped and its
  // callbacks never run). With the gate off: success at once.
  void show_dialog(const GateOptions& options = {});
  // The constructor show_dialog uses (it does not check for an open one).
  std::shared_ptr<GateDialog> new_dialog(const GateOptions& options);
  // The dialog on screen, or null.
  std::shared_ptr<GateDialog> open_dialog() const { return open_.lock(); }
  bool gate_on() const { return parental_gate_on_; }

 private:
  friend class GateDialog;
  App& app_;
  bool parental_gate_on_;
  std::weak_ptr<GateDialog> open_;
};

class GateDialog : public Object {
 public:
  GateDialog(App& app, ParentalGate& gate, GateOptions options);
  void on_destroy() override;

  bool enabled = true;
  std::vector<int> input;  // typed digits, at most two
  int n = 0, a = 0, b = 0; // the target and its terms

  // The number the digits spell (none for no digit).
  std::optional<int> answer() const;
  // Acts as the buttons do (tests and the layout's touch handlers).
  void press_key(const std::string& key);  // "0".."9" or "back"
  void press_continue();
  void press_cancel();

 private:
  friend class ParentalGate;
  void build();
  void set_texts_colour(float r, float g, float b);
  void refresh_answer();
  void shake_step(size_t i);
  void wire_key(const std::string& key, const pf::GroupPtr& group, const pf::NodePtr& rest, const pf::NodePtr& active);
  void wire_button(const pf::NodePtr& button, void (GateDialog::*action)());
  std::weak_ptr<GateDialog> weak_self();

  ParentalGate& gate_;
  GateOptions options_;
  KeyClaim key_claim_;
  pf::ListenerId key_listener_ = 0;
  double rest_x_ = 0;
};

}  // namespace duster
