/*
 * Builds the bug tracker's new-report address by joining the draft's fields, in a fixed order, as
 * percent-encoded query items.
 */
#include "platform/kits/healthinterface/XJBugReportURL.h"

#include <utility>
#include <vector>

KQURL XJBugReportURLForDraft(const XJBugReportDraft& draft) {
    const std::vector<std::pair<const char*, std::string>> items = {
        {"componentName", draft.component.name},
        {"componentVersion", draft.component.version},
        {"componentID", std::to_string(draft.component.identifier)},
        {"title", draft.title},
        {"description", draft.description},
        {"classification", std::to_string(draft.classification)},
        {"reproducibility", std::to_string(draft.reproducibility)},
        {"autoDiagnostics", std::to_string(draft.autoDiagnostics)},
    };
    std::string address = std::string(XJBugReportURLScheme) + "://new?";
    for (size_t i = 0; i < items.size(); ++i) {
        // The separator goes before every item but the first, so none follows the question mark.
        // Names are written as they are, being plain ASCII letters; only values need encoding, and
        // an empty value still leaves its name and equals sign.
        if (i) address += '&';
        address += items[i].first;
        address += '=';
        address += KQURL::percentEncodeQueryValue(items[i].second);
    }
    // Every value is encoded, so the text is always a URL.
    return *KQURL::URLWithString(address);
}
