#pragma once

// Stage 1: the health daemon's own diagnostics text ("wellcored-diagnostics.txt")
// and the install's behaviour switches ("Wellcore.txt").

#include <mutex>

#include "health-extensions/VitalDiagExtension/ZeroruZiagnosticOperation.h"

class DaemonDiagnosticOperation : public ZeroruZiagnosticOperation {
    KQ_CLASS(DaemonDiagnosticOperation, ZeroruZiagnosticOperation)

public:
    // How long a health-store answer is waited for.
    static constexpr double kHealthStoreTimeout = 10;

    std::string reportFilename() const override { return "Wellcore.txt"; }
    void run() override;

protected:
    friend class ZeroruZiagnosticOperation;
    using ZeroruZiagnosticOperation::ZeroruZiagnosticOperation;
};

// What a health-store completion shares with the run that waits for it: an
// answer after the wait gave up finds `done` set and is dropped.
template <class T>
struct ZRLateAnswerBox {
    std::mutex mutex;
    bool done = false;
    std::optional<T> value;
    KQErrorRef error;
};
