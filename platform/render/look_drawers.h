#pragma once
// Drawers for images and rectangles that wear a look (look.h), installed
// over the plain ones of the SDL renderer, which still draw every node
// without one.
//
// The picture of an image is first worked on the CPU into a texture, made
// again only when something it depends on changed (every frame for
// time-dependent effects): the filter effect, the blur, the colour filter
// over the tint, and what the blend mode needs. Nodes that draw the same
// source under the same look share one picture.
// Masks are the renderer's own (sdl_renderer.h). It is then drawn with
// SDL_RenderGeometry, bent by the corner offsets.
//
// Blend modes, the same on every SDL renderer: add is the stock additive
// mode; multiply draws a premultiplied picture with SDL's multiply mode, so
// that transparent parts leave the background alone; screen is two passes
// of stock modes, multiplying the background by one minus the picture, then
// adding the picture: 1 - (1 - dst)(1 - src), also on the software renderer,
// which has no custom blend modes.
//
// Limits: inside a masked node, multiply and screen blend with the node's
// own layer, not with what lies below it.
namespace pf {

class SdlRenderer;

void install_look_drawers(SdlRenderer& r);

}  // namespace pf
