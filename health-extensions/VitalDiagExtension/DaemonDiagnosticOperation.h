#pragma once

// Stage 1: the health daemon's own diagnostics text ("wellcored-diagnostics.txt")
// and the install's behaviour switches ("Wellcore.txt").

#include "health-extensions/VitalDiagExtension/ZeroruZiagnosticOperation.h"

class DaemonDiagnosticOperation : public ZeroruZiagnosticOperation {
    KQ_CLASS(DaemonDiagnosticOperation, ZeroruZiagnosticOperation)

public:
    std::string reportFilename() const override { return "Wellcore.txt"; }
    void run() override;

protected:
    friend class ZeroruZiagnosticOperation;
    using ZeroruZiagnosticOperation::ZeroruZiagnosticOperation;
};

