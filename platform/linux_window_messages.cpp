#include "platform/window_messages.h"

namespace platform {

void PostWindowMessage(uint32_t /*window*/, uint32_t /*message*/, int32_t /*first*/,
                       int32_t /*second*/) {}

void DispatchOneWaitingMessage() {}

}  // namespace platform
