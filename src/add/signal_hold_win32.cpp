// The console's events held back while the catalogue is grown. The handler runs on a thread of
// its own: Ctrl-C and Ctrl-Break are only noted, and end the program once the append is over,
// with the status their default handling gives; a close, logoff or shutdown, which the system
// carries out as soon as the handler returns, waits in the handler until the append is over.
#include <windows.h>

#include <atomic>

#include "add/signal_hold.h"

namespace add {
namespace {

// The handler is the system's callback, which takes no state of the run: it can only reach
// what lives as long as the process.
struct Hold {
  std::atomic<bool> interrupted{false};
  std::atomic<HANDLE> over{nullptr};  // set once the append is over
};
Hold the_hold;

BOOL WINAPI hold_back(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    the_hold.interrupted = true;
    return TRUE;
  }
  if (const HANDLE over = the_hold.over; over != nullptr) WaitForSingleObject(over, INFINITE);
  return FALSE;  // the default handling, once the catalogue is whole
}

}  // namespace

struct SignalHold::Before {};

SignalHold::SignalHold() {
  the_hold.over = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(hold_back, TRUE);
}

SignalHold::~SignalHold() {
  const HANDLE over = the_hold.over.exchange(nullptr);
  if (over != nullptr) SetEvent(over);
  SetConsoleCtrlHandler(hold_back, FALSE);
  if (over != nullptr) CloseHandle(over);
  if (the_hold.interrupted) ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace add
