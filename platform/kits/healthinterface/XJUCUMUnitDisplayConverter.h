#pragma once

// Turns the unit strings of clinical records into the texts the health-records
// pages show. Stateless; one per app. The record pages grow its conversions.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"

class XJUCUMUnitDisplayConverter : public KQObject {
    KQ_CLASS(XJUCUMUnitDisplayConverter, KQObject)

public:
    static std::shared_ptr<XJUCUMUnitDisplayConverter> init();
    // The display form of a unit string ("mm[Hg]" gives "mmHg"); unknown units are shown as written.
    std::string synonymForUCUMUnitString(const std::string& unit) const;

protected:
    XJUCUMUnitDisplayConverter() = default;
};
