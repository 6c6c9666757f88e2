#pragma once
// The renderer of logic tests: builds nothing and draws nothing.
#include "platform/render/renderer.h"

namespace pf {

class NullRenderer : public Renderer {
 public:
  using Renderer::Renderer;
  void begin() override {}
  void draw(const Node&) override {}
  void present() override {}
  std::shared_ptr<Texture> capture() override { return nullptr; }
  std::string name() const override { return "null"; }
};

}  // namespace pf
