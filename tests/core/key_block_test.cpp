// The owned key block: claims stack and close in any order.
#include <gtest/gtest.h>

#include <memory>

#include "core/key_block.h"

namespace duster {
namespace {

TEST(KeyBlock, HeldWhileAnyClaimIsHeld) {
  KeyBlock block;
  EXPECT_FALSE(block);
  KeyClaim a = block.claim("carousel");
  KeyClaim b = block.claim("gate");
  EXPECT_EQ(block.holders(), (std::vector<std::string>{"carousel", "gate"}));
  a.release();  // the lower one goes first
  a.release();  // twice: nothing
  EXPECT_TRUE(block);
  EXPECT_FALSE(a.held());
  KeyClaim moved = std::move(b);  // a move hands the claim over, not a second one
  EXPECT_FALSE(b.held());
  EXPECT_EQ(block.holders().size(), 1u);
  moved = block.claim("ad_view");  // assigning over releases the old claim
  EXPECT_EQ(block.holders(), std::vector<std::string>{"ad_view"});
  { KeyClaim scoped = std::move(moved); }
  EXPECT_FALSE(block);
}

TEST(KeyBlock, AClaimMayOutliveItsBlock) {
  auto block = std::make_unique<KeyBlock>();
  KeyClaim c = block->claim("view");
  block.reset();
  EXPECT_FALSE(c.held());
  c.release();
}

}  // namespace
}  // namespace duster
