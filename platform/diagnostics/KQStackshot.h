#pragma once

// Asynchronous stackshot reports of the crash-reporting service: the layer
// has no service to take them, so each request is logged and recorded (the
// test face reads them); nothing is reported back.

#include <cstdint>
#include <string>

class KQStackshot {
public:
    static void writeStackshotReportWithReasonExceptionCode(const std::string& reason, uint32_t exceptionCode);
};
