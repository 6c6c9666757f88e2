/*
 * Turns command-line arguments and an optional script file into one CommandLine, then applies it
 * to the settings and the runtime. Parsing stops at the first error and returns its text in place
 * of a result. Screenshots asked for by option and steps read from the script join a single action
 * list, which schedule_actions turns into timers on the runtime. Those timers act later, as game
 * time passes, so a failed file write shows up in a counter and not in a return value.
 */
#include "core/cli.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/debug_tools.h"
#include "platform/data/json.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/native/device.h"
#include "platform/render/renderer.h"

namespace duster {

const char* const kUsage =
    "usage: dusterlings [options]\n"
    "  --store NAME          target store: play (default), amazon, itunes, windows, solvaranto\n"
    "  --device PROFILE      device profile: android-phone (default), android-phone-33,\n"
    "                        android-tablet-19, iphone, simulator\n"
    "  --documents DIR       documents folder (default: the per-user data folder)\n"
    "  --headless            no window\n"
    "  --run-for MS          quit cleanly after MS milliseconds of game time\n"
    "  --screenshot MS:FILE  write a PNG of the screen at MS milliseconds (repeatable)\n"
    "  --script FILE         scripted actions, one a line, in content points:\n"
    "                          MS tap X Y\n"
    "                          MS drag X1 Y1 X2 Y2 DURATION\n"
    "                          MS key NAME\n"
    "                          MS screenshot FILE\n"
    "                          MS dump FILE  (the display tree as JSON)\n"
    "  --seed N              seed of the random source (default: the clock)\n"
    "  --debug               debug build: print debug lines\n"
    "  --setting KEY=VALUE   sets a key of the settings table after the store's\n"
    "                        values (repeatable; VALUE as JSON when it reads as\n"
    "                        JSON, else as text), such as a server's host:\n"
    "                        --setting tovira_xp_host=127.0.0.1:8080\n"
    "  --help                this text\n";

namespace {
// Accepts the text only if strtod consumes all of it: "250" passes, while "250ms" stops at the "m"
// and fails. Empty text needs its own test, because there the end pointer also rests on the
// terminator. The output is written even on failure.
bool number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == 0;
}

ParseResult fail(std::string why) { return {std::nullopt, std::move(why)}; }
}  // namespace

ParseResult parse_command_line(const std::vector<std::string>& args) {
  CommandLine c;
  c.runtime.headless = false;
  std::string script_file;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the following argument and moves the loop past it. With none left it returns false, so
    // the option's branch is skipped and the chain ends at "unknown option".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    double n = 0;
    if (a == "--headless") c.runtime.headless = true;
    else if (a == "--debug") c.debug = true;
    else if (a == "--help") c.help = true;
    else if (a == "--store" && value(v)) c.store = v;
    else if (a == "--device" && value(v)) {
      if (!pf::find_device_profile(v)) return fail("unknown device profile: " + v);
      c.runtime.device_profile = v;
    } else if (a == "--documents" && value(v)) c.runtime.documents_dir = v;
    else if (a == "--run-for" && value(v)) {
      if (!number(v, c.run_for) || c.run_for < 0) return fail("--run-for takes milliseconds");
    } else if (a == "--seed" && value(v)) {
      if (!number(v, n) || n < 0) return fail("--seed takes a whole number");
      c.seed = uint64_t(n);
    } else if (a == "--screenshot" && value(v)) {
      // Splits at the first colon, so later ones stay in the file name: "500:a:b.png" gives 500
      // and "a:b.png".
      const auto colon = v.find(':');
      if (colon == std::string::npos || !number(v.substr(0, colon), n) || colon + 1 == v.size())
        return fail("--screenshot takes MS:FILE");
      c.actions.push_back({n, "screenshot", {}, v.substr(colon + 1)});
    } else if (a == "--setting" && value(v)) {
      // Only the first "=" splits, so a value may contain more of them; an empty key is refused.
      const auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return fail("--setting takes KEY=VALUE");
      c.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--script" && value(v)) script_file = v;
    else return fail("unknown option: " + a);
  }
  // Read after the loop, so the script's place among the options doesn't matter. parse_script gets
  // a copy of everything parsed so far and returns it with the script's actions added at the end.
  if (!script_file.empty()) {
    FILE* f = std::fopen(script_file.c_str(), "rb");
    if (!f) return fail("cannot read the script " + script_file);
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    std::fclose(f);
    auto r = parse_script(text, c);
    if (!r.line) return r;
    c = *r.line;
  }
  bool shots = false;
  // Runs after the script is merged, so that its screenshots also switch on off-screen drawing.
  for (const auto& act : c.actions) shots = shots || act.kind == "screenshot";
  // Headless screenshots need pixels: draw off-screen. A window plays sound.
  c.runtime.offscreen = c.runtime.headless && shots;
  c.runtime.audio_device = !c.runtime.headless;
  c.runtime.debug = c.debug;
  c.runtime.system_time = true;  // dates (daily bonus, first start) follow the real calendar
  if (c.seed) c.runtime.seed = *c.seed;
  return {c, ""};
}

