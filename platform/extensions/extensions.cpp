#include "platform/extensions/extensions.h"

#include "platform/core/log.h"
#include "platform/runtime/event_bus.h"
#include "platform/storage/storage.h"
#include "platform/time/clock.h"
#include "platform/time/timers.h"

namespace pf {

namespace {
constexpr std::string_view kTag = "EXTENSIONS";
}

// ---- Extension ------------------------------------------------------------

Json Extension::call(const std::string& operation, const Json& args, const ExtensionCallback& callback) {
  // With a limit of 4000, a call that finds 4000 entries drops the oldest 1001, and the record
  // holds 3000 once the call is added, so the costly erase at the front comes once in 1001 calls.
  // A limit of 0 turns trimming off.
  if (const size_t limit = call_log_limit(); limit > 0 && calls_.size() >= limit)
    calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(limit / 4 + 1));
  calls_.push_back({operation, args, host_.clock().now_ms()});
  if (!offers(operation)) {
    host_.log().debug(kTag, name_ + " does not offer " + operation);
    return nullptr;
  }
  return handle(operation, args, callback);
}

std::vector<ExtensionCall> Extension::calls_of(const std::string& operation) const {
  std::vector<ExtensionCall> out;
  for (const auto& c : calls_)
    if (c.operation == operation) out.push_back(c);
  return out;
}

void Extension::later(double delay_ms, std::function<void()> fn) {
  std::erase_if(pending_, [](const TimerHandle& t) { return !t.alive(); });
  // With a delay below 0, fn has already run when the host returns, and the empty handle is not
  // kept.
  if (auto t = host_.later(delay_ms, std::move(fn))) pending_.push_back(t);
}

// Scheduled functions may capture the extension itself, as NetworkSdk's do, so the destructor
// relies on this to keep them from running on a dead object.
void Extension::cancel_pending() {
  for (auto& t : pending_) t.cancel();
  pending_.clear();
}

// ---- StubExtension --------------------------------------------------------

StubExtension::StubExtension(std::string name, Extensions& host, const std::vector<std::string>& operations)
    : Extension(std::move(name), host) {
  for (const auto& op : operations) ops_[op];
}

StubExtension& StubExtension::offer(const std::string& operation, Json result) {
  ops_[operation].result = std::move(result);
  return *this;
}

StubExtension& StubExtension::reply(const std::string& operation, Json answer, double delay_ms) {
  ops_[operation].answers.push_back({false, std::move(answer), delay_ms});
  return *this;
}

StubExtension& StubExtension::emit(const std::string& operation, Json event, double delay_ms) {
  ops_[operation].answers.push_back({true, std::move(event), delay_ms});
  return *this;
}

StubExtension& StubExtension::script(const std::string& operation, Script fn) {
  ops_[operation].script = std::move(fn);
  return *this;
}

StubExtension& StubExtension::clear(const std::string& operation) {
  ops_[operation] = Behaviour{};
  return *this;
}

Json StubExtension::handle(const std::string& operation, const Json& args, const ExtensionCallback& callback) {
  // Copied: a script or an answer may reconfigure the stand-in.
  const Behaviour b = ops_.at(operation);
  // A script's value replaces the configured result, but the configured answers below still go out
  // after it.
  Json result = b.script ? b.script(args, callback) : b.result;
  for (const auto& a : b.answers) {
    if (a.to_bus) {
      // The event is captured by value because b is gone by the time a delayed timer fires.
      later(a.delay_ms, [&bus = host().bus(), event = a.value] { bus.dispatch(event); });
    } else if (callback) {
      later(a.delay_ms, [callback, answer = a.value] { callback(answer); });
    }
  }
  return result;
}

// ---- AppendingExtension ---------------------------------------------------

AppendingExtension::AppendingExtension(std::string name, Extensions& host, Storage& storage,
                                       const std::vector<std::string>& operations, std::string file)
    : StubExtension(std::move(name), host, operations), storage_(storage), file_(std::move(file)) {}

Json AppendingExtension::handle(const std::string& operation, const Json& args, const ExtensionCallback& callback) {
  const Json line = {
      {"time_ms", host().clock().now_ms()}, {"extension", name()}, {"operation", operation}, {"args", args}};
  // Texts cut to a byte count may end inside a character: write them mended
  // rather than not at all.
  storage_.append(file_, line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
  return StubExtension::handle(operation, args, callback);
}

// ---- Extensions -----------------------------------------------------------

std::shared_ptr<Extension> Extensions::load(const std::string& name) const {
  auto it = by_name_.find(name);
  if (it != by_name_.end()) return it->second;
  log_.debug(kTag, "no extension " + name);
  return nullptr;
}

std::vector<std::string> Extensions::names() const {
  std::vector<std::string> out;
  for (const auto& [name, ext] : by_name_) out.push_back(name);
  return out;
}

void Extensions::remove(const std::string& name) {
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return;
  // Callers may still hold the pointer that load() gave them, so erasing the entry need not
  // destroy the extension, and its timers have to be cancelled here.
  it->second->cancel_pending();
  by_name_.erase(it);
}

TimerHandle Extensions::later(double delay_ms, std::function<void()> fn) {
  if (delay_ms < 0) {
    fn();
    return {};
  }
  return timers_.after(delay_ms, std::move(fn));
}

}  // namespace pf
