#include "calendar-sync/ZAVSyncBundle/ZAVChangeObserver.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVDatabaseFileManager.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"

KQ_REGISTER_CLASS(ZAVChangeObserver)

std::shared_ptr<ZAVChangeObserver> ZAVChangeObserver::initWithQueueEnvironment(KQQueueRef queue,
                                                                              const std::shared_ptr<ZAVEnvironment>& environment)
{
    std::shared_ptr<ZAVChangeObserver> observer(new ZAVChangeObserver());
    observer->queue_ = queue ? std::move(queue) : KQQueue::main();
    observer->keyQueue_ = KQQueue::serial("com.orvane.datebooksync.changeobserver.keys");
    observer->environment_ = environment;
    return observer;
}

std::string ZAVChangeObserver::clientName()
{
    std::string name;
    keyQueue_->sync([&] {
        if (!clientName_) {
            std::optional<std::string> pairing;
            if (auto environment = environment_.lock())
                if (auto manager = environment->dbFileManager())
                    pairing = manager->pairingID();
            clientName_ = std::string(ZAVChangeObserverClientNamePrefix) + pairing.value_or("");
        }
        name = *clientName_;
    });
    return name;
}

void ZAVChangeObserver::_sendChangesIfAvailable()
{
    if (auto delegate = delegate_.lock())
        delegate->changeObserverDidObserveChanges(*this);
}
