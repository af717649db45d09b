#pragma once

// What the sharing pages ask of sources and statuses: whether the user can
// switch a source's access (apps only; never the device itself or a records
// account), the apps among sources that need it, and a status from the two
// kinds of access (101 to 104).

#include <memory>
#include <vector>

#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJSource.h"

inline bool XJSourceRequiresAuthorization(const XJSource& source) {
    return source._isApplication() && !source.isLocalDevice() && !source._isClinicalSource();
}

inline std::vector<XJSourceRef> xj_appSourcesRequiringAuthorizationFromSources(const XJHealthStore&, const std::vector<XJSourceRef>& sources) {
    std::vector<XJSourceRef> apps;
    for (const auto& source : sources)
        if (source && XJSourceRequiresAuthorization(*source)) apps.push_back(source);
    return apps;
}

inline int64_t XJInternalAuthorizationStatusMake(bool sharing, bool reading) { return XJAuthorizationStatusWithSharingReading(sharing, reading); }
