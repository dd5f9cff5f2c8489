// The off-screen renderer's settings, filled by the main context.
#pragma once

#include <cstdint>

namespace client {

struct OsrRendererSettings {
  // Draw a border around each painted region.
  bool show_update_rect = false;
  // Report the real screen bounds (else the view's size).
  bool real_screen_bounds = true;
  // ARGB colour of the background; 0 keeps the engine's default.
  uint32_t background_color = 0;
  // Paint through shared textures.
  bool shared_texture_enabled = false;
  // Frames are requested by the client.
  bool external_begin_frame_enabled = false;
  int begin_frame_rate = 0;
};

}  // namespace client
