// The application object of sub-processes other than renderers (GPU, utility and the like).
#pragma once

#include "shell/process_app.h"

namespace client {

class OtherProcessApp : public ProcessApp {
 public:
  OtherProcessApp() = default;

 private:
  IMPLEMENT_REFCOUNTING(OtherProcessApp);
};

}  // namespace client
