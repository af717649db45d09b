/*
 * Registers one step whose lambda searches the pass framework's recorded calls. An empty optional
 * means the step passed, and a string is the failure message. Bad arguments are reported before
 * the record is read.
 */
#include "wallet/Ledgra/LDGSessionSteps.h"

#include <algorithm>

#include "platform/core/KQSessionSteps.h"
#include "platform/kits/passes/QKPassesTesting.h"

// {"step": "passCall", "call": "...", "after": "..."}: the pass framework was
// called so (after the call named by "after", when given).
void LDGRegisterSessionSteps() {
    KQSessionSteps::registerStep("passCall", "passes when the pass framework was called so (\"call\", after \"after\")", [](const KQDictionary& arguments) -> std::optional<std::string> {
        if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"call", "after"})) return unknown;
        std::optional<std::string> error;
        auto call = KQSessionSteps::string(arguments, "call", error);
        if (error) return error;
        if (!call) return std::string("\"call\" is required");
        auto after = KQSessionSteps::string(arguments, "after", error);
        if (error) return error;
        const auto calls = QKPassesTesting::calls();
        auto from = calls.begin();
        // The search starts at the first occurrence of "after". With calls A, B, asking for B
        // after A passes, but A after B fails, because the A lies before the starting point.
        if (after) {
            from = std::find(calls.begin(), calls.end(), *after);
            if (from == calls.end()) return "no call \"" + *after + "\"";
        }
        if (std::find(from, calls.end(), *call) == calls.end())
            return "no call \"" + *call + "\"" + (after ? " after \"" + *after + "\"" : std::string());
        return std::nullopt;
    });
}
