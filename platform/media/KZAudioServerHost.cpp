#include "platform/media/KZAudioServerHost.h"

#include <deque>

#include "platform/fs/KQBundle.h"

class KZAudioServerHost::Worker {
public:
    Worker() : thread_([this] { loop(); }) {}
    ~Worker() {
        {
            std::lock_guard guard(lock_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Runs `work` on the worker and waits for it.
    void perform(const std::function<void()>& work) {
        std::unique_lock guard(lock_);
        bool finished = false;
        queue_.push_back([&] {
            work();
            std::lock_guard inner(lock_);
            finished = true;
            wake_.notify_all();
        });
        wake_.notify_all();
        wake_.wait(guard, [&] { return finished; });
    }

private:
    void loop() {
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return done_ || !queue_.empty(); });
            if (queue_.empty()) return;
            auto job = std::move(queue_.front());
            queue_.pop_front();
            guard.unlock();
            job();
            guard.lock();
        }
    }
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool done_ = false;
    std::thread thread_;
};

std::unique_ptr<KZAudioServerHost> KZAudioServerHost::loadBundle(const std::string& path, std::string* error) {
    std::shared_ptr<KQBundle> bundle = KQBundle::loadedBundleAtPath(path, KQBundleKindAudioServer);
    if (!bundle) {
        if (error) *error = "cannot load the audio-server bundle at " + path;
        return nullptr;
    }
    const std::string factoryName = bundle->objectForInfoDictionaryKey(KZAudioServerFactoryKey).stringValue();
    const std::string type = bundle->objectForInfoDictionaryKey(KZAudioServerPluginTypeKey).stringValue();
    if (factoryName.empty()) {
        if (error) *error = "the bundle names no factory";
        return nullptr;
    }
    void* symbol = bundle->symbolNamed(factoryName);
    if (!symbol) {
        if (error) *error = "the bundle has no function " + factoryName;
        return nullptr;
    }
    return withFactory(reinterpret_cast<KZAudioServerPluginFactory>(symbol), type, error);
}

std::unique_ptr<KZAudioServerHost> KZAudioServerHost::withFactory(KZAudioServerPluginFactory factory,
                                                                  const std::string& pluginType, std::string* error) {
    if (pluginType != kKZAudioServerPluginTypeUUID) {
        if (error) *error = "the bundle is no audio-server plug-in (type \"" + pluginType + "\")";
        return nullptr;
    }
    std::unique_ptr<KZAudioServerHost> host(new KZAudioServerHost);
    KZRef<> type = KZRef<>::adopt(KZUUIDCreateFromString(pluginType));
    void* reference = factory(nullptr, type.get());
    if (!host->finishLoad(reference, error)) return nullptr;
    return host;
}

bool KZAudioServerHost::finishLoad(void* reference, std::string* error) {
    reference_ = reference;
    driver_ = KZHALDriverFromReference(reference);
    if (!driver_) {
        if (error) *error = "the factory answered no driver";
        return false;
    }
    host_.context = this;
    host_.propertiesChanged = [](const KZHALHost* h, uint32_t objectID, uint32_t count,
                                 const KZPropertyAddress* addresses) -> KZStatus {
        auto* self = static_cast<KZAudioServerHost*>(h->context);
        std::lock_guard guard(self->lock_);
        for (uint32_t i = 0; i < count; ++i) self->announcements_.push_back({objectID, addresses[i]});
        return 0;
    };
    host_.requestConfigurationChange = [](const KZHALHost* h, uint32_t deviceID, uint64_t action,
                                          KZHALConfigChangeRecord* record) -> KZStatus {
        auto* self = static_cast<KZAudioServerHost*>(h->context);
        std::lock_guard guard(self->lock_);
        self->requests_.push_back({deviceID, action, record});
        return 0;
    };
    return true;
}

KZAudioServerHost::~KZAudioServerHost() {
    release();
    for (auto& r : requests_) ZanthHALAudioConfigChangeDisposeRecord(r.record);
}

void KZAudioServerHost::setThread(Calls calls, Thread thread) { threads_[int(calls)] = thread; }

void KZAudioServerHost::run(Calls calls, const std::function<void()>& work) {
    const Thread thread = threads_[int(calls)];
    if (thread == Thread::Caller) {
        work();
        return;
    }
    auto& worker = workers_[int(thread) - 1];
    {
        std::lock_guard guard(lock_);
        if (!worker) worker = std::make_unique<Worker>();
    }
    worker->perform(work);
}

KZStatus KZAudioServerHost::initialize() {
    KZStatus status = kKZHALBadDeviceError;
    run(Calls::Configuration, [&] { if (driver_) status = driver_->initialize(reference_, &host_); });
    return status;
}

std::vector<uint32_t> KZAudioServerHost::deviceIDs() {
    std::vector<uint32_t> ids;
    run(Calls::Property, [&] {
        if (!driver_) return;
        ids.resize(driver_->copyDeviceIDs(reference_, nullptr, 0));
        ids.resize(driver_->copyDeviceIDs(reference_, ids.data(), uint32_t(ids.size())));
    });
    return ids;
}

bool KZAudioServerHost::hasProperty(uint32_t id, const KZPropertyAddress& address) {
    bool answer = false;
    run(Calls::Property, [&] { answer = driver_ && driver_->hasProperty(reference_, id, &address); });
    return answer;
}

