// The engine's application objects, one per process, chosen by the process role.
#pragma once

#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_command_line.h"

namespace client {

enum ProcessType {
  BrowserProcess = 0,
  RendererProcess = 1,
  OtherProcess = 3,
};

// The role from the "type" switch: none is the browser process, "renderer" a renderer, any other
// value another sub-process.
ProcessType GetProcessType(CefRefPtr<CefCommandLine> command_line);

// A set of delegates that keeps the order in which they were added; adding one twice keeps the
// first place.
template <class Delegate>
class DelegateSet {
 public:
  using List = std::vector<CefRefPtr<Delegate>>;

  bool Add(CefRefPtr<Delegate> delegate) {
    if (!delegate)
      return false;
    for (const auto& present : delegates_) {
      if (present.get() == delegate.get())
        return false;
    }
    delegates_.push_back(std::move(delegate));
    return true;
  }
  typename List::const_iterator begin() const { return delegates_.begin(); }
  typename List::const_iterator end() const { return delegates_.end(); }
  size_t size() const { return delegates_.size(); }
  bool empty() const { return delegates_.empty(); }

 private:
  List delegates_;
};

// The common base: registers no scheme and offers no handler.
class ProcessApp : public CefApp {
 public:
  void OnBeforeCommandLineProcessing(const CefString& process_type,
                                     CefRefPtr<CefCommandLine> command_line) override;
  void OnRegisterCustomSchemes(CefSchemeRegistrar* registrar) override;
};

}  // namespace client
