/*
 * Turns SIGTERM and SIGINT into a close of the window through a socket pair. The handler writes
 * one byte into one end, and a QSocketNotifier on the other end wakes the event loop. Arrived then
 * reads the byte and closes the window. The sockets are kept in file-level storage because a
 * signal handler is given no object to reach them through.
 */
#include "app/close_on_signal.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

namespace {

// A signal handler may do next to nothing: it writes one byte, and the event
// loop notices the byte and closes the window.
int signalSockets[2] = {-1, -1};

// Runs inside the signal handler, so it only calls write, which is async-signal-safe; the result
// is ignored because nothing useful can be done about a failed write there.
void WriteWakeUp(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

CloseOnSignal::CloseOnSignal(QWidget* window) : window_(window) {
  // If the pair cannot be made, neither the notifier nor the handlers are installed and notifier_
  // stays null, which the destructor checks.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0) return;
  notifier_ = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CloseOnSignal::Arrived);
  Install(SIGTERM, WriteWakeUp);
  Install(SIGINT, WriteWakeUp);
}

CloseOnSignal::~CloseOnSignal() {
  if (notifier_ == nullptr) return;
  // The default handlers go back before the sockets close, so a late signal no longer reaches a
  // closed descriptor.
  Install(SIGTERM, SIG_DFL);
  Install(SIGINT, SIG_DFL);
  ::close(signalSockets[0]);
  ::close(signalSockets[1]);
  signalSockets[0] = signalSockets[1] = -1;
}

void CloseOnSignal::Arrived() {
  char byte = 0;
  // Reading the byte empties the socket, so the notifier does not fire again for the same signal.
  [[maybe_unused]] const ssize_t read = ::read(signalSockets[1], &byte, 1);
  window_->close();
}
