#pragma once

// The pass framework's log handles (subsystem "com.orvane.passkit").
#include "platform/log/KQLog.h"

KQLogHandle QAFLogGeneral();  // category "General"
KQLogHandle QAFLogPayment();  // category "Payment"
