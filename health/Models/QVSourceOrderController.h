#pragma once

// The user's priority order of the sources that write one data type, read
// from and written to the health store (which alone keeps it), and the pages
// told when an order has been written. One per app, owned by the profile.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/stores/health/XJHealthStore.h"

class QVSourceOrderObserver {
public:
    virtual ~QVSourceOrderObserver() = default;
    // On the main queue: the order written (highest priority first) and its type.
    virtual void sourceOrderUpdatedWithOrderDataType(const std::vector<XJSourceRef>& order, const XJObjectTypeRef& dataType) = 0;
};

class QVSourceOrderController : public KQObject {
    KQ_CLASS(QVSourceOrderController, KQObject)

public:
    using OrderCompletion = std::function<void(std::optional<std::vector<XJSourceRef>> orderedSources, const XJObjectTypeRef& dataType)>;

    static std::shared_ptr<QVSourceOrderController> initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore);
    // Unavailable: raises KQInvalidArgumentException.
    static std::shared_ptr<QVSourceOrderController> init();

    // Asks the store every time; the completion runs on the queue the store answers on.
    void getOrderedSourcesForDataTypeWithCompletion(const XJObjectTypeRef& dataType, OrderCompletion completion);
    // Writes the order, then tells the observers on the main queue, also when the write failed.
    void setOrderedSourcesDataType(const std::vector<XJSourceRef>& orderedSources, const XJObjectTypeRef& dataType);
    // Observers are held weakly; main thread only.
    void addObserver(const std::shared_ptr<QVSourceOrderObserver>& observer);
    void removeObserver(const std::shared_ptr<QVSourceOrderObserver>& observer);
    void _notifyObserversForDataTypeWithProviders(const XJObjectTypeRef& dataType, const std::vector<XJSourceRef>& providers);

    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }

protected:
    QVSourceOrderController() = default;

private:
    std::shared_ptr<XJHealthStore> healthStore_;
    KQWeakSet<QVSourceOrderObserver> observers_;
};
