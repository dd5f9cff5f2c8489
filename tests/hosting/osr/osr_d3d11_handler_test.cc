// Frames through the Direct3D 11 render handler, read back from the recording Direct3D 11: the
// device and swap chain it makes, the textures the engine shares, the pop-up layer, failures of
// the device, the compiler and the swap chain, and OpenGL taking over when it cannot start.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hosting/osr/osr_render_handler_win_d3d11.h"
#include "hosting/osr/osr_render_handler_win_gl.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/win/sim/d3d11_sim.h"
#include "platform/win/sim/machine_sim.h"
#include "platform/win/sim/opengl_sim.h"
#include "tests/hosting/osr/osr_frame_clock.h"
#include "tests/hosting/osr/osr_frames.h"
#include "tests/hosting/osr/osr_test_window.h"

namespace {

// The quad over the composition fractions (x, y, width, height) as the layer builds it: four
// vertices of position (x, y, z = 1) and texture coordinate, as a triangle strip.
std::vector<float> Quad(float x, float y, float w, float h, bool flip = false) {
  // Fractions become clip space: x = 0 is -1 and y = 0 is +1, so Quad(0, 0, 1, 1) spans -1 to 1
  // both ways. Each vertex is five floats (x, y, z, u, v), which is the 20-byte stride; flipping
  // swaps the top and bottom v.
  const float left = x * 2 - 1;
  const float top = 1 - y * 2;
  const float right = left + w * 2;
  const float bottom = top - h * 2;
  const float top_v = flip ? 1.0f : 0.0f;
  const float bottom_v = flip ? 0.0f : 1.0f;
  return {left, top,    1, 0, top_v,    right, top,    1, 1, top_v,
          left, bottom, 1, 0, bottom_v, right, bottom, 1, 1, bottom_v};
}

void ExpectQuad(const win_sim::D3D11Draw& draw, const std::vector<float>& quad) {
  ASSERT_EQ(draw.vertices.size(), quad.size());
  // The vertex index goes into each failure message.
  for (size_t i = 0; i < quad.size(); ++i) EXPECT_FLOAT_EQ(draw.vertices[i], quad[i]) << i;
}

// The clear colour as red, green, blue and alpha.
const std::vector<float> kBlue = {0, 0, 1, 1};

class OsrD3D11HandlerTest : public orvel_test::OsrWindowTest {
 protected:
  // Shared textures are on and the begin frame rate is 60, which the external begin frame test
  // relies on for its tick count.
  void SetUp() override {
    OsrWindowTest::SetUp();
    settings_.shared_texture_enabled = true;
    settings_.begin_frame_rate = 60;
  }
  void TearDown() override {
    // The handler is destroyed before the check that every recorded Direct3D object has been
    // released.
    handler_.reset();
    EXPECT_EQ(win_sim::LiveD3D11Objects(), 0);  // every COM object released
    OsrWindowTest::TearDown();
  }

  bool Make(int width = kWidth, int height = kHeight) {
    handler_ = std::make_unique<client::OsrRenderHandlerD3D11>(settings_, hwnd_);
    return handler_->Initialize(browser_.get(), width, height);
  }
  // Paints with an empty dirty rectangle list; only the element type and the shared handle matter
  // here.
  void Paint(cef_paint_element_type_t type, HANDLE handle) {
    CefAcceleratedPaintInfo info;
    info.shared_texture_handle = handle;
    handler_->OnAcceleratedPaint(browser_.get(), type, {}, info);
  }
  win_sim::D3D11Frame LastFrame() {
    auto frames = win_sim::PresentedFrames();
    EXPECT_FALSE(frames.empty());
    // With nothing presented, the test failure is recorded and an empty frame comes back.
    return frames.empty() ? win_sim::D3D11Frame{} : frames.back();
  }

