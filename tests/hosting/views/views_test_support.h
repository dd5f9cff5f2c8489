// What the Views tests share: the ids by which a test finds a Views window's views, and the
// program's pictures that a Views window loads.
#pragma once

#include <cstdint>

#include "platform/cef/sim/image_sim.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"

namespace orvel_test::views {

constexpr int kBrowserViewId = 2;
constexpr int kBackButtonId = 3;
constexpr int kForwardButtonId = 4;
constexpr int kStopButtonId = 5;
constexpr int kReloadButtonId = 6;
constexpr int kUrlBarId = 7;
constexpr int kMenuButtonId = 8;

// Adds the library's type-256 pictures: the menu and window icons at 1x and 2x.
inline void AddProgramPictures() {
  constexpr WORD kBinaryResourceType = 256;
  constexpr struct {
    WORD id;
    uint32_t size;
  } kPictures[] = {{1011, 16}, {1012, 32}, {1028, 16}, {1029, 32}};
  HMODULE library = GetModuleHandleW(L"OrvelCorvane.dll");
  for (const auto& picture : kPictures) {
    win_sim::AddResource(library, kBinaryResourceType, picture.id,
                         cef_sim::MakePngHeader(picture.size, picture.size));
  }
}

}  // namespace orvel_test::views
