#pragma once

// Turns the unit strings of clinical records into the texts the health-records
// pages show. Stateless; one per app. The record pages grow its conversions.

#include <memory>

#include "platform/core/KQObject.h"

class XJUCUMUnitDisplayConverter : public KQObject {
    KQ_CLASS(XJUCUMUnitDisplayConverter, KQObject)

public:
    static std::shared_ptr<XJUCUMUnitDisplayConverter> init();

protected:
    XJUCUMUnitDisplayConverter() = default;
};
