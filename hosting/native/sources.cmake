set(ORVEL_HOSTING_NATIVE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/browser_window_base.cc
  ${CMAKE_CURRENT_LIST_DIR}/browser_window_std_win.cc
)
