#pragma once

// The pass framework's log handles (subsystem "com.orvane.passes").
#include "platform/log/KQLog.h"

KQLogHandle QAFLogGeneral();  // category "General"
KQLogHandle QAFLogPayment();  // category "Payment"
