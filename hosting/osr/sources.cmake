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

# Accessibility, drag and drop, the off-screen window and its client handler and browser window.
list(APPEND ORVEL_HOSTING_OSR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/osr_accessibility_model.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_accessibility_node.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_accessible_object.cc
  ${CMAKE_CURRENT_LIST_DIR}/memory_write_stream.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_cf_html.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_dragdrop_win.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_window_win.cc
  ${CMAKE_CURRENT_LIST_DIR}/osr_client_handler.cc
  ${CMAKE_CURRENT_LIST_DIR}/browser_window_osr_win.cc
)
