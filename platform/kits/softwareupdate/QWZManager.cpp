#include "platform/kits/softwareupdate/QWZManager.h"

std::shared_ptr<QWZManager> QWZManager::initWithDelegate(std::shared_ptr<KQObject>) {
    std::shared_ptr<QWZManager> manager(new QWZManager());
    manager->connection_ = KQQIPCPeerConnection::initWithServiceName(QWZManagerServiceName);
    manager->connection_->setEventHandler([](const KQQIPCPeerEvent&) {});
    manager->connection_->resume();
    return manager;
}

QWZManager::~QWZManager() {
    if (connection_) connection_->cancel();
}

void QWZManager::scanForUpdates() {
    connection_->send(KQQIPCDictionary({{QWZManagerMessageTypeKey, QWZManagerScanForUpdatesType}}));
}