// Takes the command line by value: on an error the caller's copy is left without the script's
// earlier lines.
ParseResult parse_script(const std::string& text, CommandLine c) {
  std::istringstream in(text);
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    ++no;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // The emptiness test must come first, since w[0] doesn't exist on a blank line.
    if (w.empty() || w[0][0] == '#') continue;
    ScriptAction act;
    const auto bad = [&] { return fail("script line " + std::to_string(no) + ": " + line); };
    if (w.size() < 2 || !number(w[0], act.at_ms) || act.at_ms < 0) return bad();
    act.kind = w[1];
    size_t want = 0;
    if (act.kind == "tap") want = 2;
    else if (act.kind == "drag") want = 5;
    else if (act.kind == "key" || act.kind == "screenshot" || act.kind == "dump") {
      if (w.size() != 3) return bad();
      act.text = w[2];
      c.actions.push_back(act);
      continue;
    } else {
      return bad();
    }
    // The count includes the time and the action name: a tap has 4 words, a drag 7.
    // schedule_actions indexes the numbers without checking, and relies on this.
    if (w.size() != want + 2) return bad();
    for (size_t k = 2; k < w.size(); ++k) {
      double n;
      if (!number(w[k], n)) return bad();
      act.numbers.push_back(n);
    }
    c.actions.push_back(act);
  }
  return {c, ""};
}

void apply_settings(const CommandLine& line, pf::Json& settings) {
  for (const auto& [key, text] : line.settings) {
    auto value = pf::parse_json(text);
    settings[key] = value ? *value : pf::Json(text);
  }
}

// The timers keep the addresses of the runtime and the failure counter, so both must outlive every
// pending action. The action list itself may go, because each callback holds copies of what it
// needs.
void schedule_actions(pf::Runtime& rt, const std::vector<ScriptAction>& actions, int& failures) {
  auto* r = &rt;
  int* failed = &failures;
  for (const auto& act : actions) {
    if (act.kind == "screenshot") {
      rt.timers().after(act.at_ms, [r, failed, file = act.text] {
        if (!r->renderer().screenshot(file)) {
          std::fprintf(stderr, "could not write the screenshot %s\n", file.c_str());
          ++*failed;
        }
      });
    } else if (act.kind == "dump") {
      rt.timers().after(act.at_ms, [r, failed, file = act.text] {
        const std::string text = display_tree(*r->display().stage()).dump();
        FILE* f = std::fopen(file.c_str(), "wb");
        bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // Closing flushes buffered data and can fail even after a full write, so its result counts
        // too. It stands before "&& ok" so that the file is closed even when the write failed.
        if (f) ok = std::fclose(f) == 0 && ok;
        if (!ok) {
          std::fprintf(stderr, "could not write the dump %s\n", file.c_str());
          ++*failed;
        }
      });
    } else if (act.kind == "tap") {
      rt.timers().after(act.at_ms, [r, p = act.numbers] {
        r->input().touch("began", p[0], p[1]);
        r->input().touch("ended", p[0], p[1]);
      });
    } else if (act.kind == "key") {
      rt.timers().after(act.at_ms, [r, name = act.text] {
        r->input().key(name, "down");
        r->input().key(name, "up");
      });
    } else if (act.kind == "drag") {
      // "began" now, then one "moved" a frame along the line, "ended" at the end.
      const auto p = act.numbers;
      // One step per whole frame of the duration, and at least one, which keeps the division below
      // valid. A drag from x 0 to 100 over four frames moves to 25, 50 and 75, then ends at 100.
      // With a duration of 0 the single step has f = 1 and ends the touch at the target, due at
      // the same time as "began".
      const int steps = std::max(1, int(p[4] / pf::Clock::kFrameMs));
      rt.timers().after(act.at_ms, [r, p] { r->input().touch("began", p[0], p[1]); });
      for (int k = 1; k <= steps; ++k) {
        const double f = double(k) / steps;
        rt.timers().after(act.at_ms + f * p[4], [r, p, f, last = k == steps] {
          const double x = p[0] + (p[2] - p[0]) * f, y = p[1] + (p[3] - p[1]) * f;
          r->input().touch(last ? "ended" : "moved", x, y);
        });
      }
    }
  }
}

}  // namespace duster
