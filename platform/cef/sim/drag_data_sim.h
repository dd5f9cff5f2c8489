// Drag data of the simulated engine: what a page's drag carries beyond the public setters.
#pragma once

#include <string>

#include "platform/cef/cef_drag_data.h"

namespace cef_sim {

// The page drags a file's contents out of the view: its name and bytes. `data` must come from
// CefDragData::Create (or Clone).
void SetDragFileContents(CefRefPtr<CefDragData> data, const std::string& file_name,
                         const std::string& contents);

}  // namespace cef_sim
