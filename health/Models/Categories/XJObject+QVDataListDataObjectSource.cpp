/*
 * Finds the source and device of a list object by testing at run time whether it is a stored one,
 * and turns a deletion into a single store call.
 */
#include "health/Models/Categories/XJObject+QVDataListDataObjectSource.h"

#include "platform/stores/health/XJHealthStore.h"

XJSourceRef qv_sourceForDataObject(const KQObject* object) {
    // The cast gives null for a null pointer as well as for a row of another class, so both answer
    // null.
    auto* stored = dynamic_cast<const XJObject*>(object);
    return stored ? stored->source() : nullptr;
}

XJDeviceRef qv_deviceForDataObject(const KQObject* object) {
    auto* stored = dynamic_cast<const XJObject*>(object);
    return stored ? stored->device() : nullptr;
}

void qv_deleteObjectWithHealthStoreOptionsCompletion(const XJObjectRef& object, XJHealthStore& store, uint64_t options,
                                                     std::function<void(bool success, KQErrorRef error)> completion) {
    if (auto correlation = std::dynamic_pointer_cast<const XJCorrelation>(object)) {
        std::vector<XJObjectRef> all(correlation->objects().begin(), correlation->objects().end());
        all.push_back(correlation);
        // One batch means the completion is handed over once. It is moved from here, so the return
        // below must stay.
        store.deleteObjectsOptionsCompletion(std::move(all), options, std::move(completion));
        return;
    }
    store.deleteObjectOptionsWithCompletion(object, options, std::move(completion));
}
