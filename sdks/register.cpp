#include "sdks/register.h"

#include "sdks/sandbox/presenter.h"

namespace hv::sdks {

void registerSdksTypes() {
  auto& r = Registry::global();
  // The drawn ads
  r.add(SandboxAdControl::staticType());
  r.add(SandboxAdTouch::staticType());
}

}  // namespace hv::sdks
