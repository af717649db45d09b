#include "platform/kits/healthinterface/XJUCUMUnitDisplayConverter.h"

std::shared_ptr<XJUCUMUnitDisplayConverter> XJUCUMUnitDisplayConverter::init() {
    return std::shared_ptr<XJUCUMUnitDisplayConverter>(new XJUCUMUnitDisplayConverter());
}
