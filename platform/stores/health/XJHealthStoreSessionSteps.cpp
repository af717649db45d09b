// The health store's session step, for headless runs of programs that write
// into it: {"step": "storedSamples", "type": "<type identifier>", "count": n}
// passes when the store holds exactly n samples of that type.

#include "platform/core/KQFormat.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/stores/health/XJCDADocument.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"

namespace {

// Registers the step as a side effect of initializing a static bool, before any session step can
// run. The step checks its arguments, resolves the type, starts a sample query and blocks on a
// semaphore until the handler has recorded the result size. An empty return is a pass; a returned
// string is the reason for failing.
const bool registered = [] {
    KQSessionSteps::registerStep("storedSamples", "passes when the store holds exactly \"count\" samples of \"type\"", [](const KQDictionary& arguments) -> std::optional<std::string> {
        if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"type", "count"})) return unknown;
        std::optional<std::string> error;
        auto identifier = KQSessionSteps::string(arguments, "type", error);
        auto count = KQSessionSteps::number(arguments, "count", std::nullopt, error);
        // Both reads report into the same error, so one check after them covers either argument.
        if (error) return error;
        if (!identifier || !count) return std::string("give a \"type\" and a \"count\"");
        // The general lookup runs only for identifiers the document types don't know.
        XJObjectTypeRef type = XJDocumentType::documentTypeForIdentifier(*identifier);
        if (!type) type = XJObjectType::typeForIdentifier(*identifier);
        std::optional<size_t> stored;
        auto store = XJHealthStore::init();
        auto done = KQSemaphore::create(0);
        auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, std::nullopt, 0, {}, [&stored, done](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef) {
                // Stays empty when the query brings no results, so a failed query fails the step
                // even for a count of 0.
                if (results) stored = results->size();
                done->signal();
            });
        store->executeQuery(query);
        if (!done->wait(10)) return std::string("the store did not answer");
        if (!stored || double(*stored) != *count)
            return KQFormat("the store holds %ld samples of %@, not %ld", long(stored.value_or(0)), *identifier, long(*count));
        return std::nullopt;
    });
    return true;
}();

}  // namespace
