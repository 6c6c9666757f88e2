// The SDL back end of input: mouse, touch and key events of a real window.
#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "platform/input/input.h"

namespace pf {

void Input::window_touch(const std::string& phase, double wx, double wy) {
  const Point p = window_to_content_ ? window_to_content_(wx, wy) : Point{wx, wy};
  touch(phase, p.x, p.y);
}

bool Input::handle_sdl_event(const SDL_Event& e) {
  switch (e.type) {
    // SDL also reports touches as mouse events; those are taken from the
    // touch events themselves.
    case SDL_MOUSEBUTTONDOWN:
      // Ignored mouse events still answer true, since they are input events even when no touch
      // comes of them.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
      // The mouse takes over from a finger: touch() cancels the finger's touch on "began", and
      // that finger's later events no longer match finger_.
      finger_ = -1;
      window_touch("began", e.button.x, e.button.y);
      return true;
    case SDL_MOUSEMOTION:
      // Motion counts only while the mouse owns a touch, so hovering and a finger's touch are left
      // alone.
      if (e.motion.which == SDL_TOUCH_MOUSEID || !active_ || finger_ != -1) return true;
      window_touch("moved", e.motion.x, e.motion.y);
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !active_ || finger_ != -1)
        return true;
      window_touch("ended", e.button.x, e.button.y);
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Single touch: the first finger down owns the touch until it lifts.
      if (e.type == SDL_FINGERDOWN) {
        // Holds for a touch of the mouse as well: a finger landing during it is ignored, and so
        // are its later moves and lift, as its id was not stored.
        if (active_) return true;
        finger_ = static_cast<int64_t>(e.tfinger.fingerId);
      } else if (!active_ || finger_ != static_cast<int64_t>(e.tfinger.fingerId)) {
        return true;
      }
      int w = 0, h = 0;
      if (SDL_Window* win = SDL_GetWindowFromID(e.tfinger.windowID)) SDL_GetWindowSize(win, &w, &h);
      const char* phase = e.type == SDL_FINGERDOWN ? "began" : e.type == SDL_FINGERUP ? "ended" : "moved";
      // SDL gives finger positions as fractions of the window, while window_touch() takes window
      // coordinates: 0.5 across a window 800 wide becomes 400.
      window_touch(phase, e.tfinger.x * w, e.tfinger.y * h);
      // Done after the "ended" dispatch, as the owner check above needs the id until then.
      if (e.type == SDL_FINGERUP) finger_ = -1;
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) return true;  // a held key is one press
      key(key_name(e.key.keysym.sym), e.type == SDL_KEYDOWN ? "down" : "up");
      return true;
    default:
      return false;
  }
}

std::string Input::key_name(int code) {
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
      return "back";
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "enter";
    case SDLK_SPACE: return "space";
    case SDLK_TAB: return "tab";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_VOLUMEUP: return "volumeUp";
    case SDLK_VOLUMEDOWN: return "volumeDown";
    case SDLK_MENU: return "menu";
    default: break;
  }
  // SDL's codes for these keys are the ASCII characters themselves, with letters in lower case
  // whether or not Shift is held.
  if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9')) return std::string(1, static_cast<char>(code));
  std::string name = SDL_GetKeyName(code);
  // SDL's "Left Shift" becomes "leftshift" with this line and the next.
  std::erase(name, ' ');
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

}  // namespace pf