bool KZAudioServerHost::isPropertySettable(uint32_t id, const KZPropertyAddress& address) {
    bool answer = false;
    run(Calls::Property, [&] { answer = driver_ && driver_->isPropertySettable(reference_, id, &address); });
    return answer;
}

uint32_t KZAudioServerHost::propertyDataSize(uint32_t id, const KZPropertyAddress& address, uint32_t qs,
                                             const void* q) {
    uint32_t size = 0;
    run(Calls::Property, [&] { if (driver_) size = driver_->getPropertyDataSize(reference_, id, &address, qs, q); });
    return size;
}

KZStatus KZAudioServerHost::getProperty(uint32_t id, const KZPropertyAddress& address, uint32_t bufferSize,
                                        uint32_t* dataSize, void* data, uint32_t qs, const void* q) {
    KZStatus status = kKZHALBadDeviceError;
    run(Calls::Property, [&] {
        if (driver_) status = driver_->getPropertyData(reference_, id, &address, qs, q, bufferSize, dataSize, data);
    });
    return status;
}

KZStatus KZAudioServerHost::setProperty(uint32_t id, const KZPropertyAddress& address, uint32_t dataSize,
                                        const void* data) {
    KZStatus status = kKZHALBadDeviceError;
    run(Calls::Property, [&] {
        if (driver_) status = driver_->setPropertyData(reference_, id, &address, 0, nullptr, dataSize, data);
    });
    return status;
}

std::vector<KZAudioServerHost::ConfigRequest> KZAudioServerHost::pendingConfigChanges() {
    std::lock_guard guard(lock_);
    return requests_;
}

KZStatus KZAudioServerHost::performPendingConfigChanges() {
    std::vector<ConfigRequest> requests;
    {
        std::lock_guard guard(lock_);
        requests.swap(requests_);
    }
    KZStatus first = 0;
    for (const ConfigRequest& r : requests) {
        KZStatus status = kKZHALBadDeviceError;
        run(Calls::Configuration, [&] {
            if (driver_) {
                status = driver_->performConfigurationChange(reference_, r.deviceID, r.action, r.record);
            } else {
                ZanthHALAudioConfigChangeDisposeRecord(r.record);
            }
        });
        if (status != 0 && first == 0) first = status;
    }
    return first;
}

void KZAudioServerHost::abortPendingConfigChanges() {
    std::vector<ConfigRequest> requests;
    {
        std::lock_guard guard(lock_);
        requests.swap(requests_);
    }
    for (const ConfigRequest& r : requests) {
        run(Calls::Configuration, [&] {
            if (driver_) {
                driver_->abortConfigurationChange(reference_, r.deviceID, r.action, r.record);
            } else {
                ZanthHALAudioConfigChangeDisposeRecord(r.record);
            }
        });
    }
}

std::vector<KZAudioServerHost::Announcement> KZAudioServerHost::announcements() {
    std::lock_guard guard(lock_);
    return announcements_;
}

void KZAudioServerHost::clearAnnouncements() {
    std::lock_guard guard(lock_);
    announcements_.clear();
}

KZStatus KZAudioServerHost::startIO(uint32_t id) {
    KZStatus status = kKZHALBadDeviceError;
    run(Calls::IO, [&] { if (driver_) status = driver_->startIO(reference_, id); });
    return status;
}

KZStatus KZAudioServerHost::stopIO(uint32_t id) {
    KZStatus status = kKZHALBadDeviceError;
    run(Calls::IO, [&] { if (driver_) status = driver_->stopIO(reference_, id); });
    return status;
}

KZStatus KZAudioServerHost::zeroTimeStamp(uint32_t id, double* st, uint64_t* ht, uint64_t* seed) {
    KZStatus status = kKZHALBadDeviceError;
    run(Calls::IO, [&] { if (driver_) status = driver_->getZeroTimeStamp(reference_, id, st, ht, seed); });
    return status;
}

KZStatus KZAudioServerHost::willDoIOOperation(uint32_t id, uint32_t op, bool* willDo, bool* inPlace) {
    KZStatus status = kKZHALBadDeviceError;
    run(Calls::IO, [&] { if (driver_) status = driver_->willDoIOOperation(reference_, id, op, willDo, inPlace); });
    return status;
}

KZStatus KZAudioServerHost::beginIOOperation(uint32_t id, uint32_t op, uint32_t frames, const KZIOCycleInfo& cycle) {
    KZStatus status = kKZHALBadDeviceError;
    run(Calls::IO, [&] { if (driver_) status = driver_->beginIOOperation(reference_, id, op, frames, &cycle); });
    return status;
}

KZStatus KZAudioServerHost::doIOOperation(uint32_t id, uint32_t streamID, uint32_t op, uint32_t frames,
                                          const KZIOCycleInfo& cycle, void* buffer) {
    KZStatus status = kKZHALBadDeviceError;
    run(Calls::IO, [&] {
        if (driver_) status = driver_->doIOOperation(reference_, id, streamID, op, frames, &cycle, buffer, nullptr);
    });
    return status;
}

KZStatus KZAudioServerHost::endIOOperation(uint32_t id, uint32_t op, uint32_t frames, const KZIOCycleInfo& cycle) {
    KZStatus status = kKZHALBadDeviceError;
    run(Calls::IO, [&] { if (driver_) status = driver_->endIOOperation(reference_, id, op, frames, &cycle); });
    return status;
}

void KZAudioServerHost::release() {
    if (!driver_) return;
    abortPendingConfigChanges();
    run(Calls::Release, [&] { driver_->teardown(reference_); });
    driver_ = nullptr;
}
