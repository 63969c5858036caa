#include <windows.h>

#include "platform/window_messages.h"

namespace platform {

void PostWindowMessage(uint32_t window, uint32_t message, int32_t first, int32_t second) {
  // A null handle would post to the calling thread's own queue, where nobody waits for progress.
  if (window == 0) return;
  HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
  (void)PostMessageA(handle, message, static_cast<WPARAM>(first), static_cast<LPARAM>(second));
}

void DispatchOneWaitingMessage() {
  MSG waiting{};
  if (PeekMessageA(&waiting, nullptr, 0, 0, PM_REMOVE) == FALSE) return;
  TranslateMessage(&waiting);
  DispatchMessageA(&waiting);
}

}  // namespace platform
