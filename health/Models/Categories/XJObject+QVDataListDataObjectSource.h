#pragma once

// What every list object answers the data list page: who wrote it and the
// device that produced it. A stored object answers its own; a statistics row
// and the rows that stand for a date or an interval answer none. Also how a
// listed object deletes itself.

#include <functional>
#include <memory>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJSource.h"

class XJHealthStore;

XJSourceRef qv_sourceForDataObject(const KQObject* object);
XJDeviceRef qv_deviceForDataObject(const KQObject* object);

// A sample deletes itself, a correlation its members together with itself;
// `options` go to the store unchanged (bit 1: the associated samples too).
void qv_deleteObjectWithHealthStoreOptionsCompletion(const XJObjectRef& object, XJHealthStore& store, uint64_t options,
                                                     std::function<void(bool success, KQErrorRef error)> completion);
