#pragma once

// The registry client's reporter of one server request: whether it completed,
// with which code, or timed out. Reports are recorded for the client's
// metrics (and read back by tests).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

class VXServerRequestReporter : public KQObject {
    KQ_CLASS(VXServerRequestReporter, KQObject)

public:
    const std::string& type() const { return type_; }
    void requestCompletedWithErrorCode(int64_t code);
    void requestTimedOut();

protected:
    VXServerRequestReporter() = default;

private:
    friend std::shared_ptr<VXServerRequestReporter> VXServerRequestReporterWithType(const std::string& type);
    std::string type_;
};

// The shared registry client's reporter for requests of that type.
std::shared_ptr<VXServerRequestReporter> VXServerRequestReporterWithType(const std::string& type);

struct VXServerRequestReport {
    std::string type;
    bool timedOut = false;
    int64_t code = 0;
};

// Test face.
class VXServerRequestReporterTesting {
public:
    // Reporters made, by type, in order.
    static std::vector<std::string> reportersMade();
    static std::vector<VXServerRequestReport> reports();
    static void reset();
};
