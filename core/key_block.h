#pragma once
// KEY_EVENT_BLOCKED: whether a full-screen overlay owns the keys. Every
// overlay that blocks keys (the parental gate, the promotion carousel, the
// more-games screen, the simulated and the in-house ad views) takes its own
// claim when it comes up and releases it when it goes; the block stands
// while any claim is held. Overlays stack and close in any order (a gate
// over an ad view whose success closes the view under it), and a claim can
// only ever release itself, so no overlay can leave the block on for good or
// lift another's.
//
//   KeyClaim claim = app.KEY_EVENT_BLOCKED.claim("more_games");
//   ...
//   claim.release();               // or let it go out of scope
//   if (app.KEY_EVENT_BLOCKED) ... // readers: true while any claim is held
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace duster {

class KeyClaim;

class KeyBlock {
 public:
  KeyBlock();
  KeyBlock(const KeyBlock&) = delete;
  KeyBlock& operator=(const KeyBlock&) = delete;

  // A new claim in the name of `holder` (shown by holders() and in debug
  // lines). Keep it for as long as the overlay is up.
  [[nodiscard]] KeyClaim claim(std::string holder);
  // True while any claim is held.
  bool held() const { return !state_->claims.empty(); }
  explicit operator bool() const { return held(); }
  // The holders of the claims held, oldest first.
  std::vector<std::string> holders() const;

 private:
  friend class KeyClaim;
  struct State {
    uint64_t next = 1;
    std::map<uint64_t, std::string> claims;
  };
  // Claims hold it weakly, so a claim that outlives the app releases nothing.
  std::shared_ptr<State> state_;
};

// One overlay's hold on the keys: released by release() (safe twice), by
// being assigned over, or by its destruction. Move-only; an empty claim
// (default-made or moved from) holds nothing.
class KeyClaim {
 public:
  KeyClaim() = default;
  KeyClaim(KeyClaim&& other) noexcept;
  KeyClaim& operator=(KeyClaim&& other) noexcept;
  KeyClaim(const KeyClaim&) = delete;
  KeyClaim& operator=(const KeyClaim&) = delete;
  ~KeyClaim() { release(); }

  void release();
  bool held() const;

 private:
  friend class KeyBlock;
  KeyClaim(std::weak_ptr<KeyBlock::State> state, uint64_t id) : state_(std::move(state)), id_(id) {}
  std::weak_ptr<KeyBlock::State> state_;
  uint64_t id_ = 0;
};

}  // namespace duster
