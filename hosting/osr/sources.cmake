# The off-screen rendering mode.
set(ORVEL_HOSTING_OSR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/osr_browser_layer_win.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_d3d11_composition_win.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_d3d11_resources_win.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_d3d11_swap_chain_win.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_d3d11_win.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_ime_handler_win.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_render_handler_win.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_render_handler_win_d3d11.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_render_handler_win_gl.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_renderer.cc
)
