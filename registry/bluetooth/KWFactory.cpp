#include "registry/bluetooth/KWFactory.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/core/KQShared.h"
#include "platform/launch/KQProcessTable.h"
#include "registry/bluetooth/KWFactoryTesting.h"

namespace {

constexpr size_t kCommandBytes = 16;

// The platform's table in the kernel's record form.
class LayerProcessTable : public KWProcessTableSource {
public:
    int querySize(size_t* bytes) override {
        *bytes = KQProcessTable::processes().size() * sizeof(KWProcessRecord);
        return 0;
    }
    int read(KWProcessRecord* buffer, size_t* bytes) override {
        const auto processes = KQProcessTable::processes();
        if (processes.size() * sizeof(KWProcessRecord) > *bytes) return ENOMEM;
        for (size_t i = 0; i < processes.size(); ++i) {
            buffer[i] = {};
            buffer[i].pid = processes[i].pid;
            std::strncpy(buffer[i].command, processes[i].shortName.c_str(), kCommandBytes);
        }
        *bytes = processes.size() * sizeof(KWProcessRecord);
        return 0;
    }
    int signal(int32_t pid, int signal) override {
        int error = 0;
        return KQProcessTable::signalProcess(pid, signal, &error) ? 0 : error;
    }
};

struct EngineState {
    std::recursive_mutex mutex;
    KQQueueRef queue;
    std::shared_ptr<KWFactory> factory;
    std::shared_ptr<KWProcessTableSource> processTable;
};

EngineState& engineState() {
    static EngineState* state = [] {
        auto* made = new EngineState();
        kq::detail::addTestResetHook([made] {
            std::shared_ptr<KWFactory> dropped;
            std::lock_guard<std::recursive_mutex> lock(made->mutex);
            made->queue.reset();
            dropped = std::move(made->factory);
            made->processTable.reset();
        });
        return made;
    }();
    return *state;
}

std::shared_ptr<KWProcessTableSource> processTable() {
    auto& st = engineState();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    if (!st.processTable) st.processTable = std::make_shared<LayerProcessTable>();
    return st.processTable;
}

}  // namespace

void KWFactoryTesting::setProcessTableSource(std::shared_ptr<KWProcessTableSource> source) {
    auto& st = engineState();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    st.processTable = std::move(source);
}

KQQueueRef KWFactory::queue() {
    auto& st = engineState();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    return st.queue;
}

std::shared_ptr<KWFactory> KWFactory::sharedFactoryWithQueue(KQQueueRef queue) {
    auto& st = engineState();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    if (st.factory) return st.factory;
    if (!st.queue) st.queue = std::move(queue);
    auto factory = std::shared_ptr<KWFactory>(new KWFactory());
    factory->initBase();
    st.factory = factory;
    return factory;
}

std::shared_ptr<KWFactory> KWFactory::sharedFactory() {
    auto& st = engineState();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    return st.factory;
}

void KWFactory::initBase() {
    KQ_ASSERT_ON_QUEUE(queue());
    agentManager_ = KWPairingAgentManager::init();
    keyGeneratorManager_ = KWOOBKeyGeneratorManager::init();
    advertiserManager_ = KWAdvertiserManager::init();
    discovererManager_ = KWDiscovererManager::init();
    centralManagerManager_ = KWCentralManagerManager::init();
    peripheralManagerManager_ = KWPeripheralManagerManager::init();
    nullManager_ = KWNullResourceManager::initWithQueue(queue());
}

void KWFactory::killBluetoothDaemon() { KQLogError(VXLogKWLibrary(), "KWFactory: not restarting the Bluetooth daemon"); }

std::shared_ptr<KWCentralManager> KWFactory::newCentralManagerWithDelegate(
    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    KQ_ASSERT_ON_QUEUE(queue());
    return centralManagerManager_->newManagerWithDelegate(std::move(owner));
}

std::shared_ptr<KWPeripheralManager> KWFactory::newPeripheralManagerWithDelegate(
    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    KQ_ASSERT_ON_QUEUE(queue());
    return peripheralManagerManager_->newManagerWithDelegate(std::move(owner));
}

std::shared_ptr<KWResource> KWFactory::newNullResourceWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner) {
    KQ_ASSERT_ON_QUEUE(queue());
    return nullManager_->newResourceWithDelegate(std::move(owner));
}

std::shared_ptr<KWDiscoverer> KWFactory::newDiscovererWithDelegate(std::weak_ptr<KWDiscovererDelegate> delegate) {
    KQ_ASSERT_ON_QUEUE(queue());
    return discovererManager_->newDiscovererWithDelegate(std::move(delegate));
}

std::shared_ptr<KWOOBKeyGenerator> KWFactory::newKeyGeneratorWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner) {
    KQ_ASSERT_ON_QUEUE(queue());
    return keyGeneratorManager_->newGeneratorWithDelegate(std::move(owner));
}

std::shared_ptr<KWAdvertiser> KWFactory::newAdvertiserWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner) {
    KQ_ASSERT_ON_QUEUE(queue());
    return advertiserManager_->newAdvertiserWithDelegate(std::move(owner));
}

bool KWFactory::killProcessNamed(const std::string& name) { return signalProcessNamedWithSignal(name, SIGKILL); }

bool KWFactory::signalProcessNamedWithSignal(const std::string& name, int signal) {
    auto table = processTable();
    size_t size = 0;
    if (int error = table->querySize(&size); error != 0) {
        KQLogError(VXLogKWLibrary(), "Error calling sysctl, trying to kill process %@ error %d", name, error);
        return false;
    }
    const auto recordsFor = [](size_t bytes) { return bytes / sizeof(KWProcessRecord) + 1; };
    std::vector<KWProcessRecord> buffer;
    try {
        buffer.resize(recordsFor(size));
    } catch (const std::bad_alloc&) {
        KQLogError(VXLogKWLibrary(), "Failed to allocate memory, %zu bytes trying to kill process %@", size, name);
        return false;
    }
    size_t filled = size;
    int error = table->read(buffer.data(), &filled);
    while (error == ENOMEM) {
        // At least one record more, so a table that was empty when sized
        // cannot keep the size at zero for ever.
        size += std::max(size / 10, sizeof(KWProcessRecord));
        try {
            buffer.resize(recordsFor(size));
        } catch (const std::bad_alloc&) {
            KQLogError(VXLogKWLibrary(), "Failed to reallocate memory, %zu bytes trying to kill process %@", size, name);
            return false;
        }
        filled = size;
        error = table->read(buffer.data(), &filled);
    }
    if (error != 0) {
        KQLogError(VXLogKWLibrary(), "Error calling sysctl, trying to kill process %@ error %d", name, error);
        return false;
    }

    const std::string wanted = name.substr(0, kCommandBytes);
    int32_t target = -1;
    for (size_t i = 0; i < filled / sizeof(KWProcessRecord); ++i) {
        const KWProcessRecord& record = buffer[i];
        if (record.pid == 0) continue;
        if (std::string(record.command, strnlen(record.command, kCommandBytes)) == wanted) {
            target = record.pid;
            break;
        }
    }
    if (target == -1) {
        KQLogError(VXLogKWLibrary(), "Did not find process named %@", name);
        return false;
    }
    if (int failure = table->signal(target, signal); failure != 0) {
        KQLogError(VXLogKWLibrary(), "Failed to kill pid %lu for process named %@, error %d",
                   static_cast<unsigned long>(target), name, failure);
        return false;
    }
    return true;
}
