#pragma once
// Stand-ins for the native extensions and SDKs that are not on this machine
// (analytics, attribution, consent, notifications, the maker's extensions,
// each ad network's), under their real names ("plugin.firebaseAnalytics").
//
// - The host (pf::Extensions, owned by the Runtime) keeps the stand-ins by
//   name. load(name) is how a module asks for its extension: nothing when
//   this build has none, and the module then answers with its defaults.
// - A stand-in answers like the real one: a call returns its result at once,
//   and the stand-in may answer later through the callback handed to the
//   call or through an event on the bus, either during the call itself or
//   after some virtual time (0 ms: on the next frame).
// - Every call is recorded (operation, arguments, time) whether or not it is
//   offered; a call of an operation that is not offered returns null and
//   writes a debug line (tag "EXTENSIONS"). The record keeps the latest
//   `kCallLogLimit` calls at most (a long run keeps calling its SDKs); an
//   AppendingExtension keeps every call, as its owner bounds it (the
//   analytics stand-ins keep all in debug runs and tests).
// - Answers a stand-in schedules for later (Extension::later) belong to it:
//   removing or replacing it on the host cancels the ones still pending, as
//   an extension that is gone answers nothing.
// - NetworkSdk (network_sdk.h) is the reusable stand-in of one ad network's
//   SDK, configured with the network's vocabulary.
// - StubExtension is the generic stand-in whose answers tests (and the
//   features that add their extension) configure; AppendingExtension also
//   appends each call as one JSON line to a documents-folder file, which is
//   how a production run on this machine keeps what analytics and
//   attribution were sent ("analytics.log").
// - Arguments are a JSON list of the positional arguments of the call.
//
//   auto admob = rt.extensions().add<StubExtension>("plugin.tovira.lib_ads.admob");
//   admob->offer("init").emit("load_interstitial",
//       {{"name", "AdmobEvent"}, {"provider", "admob"}, {"type", "interstitial"}, {"status", "loaded"}}, 500);
//   if (auto ext = rt.extensions().load("plugin.tovira.lib_ads.admob")) ext->call("load_interstitial", {pid});
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/time/timers.h"

namespace pf {

using Json = nlohmann::json;

class Clock;
class EventBus;
class Extensions;
class Log;
class Storage;
class Timers;

// What a stand-in hands back later; may be called more than once (listeners).
using ExtensionCallback = std::function<void(const Json& answer)>;

struct ExtensionCall {
  std::string operation;
  Json args;
  double time_ms = 0;  // runtime clock
};

class Extension {
 public:
  // How many calls the record keeps; about the oldest quarter goes when it is full.
  static constexpr size_t kCallLogLimit = 4000;

  Extension(std::string name, Extensions& host) : name_(std::move(name)), host_(host) {}
  virtual ~Extension() { cancel_pending(); }
  Extension(const Extension&) = delete;
  Extension& operator=(const Extension&) = delete;

  const std::string& name() const { return name_; }
  // True when the extension has the operation (optional calls ask first).
  virtual bool offers(const std::string& operation) const = 0;
  // Records the call and answers it; null for an operation not offered.
  Json call(const std::string& operation, const Json& args = Json::array(), const ExtensionCallback& callback = {});

  // Every call made on it, oldest first.
  const std::vector<ExtensionCall>& calls() const { return calls_; }
  // The calls of one operation.
  std::vector<ExtensionCall> calls_of(const std::string& operation) const;
  void clear_calls() { calls_.clear(); }
  // Cancels every answer scheduled through later() that has not run yet.
  void cancel_pending();
  // How many calls the record keeps (0: all).
  virtual size_t call_log_limit() const { return kCallLogLimit; }

 protected:
  // Answers an offered operation.
  virtual Json handle(const std::string& operation, const Json& args, const ExtensionCallback& callback) = 0;
  Extensions& host() const { return host_; }
  // Runs fn after `delay_ms` of virtual time (below 0: at once), unless the
  // extension is removed first.
  void later(double delay_ms, std::function<void()> fn);

