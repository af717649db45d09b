#pragma once

// Stage 2: the workout condenser ("WorkoutCondenser.txt"): condensed and
// condensable workouts, and the condenser's bug-report prompt values.

#include "health-extensions/VitalDiagExtension/ZeroruZiagnosticOperation.h"
#include "platform/stores/health/XJSalvexControlTaskClient.h"

class WorkoutCondenserDiagnosticOperation : public ZeroruZiagnosticOperation {
    KQ_CLASS(WorkoutCondenserDiagnosticOperation, ZeroruZiagnosticOperation)

public:
    std::string reportFilename() const override { return "WorkoutCondenser.txt"; }
    void run() override;

    void _reportCondensedWorkoutsWithTaskClient(XJSalvexControlTaskClient& client);
    void _reportCondensableWorkoutsWithTaskClient(XJSalvexControlTaskClient& client);
    void _reportWorkoutCondenserQPRValuesWithDatabase(ZRSQLiteDatabase& database);

protected:
    friend class ZeroruZiagnosticOperation;
    using ZeroruZiagnosticOperation::ZeroruZiagnosticOperation;

private:
    void reportCollection(bool condensed, XJSalvexControlTaskClient& client);
};