  client::OsrRendererSettings settings_;
  CefRefPtr<cef_sim::SimBrowser> browser_ = cef_sim::SimBrowser::Create(5);
  std::unique_ptr<client::OsrRenderHandlerD3D11> handler_;
};

TEST_F(OsrD3D11HandlerTest, DeviceAndSwapChainForTheWindow) {
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(Make());
  const auto creates = win_sim::D3D11Calls("D3D11CreateDevice");
  ASSERT_EQ(creates.size(), 1u);
  // The device is asked for the feature levels 11.1 down to 10.0 at once, highest first.
  EXPECT_EQ(creates[0].arguments, "0xb100 0xb000 0xa100 0xa000 driver 1 flags 0 sdk 7");
  EXPECT_TRUE(log.Contains(
      "d3d11: Selected adapter Simulated Direct3D 11 Adapter and feature level 0xb100"));

  const auto chains = win_sim::SwapChains();
  ASSERT_EQ(chains.size(), 1u);
  const win_sim::SwapChainInfo& chain = chains[0];
  EXPECT_EQ(chain.window, hwnd_);
  EXPECT_TRUE(chain.for_hwnd);
  EXPECT_EQ(chain.width, static_cast<UINT>(kWidth));  // 0 x 0 asked: the client size
  EXPECT_EQ(chain.height, static_cast<UINT>(kHeight));
  EXPECT_EQ(chain.format, DXGI_FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(chain.buffer_count, 1u);
  EXPECT_EQ(chain.usage, DXGI_USAGE_RENDER_TARGET_OUTPUT);
  EXPECT_EQ(chain.sample_count, 1u);
  EXPECT_EQ(chain.swap_effect, DXGI_SWAP_EFFECT_DISCARD);
  EXPECT_EQ(chain.scaling, DXGI_SCALING_STRETCH);
  EXPECT_EQ(chain.window_association, DXGI_MWA_NO_ALT_ENTER);

  const D3D11_SAMPLER_DESC sampler = win_sim::LastSamplerDesc();
  EXPECT_EQ(sampler.Filter, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
  EXPECT_EQ(sampler.AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);
  EXPECT_EQ(sampler.AddressV, D3D11_TEXTURE_ADDRESS_CLAMP);
  EXPECT_EQ(sampler.AddressW, D3D11_TEXTURE_ADDRESS_CLAMP);
  EXPECT_EQ(sampler.ComparisonFunc, D3D11_COMPARISON_NEVER);
  EXPECT_EQ(sampler.MaxLOD, D3D11_FLOAT32_MAX);
  // Blending is set for premultiplied alpha: the source counts fully and the destination keeps
  // what the source's alpha leaves uncovered.
  const D3D11_BLEND_DESC blend = win_sim::LastBlendDesc();
  EXPECT_FALSE(blend.AlphaToCoverageEnable);
  EXPECT_FALSE(blend.IndependentBlendEnable);
  for (const auto& target : blend.RenderTarget) {
    EXPECT_TRUE(target.BlendEnable);
    EXPECT_EQ(target.SrcBlend, D3D11_BLEND_ONE);
    EXPECT_EQ(target.DestBlend, D3D11_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(target.BlendOp, D3D11_BLEND_OP_ADD);
    EXPECT_EQ(target.SrcBlendAlpha, D3D11_BLEND_ONE);
    EXPECT_EQ(target.DestBlendAlpha, D3D11_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(target.RenderTargetWriteMask, 0x0F);
  }
}

// An adapter that does not know 11.1 makes the first device call fail, so the second asks without
// it; without the newer factory the swap chain is the classic kind with a 60/1 refresh rate,
// windowed.
TEST_F(OsrD3D11HandlerTest, OlderSystemsGetTheNextFeatureLevelAndAClassicSwapChain) {
  win_sim::D3D11Adapter adapter;
  adapter.knows_level_11_1 = false;
  adapter.max_level = D3D_FEATURE_LEVEL_11_0;
  adapter.factory2 = false;
  win_sim::SetD3D11Adapter(adapter);
  cef_sim::ScopedLogCapture log;
  ASSERT_TRUE(Make());
  const auto creates = win_sim::D3D11Calls("D3D11CreateDevice");
  ASSERT_EQ(creates.size(), 2u);
  EXPECT_EQ(creates[1].arguments, "0xb000 0xa100 0xa000 driver 1 flags 0 sdk 7");
  EXPECT_TRUE(log.Contains("and feature level 0xb000"));

  const auto chains = win_sim::SwapChains();
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_FALSE(chains[0].for_hwnd);
  EXPECT_EQ(chains[0].refresh.Numerator, 60u);
  EXPECT_EQ(chains[0].refresh.Denominator, 1u);
  EXPECT_TRUE(chains[0].windowed);
  EXPECT_EQ(chains[0].width, static_cast<UINT>(kWidth));
  EXPECT_EQ(chains[0].window_association, DXGI_MWA_NO_ALT_ENTER);
}

TEST_F(OsrD3D11HandlerTest, SharedTextureIsDrawnOverTheBlueClear) {
  ASSERT_TRUE(Make());
  HANDLE view = win_sim::CreateSharedTexture(kWidth, kHeight);
  Paint(PET_VIEW, view);

  const win_sim::D3D11Frame frame = LastFrame();
  // The view is one clear, then one full-view quad of the shared texture.
  EXPECT_EQ(frame.sync_interval, 1u);  // vertical sync without external begin frames
  EXPECT_EQ(frame.clears, std::vector<std::vector<float>>{kBlue});
  ASSERT_EQ(frame.draws.size(), 1u);
  const win_sim::D3D11Draw& draw = frame.draws[0];
  EXPECT_EQ(draw.texture, view);
  EXPECT_EQ(draw.vertex_count, 4u);
  EXPECT_EQ(draw.start_vertex, 0u);
  EXPECT_EQ(draw.topology, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
  EXPECT_EQ(draw.stride, 20u);
  ExpectQuad(draw, Quad(0, 0, 1, 1));
  EXPECT_TRUE(draw.vertex_shader && draw.pixel_shader && draw.input_layout);
  EXPECT_TRUE(draw.blend_state && draw.sampler && draw.render_target);
  EXPECT_EQ(draw.viewport.Width, kWidth);
  EXPECT_EQ(draw.viewport.Height, kHeight);

  // The default effect, compiled at run time.
  const auto compiles = win_sim::D3D11Calls("D3DCompile");
  ASSERT_EQ(compiles.size(), 2u);
  // Both shaders start with the entry point main and shader model 4.0.
  EXPECT_EQ(compiles[0].arguments.rfind("main vs_4_0 2048 0 ", 0), 0u);
  EXPECT_EQ(compiles[1].arguments.rfind("main ps_4_0 2048 0 ", 0), 0u);
  // The texture coordinate starts 12 bytes in, after the three position floats.
  EXPECT_EQ(win_sim::LastInputLayout(),
            (std::vector<std::pair<std::string, UINT>>{{"POSITION", 0}, {"TEXCOORD", 12}}));
}

// Each shared handle is opened once and then reused; a handle of a new size also resizes the swap
// chain once, and repeating that size resizes nothing.
TEST_F(OsrD3D11HandlerTest, SharedTextureIsOpenedOncePerHandle) {
  ASSERT_TRUE(Make());
  HANDLE first = win_sim::CreateSharedTexture(kWidth, kHeight);
  Paint(PET_VIEW, first);  // the swap chain takes the frame's size (it starts at 0 x 0)
  const size_t resizes = win_sim::D3D11Calls("ResizeBuffers").size();
  for (int i = 0; i < 4; ++i) Paint(PET_VIEW, first);
  EXPECT_EQ(win_sim::SharedTextureOpenCount(first), 1);
  EXPECT_EQ(win_sim::PresentedFrames().size(), 5u);
  EXPECT_EQ(win_sim::D3D11Calls("ResizeBuffers").size(), resizes);  // same size: no resize

  // A new texture of another size: opened, and the swap chain follows its size.
  HANDLE second = win_sim::CreateSharedTexture(400, 300);
  Paint(PET_VIEW, second);
  Paint(PET_VIEW, second);
  EXPECT_EQ(win_sim::SharedTextureOpenCount(second), 1);
  EXPECT_EQ(LastFrame().draws.at(0).texture, second);
  EXPECT_EQ(LastFrame().width, 400u);
  EXPECT_EQ(LastFrame().height, 300u);
  EXPECT_EQ(win_sim::D3D11Calls("ResizeBuffers").size(), resizes + 1);
  EXPECT_EQ(LastFrame().draws.at(0).viewport.Width, 400);
}

// A pop-up's frames are drawn only while it is shown, as a second quad over the view; a rectangle
// that would leave the view is moved inside it, and the offsets record how far.
TEST_F(OsrD3D11HandlerTest, PopupLayerOverTheView) {
  ASSERT_TRUE(Make());
  HANDLE view = win_sim::CreateSharedTexture(kWidth, kHeight);
  HANDLE popup = win_sim::CreateSharedTexture(50, 80);
  Paint(PET_VIEW, view);

  // Before a pop-up shows, its frames are ignored.
  const size_t frames = win_sim::PresentedFrames().size();
  Paint(PET_POPUP, popup);
  EXPECT_EQ(win_sim::PresentedFrames().size(), frames);
  EXPECT_FALSE(handler_->IsOverPopupWidget(0, 0));

  handler_->OnPopupShow(browser_.get(), true);
  handler_->OnPopupSize(browser_.get(), {300, 150, 50, 80});  // moved inside: (270, 120)
  // 300 - 270 and 150 - 120: the distance the pop-up was pulled back.
  EXPECT_EQ(handler_->GetPopupXOffset(), 30);
  EXPECT_EQ(handler_->GetPopupYOffset(), 30);
  EXPECT_TRUE(handler_->IsOverPopupWidget(270, 120));
  // The pop-up's left edge is inclusive: 270 is over it, 269 is not.
  EXPECT_FALSE(handler_->IsOverPopupWidget(269, 120));
  Paint(PET_POPUP, popup);

  const win_sim::D3D11Frame frame = LastFrame();
  ASSERT_EQ(frame.draws.size(), 2u);
  EXPECT_EQ(frame.draws[0].texture, view);  // the view first, the pop-up over it
  EXPECT_EQ(frame.draws[1].texture, popup);
  ExpectQuad(frame.draws[1], Quad(270.0f / kWidth, 120.0f / kHeight, 50.0f / kWidth,
                                  80.0f / kHeight));

  // Hiding drops the layer and draws the view alone at once.
  handler_->OnPopupShow(browser_.get(), false);
  ASSERT_EQ(LastFrame().draws.size(), 1u);
  EXPECT_EQ(LastFrame().draws[0].texture, view);
  EXPECT_FALSE(handler_->IsOverPopupWidget(270, 120));
  EXPECT_EQ(handler_->GetPopupXOffset(), 0);

  // Wider than the view: starts at its left edge.
  handler_->OnPopupShow(browser_.get(), true);
  handler_->OnPopupSize(browser_.get(), {10, -5, 400, 20});
  // The rectangle is shifted to (0, 0), so the offsets are its old corner, 10 and -5.
  EXPECT_EQ(handler_->GetPopupXOffset(), 10);
  EXPECT_EQ(handler_->GetPopupYOffset(), -5);
  EXPECT_TRUE(handler_->IsOverPopupWidget(0, 0));
}

// Made with a size of 0 x 0, the handler ignores pop-up sizes: no pop-up area and no offset.
TEST_F(OsrD3D11HandlerTest, PopupNeedsAComposition) {
  ASSERT_TRUE(Make(0, 0));
  handler_->OnPopupShow(browser_.get(), true);
  handler_->OnPopupSize(browser_.get(), {10, 10, 50, 50});
  EXPECT_FALSE(handler_->IsOverPopupWidget(20, 20));
  EXPECT_EQ(handler_->GetPopupXOffset(), 0);
}

TEST_F(OsrD3D11HandlerTest, TexturesThatCannotBeOpenedLeaveTheClearColour) {
  struct Case {
    const char* name;
    bool device1;
    const char* logged;
  };
  const Case cases[] = {
      {"unknown handle", true, "Failed to open shared texture. hr=80070057"},
      {"no Direct3D 11.1", false, "Failed to open D3D11_1 device. hr=80004002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win_sim::D3D11Adapter adapter;
    adapter.device1 = c.device1;
    win_sim::SetD3D11Adapter(adapter);
    cef_sim::ScopedLogCapture log;
    ASSERT_TRUE(Make());
    // With 11.1 present the handle is one the simulator never created; without it a real shared
    // texture still fails because the 11.1 device cannot be obtained.
    Paint(PET_VIEW, c.device1 ? reinterpret_cast<HANDLE>(0x1234)
                              : win_sim::CreateSharedTexture(kWidth, kHeight));
    EXPECT_TRUE(log.Contains(c.logged));
    EXPECT_TRUE(log.Contains("d3d11: Could not open shared texture!"));
    // A failed open still presents the blue clear, with no draw.
    EXPECT_EQ(LastFrame().clears, std::vector<std::vector<float>>{kBlue});
    EXPECT_TRUE(LastFrame().draws.empty());
    handler_.reset();
  }
}

// A failed swap chain resize presents a frame with neither clear nor draw, and the size is not
// taken, so the next paint of that size tries the resize again and then draws.
TEST_F(OsrD3D11HandlerTest, FailedResizeDrawsNothingAndIsRetried) {
  ASSERT_TRUE(Make());
  Paint(PET_VIEW, win_sim::CreateSharedTexture(kWidth, kHeight));
  HANDLE larger = win_sim::CreateSharedTexture(400, 300);
  const size_t resizes = win_sim::D3D11Calls("ResizeBuffers").size();

  win_sim::FailSystemFunction("ResizeBuffers", static_cast<DWORD>(E_FAIL));
  cef_sim::ScopedLogCapture log;
  Paint(PET_VIEW, larger);
  EXPECT_TRUE(log.Contains("d3d11: Failed to resize swapchain (400x300)"));
  // No target: no clear and no draw, but the frame is still presented.
  EXPECT_TRUE(LastFrame().clears.empty());
  EXPECT_TRUE(LastFrame().draws.empty());

  win_sim::FailSystemFunction("ResizeBuffers", 0);
  Paint(PET_VIEW, larger);  // the size was not taken: the resize is tried again
  EXPECT_EQ(win_sim::D3D11Calls("ResizeBuffers").size(), resizes + 2);
  EXPECT_EQ(LastFrame().width, 400u);
  EXPECT_EQ(LastFrame().clears, std::vector<std::vector<float>>{kBlue});
  ASSERT_EQ(LastFrame().draws.size(), 1u);
  EXPECT_EQ(LastFrame().draws[0].texture, larger);
}

TEST_F(OsrD3D11HandlerTest, WithoutTheShaderCompilerTheQuadHasNoShaders) {
  // Three ways to lose the compiler: the library is absent, the function is absent, or the call
  // fails.
  const std::vector<std::function<void()>> breaks = {
      [] { win_sim::RemoveSystemLibrary(L"d3dcompiler_47.dll"); },
      [] { win_sim::RemoveSystemFunction("D3DCompile"); },
      [] { win_sim::FailSystemFunction("D3DCompile", static_cast<DWORD>(E_FAIL)); },
  };
  for (size_t i = 0; i < breaks.size(); ++i) {
    SCOPED_TRACE(i);
    // Each case starts from a fresh desktop so the previous break does not carry over.
    ResetDesktop();
    breaks[i]();
    ASSERT_TRUE(Make());
    Paint(PET_VIEW, win_sim::CreateSharedTexture(kWidth, kHeight));
    // The quad is still drawn, only without shaders or input layout.
    ASSERT_EQ(LastFrame().draws.size(), 1u);
    EXPECT_FALSE(LastFrame().draws[0].vertex_shader);
    EXPECT_FALSE(LastFrame().draws[0].pixel_shader);
    EXPECT_FALSE(LastFrame().draws[0].input_layout);
    handler_.reset();
  }
}

// With external begin frames the handler sends one at once and one per 16 ms tick, so 48 ms adds
// three; frames then present without waiting for vertical sync.
TEST_F(OsrD3D11HandlerTest, ExternalBeginFramesPresentWithoutVerticalSync) {
  settings_.external_begin_frame_enabled = true;
  ASSERT_TRUE(Make());
  EXPECT_EQ(browser_->external_begin_frames(), 1);
  orvel_test::AdvanceFrameClock(16 * 3);
  EXPECT_EQ(browser_->external_begin_frames(), 4);
  Paint(PET_VIEW, win_sim::CreateSharedTexture(kWidth, kHeight));
  EXPECT_EQ(LastFrame().sync_interval, 0u);
}

// A failure case: a label for the trace and the system function made to fail.
struct InitFailure {
  const char* name;
  const char* function;
};

// If the device, the swap chain or the render target cannot be made, Initialize fails and releases
// everything it made; the same window then works with the OpenGL handler.
TEST_F(OsrD3D11HandlerTest, WhenDirect3DCannotStartOpenGLTakesOver) {
  const InitFailure failures[] = {
      {"no device", "D3D11CreateDevice"},
      {"no swap chain", "CreateSwapChainForHwnd"},
      {"no render target", "CreateRenderTargetView"},
  };
  for (const InitFailure& f : failures) {
    SCOPED_TRACE(f.name);
    ResetDesktop();
    win_sim::FailSystemFunction(f.function, static_cast<DWORD>(E_FAIL));
    EXPECT_FALSE(Make());
    handler_.reset();
    EXPECT_EQ(win_sim::LiveD3D11Objects(), 0);

    // The same window then paints software frames through OpenGL.
    client::OsrRenderHandlerGL gl(settings_, hwnd_);
    gl.Initialize(browser_.get());
    const orvel_test::Frame frame = orvel_test::MakeFrame(kWidth, kHeight, 4);
    gl.OnPaint(browser_.get(), PET_VIEW, {{0, 0, kWidth, kHeight}}, frame.data(), kWidth,
               kHeight);
    const auto contexts = win_sim::GlContexts();
    ASSERT_EQ(contexts.size(), 1u);
    ASSERT_EQ(contexts[0].textures.size(), 1u);
    // The software frame's bytes end up as the single texture's pixels, presented by one buffer
    // swap.
    EXPECT_EQ(win_sim::GetGlTexture(contexts[0].handle, contexts[0].textures[0])->pixels,
              frame.bytes);
    EXPECT_EQ(win_sim::SwapCount(contexts[0].dc), 1);
  }
}

// Neither a null window nor a destroyed one gets a swap chain, and nothing is ever presented.
TEST_F(OsrD3D11HandlerTest, NoSwapChainBeforeTheWindowExists) {
  DestroyWindow(hwnd_);
  for (HWND window : {static_cast<HWND>(nullptr), hwnd_}) {
    handler_ = std::make_unique<client::OsrRenderHandlerD3D11>(settings_, window);
    EXPECT_FALSE(handler_->Initialize(browser_.get(), kWidth, kHeight));
    handler_.reset();
  }
  EXPECT_TRUE(win_sim::SwapChains().empty());
  EXPECT_TRUE(win_sim::PresentedFrames().empty());
}

// A layer that draws one texture upside down or not.
class TextureLayer : public client::d3d11::Layer {
 public:
  // The flip flag goes to the base layer, which builds the quad upright or upside down.
  TextureLayer(const std::shared_ptr<client::d3d11::Device>& device, bool flip,
               std::shared_ptr<client::d3d11::Texture2D> texture)
      : Layer(device, flip), texture_(std::move(texture)) {}
  void render(const std::shared_ptr<client::d3d11::Context>& ctx) override {
    // The whole layer is this one texture, drawn over the layer's current rectangle.
    render_texture(ctx, texture_);
  }

 private:
  std::shared_ptr<client::d3d11::Texture2D> texture_;
};

// Two layers of the same texture side by side: the left upright and the right flipped, drawn in
// the order they were added.
TEST_F(OsrD3D11HandlerTest, FlippedLayerShowsTheTextureUpsideDown) {
  auto device = client::d3d11::Device::create();
  ASSERT_TRUE(device);
  auto swap_chain = device->create_swapchain(hwnd_);
  ASSERT_TRUE(swap_chain);
  auto texture = device->open_shared_texture(win_sim::CreateSharedTexture(10, 10));
  ASSERT_TRUE(texture);
  auto composition = std::make_shared<client::d3d11::Composition>(device, kWidth, kHeight);
  auto upright = std::make_shared<TextureLayer>(device, false, texture);
  auto flipped = std::make_shared<TextureLayer>(device, true, texture);
  composition->add_layer(upright);
  composition->add_layer(flipped);
  composition->add_layer(nullptr);  // ignored
  // Positions and sizes are fractions of the composition: each layer covers half its width.
  upright->move(0, 0, 0.5f, 1);
  flipped->move(0.5f, 0, 0.5f, 1);

  auto ctx = device->immediate_context();
  swap_chain->bind(ctx);
  composition->render(ctx);
  // The draws are read before present, from the frame still being built.
  const auto draws = win_sim::PendingFrame().draws;
  ASSERT_EQ(draws.size(), 2u);
  ExpectQuad(draws[0], Quad(0, 0, 0.5f, 1, false));
  ExpectQuad(draws[1], Quad(0.5f, 0, 0.5f, 1, true));

  // Removing a layer answers true once, then false because it is no longer there.
  EXPECT_TRUE(composition->remove_layer(flipped));
  EXPECT_FALSE(composition->remove_layer(flipped));
  // Presenting ends the pending frame.
  swap_chain->present(0);
}

TEST_F(OsrD3D11HandlerTest, SwapChainResizeOnlyToANewPositiveSize) {
  auto device = client::d3d11::Device::create();
  auto swap_chain = device->create_swapchain(hwnd_, 0, 0);
  ASSERT_TRUE(swap_chain);
  swap_chain->bind(device->immediate_context());
  // A size with a zero or negative side never reaches ResizeBuffers.
  for (auto [w, h] : {std::pair{0, 100}, std::pair{100, 0}, std::pair{-1, -1}}) {
    swap_chain->resize(w, h);
  }
  EXPECT_TRUE(win_sim::D3D11Calls("ResizeBuffers").empty());
  swap_chain->resize(640, 480);
  // The same size again makes no second call.
  swap_chain->resize(640, 480);
  EXPECT_EQ(win_sim::D3D11Calls("ResizeBuffers").size(), 1u);
  EXPECT_EQ(swap_chain->width(), 640);
  EXPECT_EQ(swap_chain->height(), 480);
}

TEST_F(OsrD3D11HandlerTest, ClearingAnUnboundSwapChainIsAConsistencyFailure) {
  // The threadsafe style runs the dying statement in a fresh run of the test program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto device = client::d3d11::Device::create();
  auto swap_chain = device->create_swapchain(hwnd_);
  ASSERT_TRUE(swap_chain);
  // Clearing before the swap chain is bound to a context fails the check on its context.
  EXPECT_DEATH(swap_chain->clear(0, 0, 1, 1), "Check failed: d3d11_ctx. ");
}

}  // namespace
