#pragma once
// The end-of-mini-game popup: a coins frame, confetti, an interstitial under
// the hook "minigame_finished" when the ad library has one due, one coin
// flying into the coin counter, and OK, which closes the finished mini-game
// (fading it out, raising "minigame_event" "close" and calling the room's
// close callback) or, in the bedroom, opens the win popup.
//
// The popup pays exactly one coin: at its first release (the no-ad
// `interstitialClose` it raises itself, the ad's close, or the 6000 ms
// fallback) that finds `KEY_EVENT_BLOCKED` false, or else when OK is
// pressed.
#include <memory>
#include <optional>

#include "game/lib_interface.h"

namespace duster {

class PopupToggle;

class EndGamePopup : public Popup {
 public:
  EndGamePopup(App& app, std::weak_ptr<Interface> ui, std::optional<int> id);
  const std::string type = "end_game_dialog";
  std::optional<int> id;      // the finished mini-game; none in the bedroom
  bool blocked = false;       // a coin is flying: touches are ignored
  bool game_finished = false; // OK was pressed
  bool coin_sent = false;
  std::shared_ptr<PopupToggle> button;  // OK (also items["button"])

  // The content, the counter, the confetti and the ad question.
  void build();
  // Release (true): the coin when due, OK popped in. false: OK hidden.
  void show_game_over_buttons(bool show);
  // Sends the coin to the counter; `callback` runs after it landed (final).
  void add_coin(bool final, std::function<void()> callback = {});
  // OK and the backdrop.
  bool touch(pf::TouchEvent& e);
  void on_destroy() override;

 private:
  void press_ok();
  void close_minigame();
  std::weak_ptr<EndGamePopup> weak();
  std::weak_ptr<Interface> ui_;
  pf::ListenerId close_listener_ = 0;
  pf::NodePtr black_;
};

// new_end_game_popup: replaces the interface's dialog with a new end popup,
// whose content comes on the next timer tick (the interface's timer
// "delay_popup"), which then unblocks the interface's touch.
void new_end_game_popup(Interface& ui, std::optional<int> id);

// new_end_popup: a plainer end popup that no room asks for. It adds 1 to
// the interface's earned_coins (it sends no coin), darkens the screen and
// pops in an arrow at the bottom right; the arrow (or the back key) closes
// the mini-game as OK does. The toolbar's arrow is hidden meanwhile and
// comes back 750 ms after.
void new_end_popup(Interface& ui, std::optional<int> id);

// What OK does after the popup has gone: fades the finished mini-game (the
// top child of the room's "scenes") out, raises "minigame_event" "close"
// and then calls the room's close callback with the id.
void fade_out_finished_minigame(Interface& ui, std::optional<int> id);

}  // namespace duster
