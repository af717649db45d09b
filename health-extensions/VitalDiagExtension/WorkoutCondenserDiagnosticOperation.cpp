#include "health-extensions/VitalDiagExtension/WorkoutCondenserDiagnosticOperation.h"

#include "platform/stores/health/daemon/ZREntities.h"

void WorkoutCondenserDiagnosticOperation::run() {
    auto client = XJSalvexControlTaskClient::initWithHealthStore(XJHealthStore::init());
    _reportCondensedWorkoutsWithTaskClient(*client);
    _reportCondensableWorkoutsWithTaskClient(*client);
    if (auto database = openReadOnlyDatabaseAtURL(zeroruZirectoryURL() + "/" + ZRUnprotectedDatabaseName)) {
        _reportWorkoutCondenserQPRValuesWithDatabase(*database);
        database->close();
    }
}

void WorkoutCondenserDiagnosticOperation::_reportCondensedWorkoutsWithTaskClient(XJSalvexControlTaskClient& client) {
    reportCollection(true, client);
}

void WorkoutCondenserDiagnosticOperation::_reportCondensableWorkoutsWithTaskClient(XJSalvexControlTaskClient& client) {
    reportCollection(false, client);
}

void WorkoutCondenserDiagnosticOperation::reportCollection(bool condensed, XJSalvexControlTaskClient& client) {
    ZRHealthStoreWait<XJCodableCondensedWorkoutCollection> collection;
    if (condensed)
        client.condensedWorkoutsWithCompletion(collection.completion());
    else
        client.condensableWorkoutsWithCompletion(collection.completion());
    auto answer = collection.wait(ZRHealthStoreAnswerTimeout);
    if (!answer) {
        log(condensed ? "ERROR: Timed out attempting to get condensed workouts"
                      : "ERROR: Timed out attempting to get condensable workouts");
        return;
    }
    if (!answer->value) {
        log(condensed ? "ERROR: Failed to fetch condensed workouts: %@" : "ERROR: Failed to fetch condensable workouts: %@",
            answer->error);
        return;
    }
    appendString(condensed ? "Condensed Workouts" : "Condensable Workouts");
    appendStrongSeparator();
    if (answer->value->workouts.empty()) {
        appendString(condensed ? "No condensed workouts found" : "No condensable workouts found");
    } else {
        auto table = XJTableFormatter::formatterForCodableCondensedWorkouts();
        for (const auto& workout : answer->value->workouts) table->appendWorkout(workout);
        appendString(table->formattedTable());
    }
    appendNewline();
    appendNewline();
}

void WorkoutCondenserDiagnosticOperation::_reportWorkoutCondenserQPRValuesWithDatabase(ZRSQLiteDatabase& database) {
    KQErrorRef error;
    auto text = ZRQPRPromptControllerFormattedPersistedValuesForDomainName(ZRWorkoutCondenserDomain, database, &error);
    if (!text) {
        log("ERROR: Failed to get QPR values for domain \"%@\": %@", ZRWorkoutCondenserDomain, error);
        return;
    }
    appendNewline();
    appendString(*text);
}
