#pragma once
// What a child does in the live bedroom of the current scene, for the
// whole-game test. Kept apart from the town's headers: the room table's
// `RoomDef` (game/costumers.h) and the room-scene wrapper's share a name.
#include <string>

#include "tests/support/harness.h"

namespace duster::bedroom_play {

// True when the current scene is the bedroom with its live room.
bool in_bedroom(pf::test::Harness& h);
// Each tool in turn over the whole room; false when a tool was not done.
bool clean(pf::test::Harness& h);
// Taps every decorate button (some more than once); true when the confirm
// button shows.
bool decorate(pf::test::Harness& h);
// Taps confirm and waits until the coin has landed; true when the end
// popup is up.
bool confirm(pf::test::Harness& h);
// Taps the end popup's OK; true when the win popup shows.
bool ok(pf::test::Harness& h);

}  // namespace duster::bedroom_play
