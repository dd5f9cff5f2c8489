// Frames through the OpenGL render handler: what reaches the texture (read back byte for byte
// from the recording OpenGL), what is drawn, the pop-up, the spin and the context's life.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hosting/osr/osr_render_handler_win_gl.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/win/sim/machine_sim.h"
#include "platform/win/sim/opengl_sim.h"
#include "tests/hosting/osr/osr_frame_clock.h"
#include "tests/hosting/osr/osr_frames.h"
#include "tests/hosting/osr/osr_test_window.h"

namespace {

using orvel_test::Frame;
using orvel_test::MakeFrame;
using orvel_test::SamePixels;

// Fixture that builds one OpenGL render handler over the base fixture's window; tests change
// `settings_` first and then call Make, because the handler takes the settings when it is
// constructed.
class OsrGlHandlerTest : public orvel_test::OsrWindowTest {
 protected:
  void SetUp() override {
    OsrWindowTest::SetUp();
    // Opaque white, so by default no blending is set up; BackgroundColourAndTransparency shows
    // that only an alpha of zero brings glBlendFunc.
    settings_.background_color = 0xFFFFFFFF;
    // At this rate the spin test sees nothing after 15 milliseconds and its one frame on the 16th.
    settings_.begin_frame_rate = 60;
  }
  void TearDown() override {
    // The handler is destroyed before the base fixture's teardown runs.
    handler_.reset();
    OsrWindowTest::TearDown();
  }

  void Make() {
    // The handler gets the window now, but FullFrameFillsTheTextureAndIsDrawn shows that its
    // OpenGL context appears only with the first paint.
    handler_ = std::make_unique<client::OsrRenderHandlerGL>(settings_, hwnd_);
    handler_->Initialize(browser_.get());
  }
  void PaintView(const Frame& frame, const CefRenderHandler::RectList& dirty) {
    handler_->OnPaint(browser_.get(), PET_VIEW, dirty, frame.data(), frame.width, frame.height);
  }
  static CefRect Whole(const Frame& frame) { return CefRect(0, 0, frame.width, frame.height); }

  // The handler's one context and its one texture.
  win_sim::GlContextInfo Context() {
    // A count other than one fails the test; with none, an empty info is returned so the caller
    // keeps running instead of indexing an empty list.
    auto contexts = win_sim::GlContexts();
    EXPECT_EQ(contexts.size(), 1u);
    return contexts.empty() ? win_sim::GlContextInfo{} : contexts[0];
  }
  win_sim::GlTexture Texture() {
    auto context = Context();
    EXPECT_EQ(context.textures.size(), 1u);
    if (context.textures.empty()) return {};
    // Reads back the texture as the recording OpenGL holds it, so tests compare the handler's
    // uploads byte for byte with the frame.
    return *win_sim::GetGlTexture(context.handle, context.textures[0]);
  }

