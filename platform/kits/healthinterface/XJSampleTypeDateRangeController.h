#pragma once

// The dates between which samples of each type are stored (earliest start,
// latest end), computed once for every sample type when made and again for
// a type whenever its samples change. Observers, held weakly, hear on the
// main queue the ranges that changed, keyed by type identifier.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJHealthStore.h"

class XJSampleTypeDateRangeController;

class XJSampleTypeDateRangeControllerObserver {
public:
    virtual ~XJSampleTypeDateRangeControllerObserver() = default;
    virtual void sampleTypeDateRangeControllerDidUpdateDateRanges(XJSampleTypeDateRangeController& controller,
                                                                 const std::map<std::string, XJValueRangeRef>& changed) = 0;
};

class XJSampleTypeDateRangeController : public KQObject {
    KQ_CLASS(XJSampleTypeDateRangeController, KQObject)

public:
    static std::shared_ptr<XJSampleTypeDateRangeController> initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore);
    ~XJSampleTypeDateRangeController() override;

    // A range without ends when nothing is stored or nothing is known yet.
    XJValueRangeRef dateRangeForSampleType(const XJObjectTypeRef& type) const;
    // None until the first computation has ended.
    std::optional<std::map<std::string, XJValueRangeRef>> dateRangesBySampleType() const;

    void addObserver(const std::shared_ptr<XJSampleTypeDateRangeControllerObserver>& observer);
    void removeObserver(const std::shared_ptr<XJSampleTypeDateRangeControllerObserver>& observer);

protected:
    XJSampleTypeDateRangeController() = default;

private:
    using Ranges = std::map<std::string, XJValueRangeRef>;
    // Computes the types' ranges and hands them, on the main queue, to `done`.
    void _computeRanges(const std::vector<XJObjectTypeRef>& types, std::function<void(Ranges)> done) const;
    // Main queue: keeps the ranges and tells the observers the ones that changed.
    void _mainQueue_merge(const Ranges& computed, bool first);

    std::shared_ptr<XJHealthStore> healthStore_;
    std::vector<uint64_t> storeTokens_;
    mutable std::mutex mutex_;
    std::optional<Ranges> ranges_;
    Ranges pendingBeforeFirst_;
    KQWeakSet<XJSampleTypeDateRangeControllerObserver> observers_;
};
