#pragma once

// The current value of a display type: its newest sample (by end date),
// loaded from the store on first use and again when samples of the type
// change or the value is invalidated. Observers, held weakly, hear each load on
// the main queue. Main thread only.

#include <memory>
#include <optional>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/kits/healthinterface/XJSampleTypeUpdateController.h"
#include "platform/stores/health/XJHealthStore.h"

class XJDisplayType;
class XJValueDataProvider;

class XJValueDataProviderObserver {
public:
    virtual ~XJValueDataProviderObserver() = default;
    virtual void dataProviderDidUpdateValues(XJValueDataProvider& provider) = 0;
};

// The newest sample and its end date.
struct XJValueDataProviderValue {
    XJSampleRef sample;
    KQDate date;
};

class XJValueDataProvider : public KQObject, public XJSampleTypeUpdateControllerObserver {
    KQ_CLASS(XJValueDataProvider, KQObject)

public:
    static std::shared_ptr<XJValueDataProvider> initWithDisplayTypeHealthStoreUpdateController(
        std::shared_ptr<const XJDisplayType> displayType, std::shared_ptr<XJHealthStore> healthStore,
        std::shared_ptr<XJSampleTypeUpdateController> updateController);
    ~XJValueDataProvider() override;

    const std::shared_ptr<const XJDisplayType>& displayType() const { return displayType_; }
    // Adding the first observer starts the first load.
    void addObserver(const std::shared_ptr<XJValueDataProviderObserver>& observer);
    void removeObserver(const std::shared_ptr<XJValueDataProviderObserver>& observer) { observers_.remove(observer); }
    bool hasLoadedData() const { return loaded_; }
    // None when the type has no samples (or before the first load).
    const std::optional<XJValueDataProviderValue>& currentValue() const { return value_; }
    // Forgets the value and loads again.
    void invalidateValue();

    void updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJSampleTypeUpdateController& controller,
                                                                           const XJObjectTypeRef& type,
                                                                           const std::vector<XJSampleRef>& samplesAdded,
                                                                           const std::vector<KQUUID>& objectsRemoved) override;

protected:
    XJValueDataProvider() = default;

private:
    void _load();

    std::shared_ptr<const XJDisplayType> displayType_;
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<XJSampleTypeUpdateController> updateController_;
    KQWeakSet<XJValueDataProviderObserver> observers_;
    bool loaded_ = false, loading_ = false, reloadAfterLoad_ = false, started_ = false;
    uint64_t generation_ = 0;
    std::optional<XJValueDataProviderValue> value_;
};
