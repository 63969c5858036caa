#include "tamrix/feedback/link_clock.h"

#include "commtamrix/comm_tamrix.h"

// Referenced weakly: libcommtamrix.so exports only its C interface, so inside libtamrix.so this
// reference stays unresolved (null) and the link is known to run on the machine's clock. Linked
// together with the link's code, it is that code's instance, whatever platform it was given.
namespace commtamrix {
CommTamrix& TheCommTamrix() __attribute__((weak));
}  // namespace commtamrix

namespace tamrix::feedback {

platform::Clock& LinkClock() {
  if (&commtamrix::TheCommTamrix != nullptr) return commtamrix::TheCommTamrix().Clock();
  return platform::TheSystemClock();
}

}  // namespace tamrix::feedback
