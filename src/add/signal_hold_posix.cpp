#include <pthread.h>

#include <csignal>
#include <initializer_list>

#include "add/signal_hold.h"

namespace add {

struct SignalHold::Before {
  sigset_t mask{};
};

SignalHold::SignalHold() : before_(std::make_unique<Before>()) {
  sigset_t held;
  sigfillset(&held);
  // A fault must still end the program where it happens; SIGKILL and SIGSTOP cannot be held.
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) {
    sigdelset(&held, fault);
  }
  pthread_sigmask(SIG_BLOCK, &held, &before_->mask);
}

SignalHold::~SignalHold() { pthread_sigmask(SIG_SETMASK, &before_->mask, nullptr); }

}  // namespace add
