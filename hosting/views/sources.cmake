set(ORVEL_HOSTING_VIEWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/root_window_views.cc
  ${CMAKE_CURRENT_LIST_DIR}/views_menu_bar.cc
  ${CMAKE_CURRENT_LIST_DIR}/views_overlay_browser.cc
  ${CMAKE_CURRENT_LIST_DIR}/views_overlay_controls.cc
  ${CMAKE_CURRENT_LIST_DIR}/views_style.cc
  ${CMAKE_CURRENT_LIST_DIR}/views_window.cc
)
