#pragma once

// The agent process's start-up: the device link (when run between
// processes), the one agent object, and the end of the process (status 0)
// when the current locale changes, for the launch host to start it afresh.

#include <memory>

class QAFCompanionAgent;

std::shared_ptr<QAFCompanionAgent> QAFCompanionAgentStartServing();
