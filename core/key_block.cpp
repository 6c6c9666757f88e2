/*
 * Keeps one map entry per claim under an id that only grows, so map order is claiming order and
 * each release erases exactly its own entry.
 */
#include "core/key_block.h"

#include <utility>

namespace duster {

KeyBlock::KeyBlock() : state_(std::make_shared<State>()) {}

KeyClaim KeyBlock::claim(std::string holder) {
  const uint64_t id = state_->next++;
  state_->claims.emplace(id, std::move(holder));
  return KeyClaim(state_, id);
}

std::vector<std::string> KeyBlock::holders() const {
  std::vector<std::string> out;
  for (const auto& [id, holder] : state_->claims) out.push_back(holder);
  return out;
}

// The source's id drops to 0, the mark of an empty claim, so its later release() returns at once.
KeyClaim::KeyClaim(KeyClaim&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

KeyClaim& KeyClaim::operator=(KeyClaim&& other) noexcept {
  if (this != &other) {
    // This must come first: the old id is the only way to the old entry.
    release();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void KeyClaim::release() {
  if (!id_) return;
  if (auto s = state_.lock()) s->claims.erase(id_);
  id_ = 0;
  state_.reset();
}

bool KeyClaim::held() const {
  if (!id_) return false;
  auto s = state_.lock();
  return s && s->claims.contains(id_);
}

}  // namespace duster