  client::OsrRendererSettings settings_;
  CefRefPtr<cef_sim::SimBrowser> browser_ = cef_sim::SimBrowser::Create(3);
  std::unique_ptr<client::OsrRenderHandlerGL> handler_;
};

TEST_F(OsrGlHandlerTest, FullFrameFillsTheTextureAndIsDrawn) {
  Make();
  EXPECT_TRUE(win_sim::GlContexts().empty());  // made on the first paint
  const Frame frame = MakeFrame(kWidth, kHeight, 1);
  PaintView(frame, {Whole(frame)});

  const win_sim::GlTexture texture = Texture();
  EXPECT_EQ(texture.width, kWidth);
  EXPECT_EQ(texture.height, kHeight);
  EXPECT_EQ(texture.internal_format, static_cast<GLint>(GL_RGBA));
  EXPECT_EQ(texture.pixels, frame.bytes);

  // Drawn once, as a textured quad, and shown.
  const auto draws = win_sim::GlCalls("glDrawArrays");
  ASSERT_EQ(draws.size(), 1u);
  // After GL_QUADS, first vertex 0, count 4 and the texture name come four corners, each a texture
  // coordinate pair and then an x, y, z position; texture row v=0, the frame's top row, lands at
  // y=+1, the top of the viewport, so the frame shows upright without flipping.
  const std::vector<double> expected = {GL_QUADS, 0, 4, double(texture.name),
                                        0, 1, -1, -1, 0,
                                        1, 1, 1,  -1, 0,
                                        1, 0, 1,  1,  0,
                                        0, 0, -1, 1,  0};
  EXPECT_EQ(draws[0].args, expected);
  EXPECT_EQ(win_sim::SwapCount(Context().dc), 1);
  const auto viewport = win_sim::GlCalls("glViewport");
  ASSERT_EQ(viewport.size(), 1u);
  EXPECT_EQ(viewport[0].args, (std::vector<double>{0, 0, kWidth, kHeight}));

  const auto formats = win_sim::PixelFormats();
  ASSERT_EQ(formats.size(), 1u);
  const PIXELFORMATDESCRIPTOR& pfd = formats[0].descriptor;
  // Forty is sizeof(PIXELFORMATDESCRIPTOR), which Windows requires in nSize.
  EXPECT_EQ(pfd.nSize, 40);
  EXPECT_EQ(pfd.nVersion, 1);
  EXPECT_EQ(pfd.dwFlags, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
  EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
  EXPECT_EQ(pfd.cColorBits, 24);
  EXPECT_EQ(pfd.cDepthBits, 16);
  EXPECT_EQ(pfd.iLayerType, PFD_MAIN_PLANE);
}

TEST_F(OsrGlHandlerTest, DirtyRectanglesUploadOnlyThemselves) {
  Make();
  const Frame first = MakeFrame(kWidth, kHeight, 1);
  PaintView(first, {Whole(first)});
  win_sim::ClearGlCalls();

  const Frame second = MakeFrame(kWidth, kHeight, 2);
  // The view is 320 by 200: the first rectangle covers x 10..39, y 20..59, and the second x
  // 100..319, y 150..199, reaching the bottom-right corner.
  const CefRenderHandler::RectList dirty = {{10, 20, 30, 40}, {100, 150, 220, 50}};
  PaintView(second, dirty);

  const win_sim::GlTexture texture = Texture();
  EXPECT_TRUE(SamePixels(texture.pixels, kWidth, second, dirty[0]));
  EXPECT_TRUE(SamePixels(texture.pixels, kWidth, second, dirty[1]));
  // Elsewhere the first frame stays.
  EXPECT_TRUE(SamePixels(texture.pixels, kWidth, first, {0, 0, kWidth, 20}));
  EXPECT_TRUE(SamePixels(texture.pixels, kWidth, first, {40, 20, 60, 130}));
  EXPECT_TRUE(SamePixels(texture.pixels, kWidth, first, {0, 60, 100, 140}));

  EXPECT_TRUE(win_sim::GlCalls("glTexImage2D").empty());
  const auto uploads = win_sim::GlCalls("glTexSubImage2D");
  ASSERT_EQ(uploads.size(), 2u);
  // In glTexSubImage2D the arguments after target and level are x offset, y offset, width and
  // height, so indices 2 and 4 give 10 and 30, and indices 3 and 5 give 150 and 50.
  EXPECT_EQ(uploads[0].args[2], 10);
  EXPECT_EQ(uploads[0].args[4], 30);
  EXPECT_EQ(uploads[1].args[3], 150);
  EXPECT_EQ(uploads[1].args[5], 50);
}

TEST_F(OsrGlHandlerTest, WholeTextureWhenTheSizeChangesOrAllIsDirty) {
  Make();
  const Frame first = MakeFrame(kWidth, kHeight, 1);
  // There is no texture yet, so glTexImage2D uploads the whole frame whatever the dirty rectangle
  // says.
  PaintView(first, {{0, 0, 10, 10}});  // a new size: the whole frame despite the small rectangle
  EXPECT_EQ(Texture().pixels, first.bytes);

  const Frame wider = MakeFrame(kWidth + 40, kHeight, 2);
  // Width 360 no longer matches the texture, so it is made again at the new size and filled whole.
  PaintView(wider, {{5, 5, 10, 10}});
  EXPECT_EQ(Texture().width, kWidth + 40);
  EXPECT_EQ(Texture().pixels, wider.bytes);

  win_sim::ClearGlCalls();
  const Frame all = MakeFrame(kWidth + 40, kHeight, 3);
  // A dirty rectangle equal to the frame means one full glTexImage2D and no partial uploads.
  PaintView(all, {Whole(all)});
  EXPECT_EQ(win_sim::GlCalls("glTexImage2D").size(), 1u);
  EXPECT_TRUE(win_sim::GlCalls("glTexSubImage2D").empty());
  EXPECT_EQ(Texture().pixels, all.bytes);
}

TEST_F(OsrGlHandlerTest, PopupIsPaintedIntoTheViewAtItsPlace) {
  Make();
  const Frame popup = MakeFrame(50, 80, 9);
  // The engine answers the handler's request for the pop-up at once, as it does.
  browser_->SetInvalidateObserver([&](cef_paint_element_type_t type) {
    if (type == PET_POPUP) {
      handler_->OnPaint(browser_.get(), PET_POPUP, {{0, 0, 50, 80}}, popup.data(), 50, 80);
    }
  });
  const Frame view = MakeFrame(kWidth, kHeight, 1);
  PaintView(view, {Whole(view)});

  handler_->OnPopupShow(browser_.get(), true);
  // 300+50 passes width 320 and 150+80 passes height 200, so the pop-up moves to (270, 120); each
  // offset is requested minus shown position, 300-270=30 and 150-120=30.
  handler_->OnPopupSize(browser_.get(), {300, 150, 50, 80});  // partly outside: moved in
  EXPECT_EQ(handler_->GetPopupXOffset(), 30);
  EXPECT_EQ(handler_->GetPopupYOffset(), 30);
  // The shown rectangle is x 270..319 and y 120..199; these four probes check its inner and outer
  // edges.
  EXPECT_TRUE(handler_->IsOverPopupWidget(270, 120));
  EXPECT_TRUE(handler_->IsOverPopupWidget(319, 199));
  EXPECT_FALSE(handler_->IsOverPopupWidget(269, 120));
  EXPECT_FALSE(handler_->IsOverPopupWidget(270, 119));

  const int swaps = win_sim::SwapCount(Context().dc);
  const Frame next = MakeFrame(kWidth, kHeight, 2);
  PaintView(next, {Whole(next)});
  // Painting the view asks once for the pop-up, and the observer answers at once.
  EXPECT_EQ(browser_->invalidations(), std::vector<cef_paint_element_type_t>{PET_POPUP});
  EXPECT_EQ(win_sim::SwapCount(Context().dc), swaps + 1);  // one frame for both

  const win_sim::GlTexture texture = Texture();
  // Pop-up pixel (0, 0) sits at texture (270, 120), its shown place, not the requested one.
  EXPECT_TRUE(SamePixels(texture.pixels, kWidth, popup, {0, 0, 50, 80}, 270, 120));
  EXPECT_TRUE(SamePixels(texture.pixels, kWidth, next, {0, 0, kWidth, 120}));
  EXPECT_TRUE(SamePixels(texture.pixels, kWidth, next, {0, 120, 270, 80}));

  // Hiding clears both rectangles and repaints the view.
  handler_->OnPopupShow(browser_.get(), false);
  // The view is invalidated so the area the pop-up covered is painted again.
  EXPECT_EQ(browser_->invalidations().back(), PET_VIEW);
  EXPECT_FALSE(handler_->IsOverPopupWidget(270, 120));
  EXPECT_EQ(handler_->GetPopupXOffset(), 0);
  EXPECT_EQ(handler_->GetPopupYOffset(), 0);
  // A pop-up frame without a pop-up changes nothing.
  const std::vector<uint8_t> before = Texture().pixels;
  // The pop-up is hidden, so this frame must be dropped.
  handler_->OnPaint(browser_.get(), PET_POPUP, {{0, 0, 50, 80}}, popup.data(), 50, 80);
  EXPECT_EQ(Texture().pixels, before);
}

TEST_F(OsrGlHandlerTest, PopupPlacementInsideTheView) {
  Make();
  const Frame view = MakeFrame(kWidth, kHeight, 1);
  PaintView(view, {Whole(view)});
  struct Case {
    CefRect requested;
    int x_offset;
    int y_offset;
    CefPoint inside;
  };
  // With the offsets as requested minus shown position, the first case shows at (0, 0), the second
  // at (0, 10) because 400 exceeds 320, and the third where asked.
  const Case cases[] = {
      {{-20, -10, 50, 40}, -20, -10, {0, 0}},     // left of and above the view
      {{10, 10, 400, 20}, 10, 0, {0, 10}},        // wider than the view: starts at 0
      {{100, 50, 40, 30}, 0, 0, {100, 50}},       // inside: unchanged
  };
  for (const Case& c : cases) {
    handler_->OnPopupShow(browser_.get(), true);
    handler_->OnPopupSize(browser_.get(), c.requested);
    EXPECT_EQ(handler_->GetPopupXOffset(), c.x_offset);
    EXPECT_EQ(handler_->GetPopupYOffset(), c.y_offset);
    EXPECT_TRUE(handler_->IsOverPopupWidget(c.inside.x, c.inside.y));
    // Each case hides the pop-up again so the next starts with no rectangle.
    handler_->OnPopupShow(browser_.get(), false);
  }
  // An empty size is ignored.
  handler_->OnPopupSize(browser_.get(), {5, 5, 0, 10});
  EXPECT_FALSE(handler_->IsOverPopupWidget(5, 5));
}

TEST_F(OsrGlHandlerTest, UpdateRectangleIsOutlinedWhenAsked) {
  settings_.show_update_rect = true;
  Make();
  const Frame first = MakeFrame(kWidth, kHeight, 1);
  PaintView(first, {Whole(first)});
  win_sim::ClearGlCalls();
  PaintView(MakeFrame(kWidth, kHeight, 2), {{10, 20, 30, 40}});

  const auto ortho = win_sim::GlCalls("glOrtho");
  ASSERT_EQ(ortho.size(), 1u);
  // Top 0 and bottom kHeight make one unit one pixel with y growing downward, the frame's own
  // orientation.
  EXPECT_EQ(ortho[0].args, (std::vector<double>{0, kWidth, kHeight, 0, 0, 1}));
  std::vector<double> outline;
  bool in_strip = false;
  for (const auto& call : win_sim::GlCalls()) {
    // Only vertices between a glBegin(GL_LINE_STRIP) and the next glBegin count as the outline.
    if (call.function == "glBegin") in_strip = call.args[0] == GL_LINE_STRIP;
    if (call.function == "glColor3f" && in_strip) ADD_FAILURE() << "colour inside the strip";
    if (call.function == "glVertex2f" && in_strip) {
      outline.insert(outline.end(), call.args.begin(), call.args.end());
    }
  }
  // For (10, 20, 30, 40): left x+1=11, right x+w=40, top y=20, bottom y+h-1=59, closed by
  // returning to (11, 20).
  EXPECT_EQ(outline, (std::vector<double>{11, 20, 40, 20, 40, 59, 11, 59, 11, 20}));
  EXPECT_EQ(win_sim::GlCalls("glColor3f")[0].args, (std::vector<double>{1, 0, 0}));
}

TEST_F(OsrGlHandlerTest, BackgroundColourAndTransparency) {
  struct Case {
    uint32_t background;
    std::vector<float> clear;
    bool blends;
  };
  // Colours are ARGB: 0xFF336699 is opaque with red 0x33, green 0x66, blue 0x99, each divided by
  // 255 for the clear colour.
  const Case cases[] = {
      {0xFF336699, {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}, false},
      {0x00FFFFFF, {0, 0, 0, 0}, true},  // alpha 0: transparent black, the page blended over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background);
    // Cleared before each handler, so the blend calls counted belong to this case only.
    win_sim::ClearGlCalls();
    settings_.background_color = c.background;
    Make();
    const Frame frame = MakeFrame(kWidth, kHeight, 1);
    PaintView(frame, {Whole(frame)});
    const auto context = Context();
    EXPECT_EQ(std::vector<float>(context.clear_color, context.clear_color + 4), c.clear);
    const auto blend = win_sim::GlCalls("glBlendFunc");
    EXPECT_EQ(blend.size(), c.blends ? 1u : 0u);
    if (c.blends && !blend.empty()) {
      // Source factor one, destination one minus source alpha: the page's pixels are taken as
      // already multiplied by their alpha.
      EXPECT_EQ(blend[0].args, (std::vector<double>{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    }
    EXPECT_FALSE(context.blend_enabled);  // switched off again after each use
    // Freed before the next case so Context() again finds exactly one context.
    handler_.reset();
  }
}

TEST_F(OsrGlHandlerTest, SpinRotatesAndCoalescesIntoOneFrame) {
  Make();
  const Frame frame = MakeFrame(kWidth, kHeight, 1);
  PaintView(frame, {Whole(frame)});
  const int swaps = win_sim::SwapCount(Context().dc);
  win_sim::ClearGlCalls();

  handler_->SetSpin(10, 20);
  // From (10, 20), two increments of (-5, 5) give x 10+5+5=20 and y 20-5-5=10.
  handler_->IncrementSpin(-5, 5);  // spin x -= dx, spin y -= dy
  handler_->IncrementSpin(-5, 5);
  orvel_test::AdvanceFrameClock(15);
  EXPECT_EQ(win_sim::SwapCount(Context().dc), swaps);
  orvel_test::AdvanceFrameClock(1);
  // Three spin changes produced one swap, not three.
  EXPECT_EQ(win_sim::SwapCount(Context().dc), swaps + 1);
  const auto rotations = win_sim::GlCalls("glRotatef");
  ASSERT_EQ(rotations.size(), 2u);
  // Each spin component is applied negated, -20 about the x axis and then -10 about the y axis.
  EXPECT_EQ(rotations[0].args, (std::vector<double>{-20, 1, 0, 0}));
  EXPECT_EQ(rotations[1].args, (std::vector<double>{-10, 0, 1, 0}));
}

TEST_F(OsrGlHandlerTest, NothingIsPaintedBeforeTheWindowExists) {
  HWND gone = hwnd_;
  DestroyWindow(hwnd_);
  hwnd_ = nullptr;
  // A null handle and a destroyed one must both leave OpenGL untouched and keep no device context.
  for (HWND window : {static_cast<HWND>(nullptr), gone}) {
    handler_ = std::make_unique<client::OsrRenderHandlerGL>(settings_, window);
    handler_->Initialize(browser_.get());
    const Frame frame = MakeFrame(kWidth, kHeight, 1);
    PaintView(frame, {Whole(frame)});
    handler_.reset();
  }
  EXPECT_TRUE(win_sim::GlCalls().empty());
  EXPECT_EQ(win_sim::OutstandingDeviceContexts(), 0);
}

TEST_F(OsrGlHandlerTest, ContextIsFreedWithTheHandler) {
  Make();
  const Frame frame = MakeFrame(kWidth, kHeight, 1);
  PaintView(frame, {Whole(frame)});
  // One device context is held from the first paint until the handler goes.
  ASSERT_EQ(win_sim::OutstandingDeviceContexts(), 1);
  const GLuint texture = Texture().name;
  handler_.reset();
  EXPECT_TRUE(win_sim::GlContexts().empty());
  EXPECT_EQ(win_sim::OutstandingDeviceContexts(), 0);
  const auto deleted = win_sim::GlCalls("glDeleteTextures");
  ASSERT_FALSE(deleted.empty());
  // The first deletion names the view's texture, deleted along with the context.
  EXPECT_EQ(deleted[0].args[1], texture);
}

TEST_F(OsrGlHandlerTest, ContextIsFreedEvenWhenTheWindowWentFirst) {
  Make();
  const Frame frame = MakeFrame(kWidth, kHeight, 1);
  PaintView(frame, {Whole(frame)});
  ASSERT_EQ(win_sim::GlContexts().size(), 1u);
  // The window goes first, and the context must still be released when the handler is destroyed.
  DestroyWindow(hwnd_);
  handler_.reset();
  EXPECT_TRUE(win_sim::GlContexts().empty());
}

TEST_F(OsrGlHandlerTest, NoContextNoDrawing) {
  // Context creation fails, so the paint must upload nothing and still release the device context
  // it got.
  win_sim::FailSystemFunction("wglCreateContext", ERROR_INVALID_PARAMETER);
  Make();
  const Frame frame = MakeFrame(kWidth, kHeight, 1);
  PaintView(frame, {Whole(frame)});
  EXPECT_TRUE(win_sim::GlContexts().empty());
  EXPECT_TRUE(win_sim::GlCalls("glTexImage2D").empty());
  EXPECT_EQ(win_sim::OutstandingDeviceContexts(), 0);
}

// A pop-up larger than the view, asked for left of and above it, shows in the view's texture as
// its top-left part cut to the view, pixel for pixel.
TEST_F(OsrGlHandlerTest, PopupLargerThanTheViewIsCutToTheView) {
  // A pop-up larger than the view, requested at (-10, -5), is moved to (0, 0), which gives offsets
  // -10 and -5.
  Make();
  const Frame popup = MakeFrame(kWidth + 30, kHeight + 20, 7);
  browser_->SetInvalidateObserver([&](cef_paint_element_type_t type) {
    if (type == PET_POPUP) {
      handler_->OnPaint(browser_.get(), PET_POPUP, {Whole(popup)}, popup.data(), popup.width,
                        popup.height);
    }
  });
  const Frame view = MakeFrame(kWidth, kHeight, 1);
  PaintView(view, {Whole(view)});
  handler_->OnPopupShow(browser_.get(), true);
  handler_->OnPopupSize(browser_.get(), {-10, -5, popup.width, popup.height});
  EXPECT_EQ(handler_->GetPopupXOffset(), -10);
  EXPECT_EQ(handler_->GetPopupYOffset(), -5);

  const Frame next = MakeFrame(kWidth, kHeight, 2);
  PaintView(next, {Whole(next)});
  // With no offset, the texture's whole 320 by 200 area equals the pop-up's top-left part, so any
  // cut or shift would show here.
  EXPECT_TRUE(SamePixels(Texture().pixels, kWidth, popup, {0, 0, kWidth, kHeight}));
}

}  // namespace
