#pragma once

// The wallet app's own session step, "passCall", which checks the calls the
// app made on the pass framework.
void LDGRegisterSessionSteps();
