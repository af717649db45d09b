#include "registry/bluetooth/KWPeripheralProcessor.h"

#include "registry/bluetooth/KWCentralManager.h"
#include "registry/bluetooth/KWFactory.h"

std::shared_ptr<KWPeripheralProcessor> KWPeripheralProcessor::initWithDeviceIDs(std::vector<KQUUID> deviceIDs,
                                                                                Block block,
                                                                                std::function<void()> completion) {
    std::shared_ptr<KWPeripheralProcessor> processor(
        new KWPeripheralProcessor(std::move(deviceIDs), std::move(block), std::move(completion)));
    processor->me_ = processor;
    KWFactory::queue()->async([processor] { processor->update(); });
    return processor;
}

void KWPeripheralProcessor::update() {
    if (!me_) return;
    if (!centralManager_)
        centralManager_ = KWFactory::sharedFactory()->newCentralManagerWithDelegate(
            kq::weakAs<KWResourceOwnerDelegate>(this));
    if (centralManager_->availability() != KWResourceAvailability::ResourceIsAvailable) return;
    auto manager = centralManager_->manager();
    if (!manager) return;
    // Held until the end: the block or the completion may drop the last
    // outside reference.
    auto self = std::exchange(me_, nullptr);
    for (const auto& peripheral : manager->retrievePeripheralsWithIdentifiers(deviceIDs_))
        if (block_) block_(peripheral);
    if (completion_) completion_();
    centralManager_.reset();
}
