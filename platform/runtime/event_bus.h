#pragma once
// The global event bus: named events, each a flat JSON record with a "name"
// field and a few more. Listeners run in the order they were added; a listener
// that answers true stops the dispatch ("handled").
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/ids.h"

namespace pf {

using Json = nlohmann::json;

class EventBus {
 public:
  using Listener = std::function<bool(const Json& event)>;

  ListenerId add(const std::string& name, Listener fn);
  // Removing an unknown or already removed id does nothing.
  void remove(ListenerId id);
  // Sends `event` (which must hold "name") to that name's listeners. Returns
  // true when one of them handled it. Listeners added or removed during the
  // dispatch take effect from the next one.
  bool dispatch(const Json& event);
  size_t listener_count(const std::string& name) const;

  // Every event dispatched, in order (tests read it; off by default).
  void set_recording(bool on) { recording_ = on; }
  const std::vector<Json>& recorded() const { return recorded_; }

  // Exceptions escaping a listener go here; without a sink they propagate.
  void set_error_sink(std::function<void(std::exception_ptr)> sink) { sink_ = std::move(sink); }

 private:
  struct Entry {
    ListenerId id;
    Listener fn;
    bool removed = false;
  };
  std::unordered_map<std::string, std::vector<std::shared_ptr<Entry>>> by_name_;
  std::unordered_map<ListenerId, std::string> names_;
  ListenerId next_ = 1;
  bool recording_ = false;
  std::vector<Json> recorded_;
  std::function<void(std::exception_ptr)> sink_;
};

}  // namespace pf
