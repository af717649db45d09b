#pragma once

// Shared by the tools' poll loops.

#include <initializer_list>

namespace kq::tools {

// Signals arrive as one byte each on a pipe, so the poll loop handles them
// off the signal context. Returns the pipe's non-blocking read end, or -1.
int installSignalPipe(std::initializer_list<int> signals, int saFlags = 0);
// Whether `signal` came through the pipe's handler, read or not: a long piece
// of work looks between its steps, so a stop request never waits for the rest.
bool signalArrived(int signal);

// In a child between fork and exec: `signals` get their default dispositions
// first, then the mask is emptied, so one that was held back meanwhile can
// never run the parent's handler in the child. Async-signal-safe.
void restoreDefaultSignals(std::initializer_list<int> signals);

// Seconds on a clock that never jumps.
double monotonicSeconds();

}  // namespace kq::tools
