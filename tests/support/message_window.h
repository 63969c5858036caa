// A message-only window of the test's own thread that keeps every message it is sent or posted:
// what a front end's window would receive from the parameter library on Windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace testing_support {

struct WindowMessage {
  UINT message;
  WPARAM first;
  LPARAM second;
  bool operator==(const WindowMessage&) const = default;
};

class MessageWindow {
 public:
  MessageWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &MessageWindow::Receive;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    (void)RegisterClassA(&windowClass);  // registered once per process; later calls fail harmlessly
    handle_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~MessageWindow() { DestroyWindow(handle_); }
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND Handle() const { return handle_; }
  // The handle as the library's exports take it.
  int64_t Handle64() const { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(handle_)); }

  // Dispatches every message still waiting for the thread.
  void Pump() {
    MSG waiting{};
    while (PeekMessageA(&waiting, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&waiting);
  }

  std::vector<WindowMessage> received;

 private:
  static constexpr const char* kClassName = "TamrixTestMessageWindow";

  static LRESULT CALLBACK Receive(HWND window, UINT message, WPARAM first, LPARAM second) {
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr && message >= WM_USER) self->received.push_back({message, first, second});
    return DefWindowProcA(window, message, first, second);
  }

  HWND handle_ = nullptr;
};

}  // namespace testing_support