 private:
  std::string name_;
  Extensions& host_;
  std::vector<ExtensionCall> calls_;
  std::vector<TimerHandle> pending_;
};

// The generic stand-in: offers what it is told to and answers as configured.
// Each configuring call also offers the operation; answers of one operation
// run in the order they were configured.
class StubExtension : public Extension {
 public:
  // Delay that answers inside the call, before it returns.
  static constexpr double kDuringCall = -1;
  using Script = std::function<Json(const Json& args, const ExtensionCallback& callback)>;

  StubExtension(std::string name, Extensions& host, const std::vector<std::string>& operations = {});

  // Offers `operation`; a call of it returns `result`.
  StubExtension& offer(const std::string& operation, Json result = nullptr);
  // The caller's callback gets `answer`, after `delay_ms` of virtual time.
  StubExtension& reply(const std::string& operation, Json answer, double delay_ms = kDuringCall);
  // `event` (a bus event with "name") is dispatched, after `delay_ms`.
  StubExtension& emit(const std::string& operation, Json event, double delay_ms = kDuringCall);
  // `fn` answers the call itself: its value is the call's result, and it may
  // use the callback, the bus and the timers (host()) as it likes. It runs
  // before the configured replies and events.
  StubExtension& script(const std::string& operation, Script fn);
  // Drops every answer configured for `operation` (it stays offered).
  StubExtension& clear(const std::string& operation);

  bool offers(const std::string& operation) const override { return ops_.contains(operation); }

 protected:
  Json handle(const std::string& operation, const Json& args, const ExtensionCallback& callback) override;

 private:
  struct Answer {
    bool to_bus = false;  // else to the callback
    Json value;
    double delay_ms = kDuringCall;
  };
  struct Behaviour {
    Json result;
    Script script;
    std::vector<Answer> answers;
  };
  std::map<std::string, Behaviour> ops_;
};

// A StubExtension that also appends each call it gets, as one JSON line
// {"time_ms", "extension", "operation", "args"}, to a documents-folder file.
class AppendingExtension : public StubExtension {
 public:
  AppendingExtension(std::string name, Extensions& host, Storage& storage, const std::vector<std::string>& operations,
                     std::string file = "analytics.log");
  size_t call_log_limit() const override { return 0; }

 protected:
  Json handle(const std::string& operation, const Json& args, const ExtensionCallback& callback) override;

 private:
  Storage& storage_;
  std::string file_;
};

class Extensions {
 public:
  Extensions(Clock& clock, Timers& timers, EventBus& bus, Log& log)
      : clock_(clock), timers_(timers), bus_(bus), log_(log) {}

  // Makes a stand-in of type T (StubExtension when not told) under `name`,
  // replacing one of that name; `args` follow the name and the host.
  template <class T = StubExtension, class... Args>
  std::shared_ptr<T> add(std::string name, Args&&... args) {
    auto ext = std::make_shared<T>(name, *this, std::forward<Args>(args)...);
    remove(name);
    by_name_[std::move(name)] = ext;
    return ext;
  }
  // The extension of that name, or nothing (with a debug line).
  std::shared_ptr<Extension> load(const std::string& name) const;
  bool has(const std::string& name) const { return by_name_.contains(name); }
  // Drops the stand-in and cancels its pending answers.
  void remove(const std::string& name);
  // Names of every stand-in, sorted.
  std::vector<std::string> names() const;

  // What stand-ins answer with.
  Clock& clock() { return clock_; }
  Timers& timers() { return timers_; }
  EventBus& bus() { return bus_; }
  Log& log() { return log_; }
  // Runs fn after `delay_ms` of virtual time, or at once when it is below 0
  // (then the handle is empty).
  TimerHandle later(double delay_ms, std::function<void()> fn);

 private:
  Clock& clock_;
  Timers& timers_;
  EventBus& bus_;
  Log& log_;
  std::map<std::string, std::shared_ptr<Extension>> by_name_;
};

}  // namespace pf
