/*
 * Keeps a table of named factories with their loaded scenes and moves between them in two halves:
 * go_to starts a change and finish_change ends it, either at once or when the fade tween
 * completes. The change under way sits in change_ with its own id. Phases run scene code that may
 * call back into go_to or remove, so the state is updated before such a call, and loaded() or the
 * id is checked again afterwards.
 */
#include "platform/scene/scenes.h"

#include "platform/core/log.h"

namespace pf {
namespace {

// Drives a cross-fade: "progress" 0..1 fades the old view out and the new
// one in. Views are held weakly, so removing a scene mid-fade is harmless.
class CrossFade : public Tweenable {
 public:
  CrossFade(const GroupPtr& from, const GroupPtr& to) : from_(from), to_(to) {}
  bool get_property(std::string_view name, double& out) const override {
    if (name != "progress") return false;
    out = progress_;
    return true;
  }
  bool set_property(std::string_view name, double value) override {
    if (name != "progress") return false;
    progress_ = value;
    // At progress 0.25 the old view has alpha 0.75 and the new one 0.25. A view that is gone, or
    // was never there on a first change, is skipped.
    if (auto v = from_.lock()) v->alpha = 1 - value;
    if (auto v = to_.lock()) v->alpha = value;
    return true;
  }

 private:
  std::weak_ptr<Group> from_, to_;
  double progress_ = 0;
};

}  // namespace

Scenes::Scenes(const GroupPtr& parent, Tweens& tweens, Log* log)
    : root_(std::make_shared<Group>()), tweens_(tweens), log_(log) {
  root_->name = "scenes";
  if (parent) parent->insert(root_);
}

Scenes::~Scenes() {
  // The completion callback captures this, and the tweens are only referenced here, so a running
  // fade must not outlive the manager.
  if (change_) change_->fade.cancel();
}

// A scene already loaded under the name stays as it is; the new factory serves the next load.
void Scenes::add(const std::string& name, Factory factory) { entries_[name].factory = std::move(factory); }

std::shared_ptr<Scene> Scenes::load(const std::string& name, Entry& entry) {
  std::shared_ptr<Scene> s;
  guard([&] { s = entry.factory ? entry.factory() : nullptr; });
  if (!s) {
    debug("scene \"" + name + "\" could not be made");
    return nullptr;
  }
  s->name_ = name;
  s->view_ = std::make_shared<Group>();
  s->view_->name = name;
  root_->insert(s->view_);
  // Stored before create runs, so that create can find its own scene by name or remove it. If
  // create throws into the sink, the scene stays loaded.
  entry.scene = s;
  if (before_create_) guard([&] { before_create_(name); });
  phase(s, [](Scene& sc) { sc.create(); });
  return s;
}

// Compares the object, not just the name: a scene removed and then loaded afresh makes the old
// pointer count as unloaded.
bool Scenes::loaded(const std::shared_ptr<Scene>& s) const {
  if (!s) return false;
  auto it = entries_.find(s->name_);
  return it != entries_.end() && it->second.scene == s;
}

bool Scenes::go_to(const std::string& name, const std::string& effect, double time_ms) {
  if (change_) finish_change();
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    debug("no scene named \"" + name + "\"");
    return false;
  }
  if (name == current_ && it->second.scene) {
    debug("scene \"" + name + "\" is already current");
    return false;
  }
  auto to = it->second.scene ? it->second.scene : load(name, it->second);
  if (!to || !loaded(to)) return false;  // the factory failed, or create removed it
  if (!effect.empty() && effect != "crossFade") debug("unknown scene effect \"" + effect + "\": changing at once");
  const bool fade = effect == "crossFade" && time_ms > 0;

  // Looked up after load, because the new scene's create may have removed the current one.
  const auto from = loaded_scene(current_);
  previous_ = from ? current_ : "";
  current_ = name;
  to->view_->isVisible = true;
  to->view_->alpha = fade ? 0 : 1;
  root_->toFront(to->view_.get());

  const uint64_t id = next_change_++;
  // Set before the phases run, so changing() is true inside them and a nested go_to completes this
  // change first.
  change_ = Change{id, from, to, {}};
  if (from) phase(from, [](Scene& s) { s.hide("will"); });
  phase(to, [](Scene& s) { s.show("will"); });
  if (!change_ || change_->id != id) return true;  // a phase started another change
  if (!fade) {
    finish_change();
    return true;
  }
  auto proxy = std::make_shared<CrossFade>(from ? from->view_ : nullptr, to->view_);
  proxy->set_property("progress", 0);
  // The proxy lives as long as the tween's callbacks hold it.
  change_->fade = tweens_.to(proxy, {{"progress", 1.0}},
                             {.time = time_ms, .onComplete = [this, id, proxy] {
                                // The id keeps a completion that belongs to an earlier change from
                                // ending a later one.
                                if (change_ && change_->id == id) finish_change();
                              }});
  return true;
}

void Scenes::finish_change() {
  if (!change_) return;
  // Taken out before any phase runs, so a go_to made from a "did" phase does not finish the same
  // change twice.
  Change c = std::move(*change_);
  change_.reset();
  c.fade.cancel();
  if (loaded(c.to)) c.to->view_->alpha = 1;
  if (loaded(c.from)) {
    c.from->view_->isVisible = false;
    c.from->view_->alpha = 1;
    phase(c.from, [](Scene& s) { s.hide("did"); });
  }
  // Tested again, since the old scene's hide "did" may have removed this one.
  if (loaded(c.to)) phase(c.to, [](Scene& s) { s.show("did"); });
}

void Scenes::remove(const std::string& name) {
  auto it = entries_.find(name);
  if (it == entries_.end() || !it->second.scene) return;
  // The entry is emptied before destroy, so a nested remove does nothing; the local pointer keeps
  // the scene alive until its view is gone.
  auto s = std::move(it->second.scene);
  it->second.scene = nullptr;
  if (previous_ == name) previous_.clear();
  if (current_ == name) current_.clear();
  phase(s, [](Scene& sc) { sc.destroy(); });
  s->view_->removeSelf();
}

Scene* Scenes::current() const { return scene(current_); }

Scene* Scenes::scene(const std::string& name) const { return loaded_scene(name).get(); }

std::shared_ptr<Scene> Scenes::loaded_scene(const std::string& name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : it->second.scene;
}

void Scenes::phase(const std::shared_ptr<Scene>& s, const std::function<void(Scene&)>& fn) {
  if (!s) return;
  auto keep = s;  // a phase may remove its own scene
  guard([&] { fn(*keep); });
}

void Scenes::guard(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    // Without a sink the exception leaves through go_to or remove and skips their remaining steps;
    // with one, the change carries on.
    if (!sink_) throw;
    sink_(std::current_exception());
  }
}

void Scenes::debug(const std::string& text) {
  if (log_) log_->debug("SCENES", text);
}

}  // namespace pf
