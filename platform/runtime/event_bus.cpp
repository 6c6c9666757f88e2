/*
 * Keeps listeners in per-name lists, with a second map from id to name so that removal needs only
 * the id. Dispatch walks a copy of the list whose entries are shared with the original, which lets
 * listeners change the bus while it runs.
 */
#include "platform/runtime/event_bus.h"

namespace pf {

ListenerId EventBus::add(const std::string& name, Listener fn) {
  const ListenerId id = next_++;
  by_name_[name].push_back(std::make_shared<Entry>(Entry{id, std::move(fn)}));
  names_[id] = name;
  return id;
}

void EventBus::remove(ListenerId id) {
  auto it = names_.find(id);
  if (it == names_.end()) return;
  auto& list = by_name_[it->second];
  for (auto& e : list)
    if (e->id == id) {
      // A dispatch under way may still hold this entry in its copy; the flag makes it skip the
      // listener at once.
      e->removed = true;
      e->fn = nullptr;
    }
  std::erase_if(list, [id](const auto& e) { return e->id == id; });
  names_.erase(it);
}

bool EventBus::dispatch(const Json& event) {
  if (recording_) recorded_.push_back(event);
  auto name_it = event.find("name");
  if (name_it == event.end() || !name_it->is_string()) return false;
  auto it = by_name_.find(name_it->get<std::string>());
  if (it == by_name_.end()) return false;
  const auto snapshot = it->second;  // listeners may add or remove listeners
  for (const auto& e : snapshot) {
    if (e->removed || !e->fn) continue;
    auto fn = e->fn;  // keep alive while it runs, even if it removes itself
    try {
      if (fn(event)) return true;
    } catch (...) {
      // With a sink set, a throwing listener counts as not having handled the event and the next
      // one still runs.
      if (!sink_) throw;
      sink_(std::current_exception());
    }
  }
  return false;
}

size_t EventBus::listener_count(const std::string& name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? 0 : it->second.size();
}

}  // namespace pf
