#include "interrupt.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>

#include "exit_codes.h"
#endif

namespace tamrix_cli {

#ifdef _WIN32
namespace {

// Runs on a thread of its own that the console starts. The process ends there and then: the
// main thread may be inside a library call waiting on the port, and the system closes the port's
// handle as the process goes. The library's own shutdown, which would wait for that call, does
// not run.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  std::fputs("\ntamrix: interrupted\n", stderr);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ToInt(ExitCode::kInterrupted)));
  return TRUE;
}

}  // namespace

void EndOnInterruption() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
#else
void EndOnInterruption() {}
#endif

}  // namespace tamrix_cli
