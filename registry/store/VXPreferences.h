#pragma once

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

// One preference domain behind a private serial queue: reads, writes and
// flushes of the domain never race, and a read issued after a write on the
// same instance sees that write.
class VXPreferences : public KQObject {
    KQ_CLASS(VXPreferences, KQObject)

public:
    static std::shared_ptr<VXPreferences> init();
    static std::shared_ptr<VXPreferences> initWithDomain(const std::string& domain);

    void setDomain(const std::string& domain);                             // async
    KQValue objectForKeyedSubscript(const std::string& key);               // sync
    void setObjectForKeyedSubscript(KQValue value, const std::string& key); // async; nil removes
    void synchronize();                                                    // async

    // Queue side: callers already run on queue().
    KQValue _objectForKeyedSubscript(const std::string& key);
    void _setObjectForKeyedSubscript(KQValue value, const std::string& key);
    void _synchronize();
    void _clear();
    virtual void _setDomain(const std::string& domain);

    std::optional<std::string> domain() const;
    KQQueueRef queue() const;
    void setQueue(KQQueueRef queue);

protected:
    VXPreferences() = default;
    bool _init();

    template <typename T>
    static std::shared_ptr<T> _makeWithDomain(std::optional<std::string> domain) {
        std::shared_ptr<T> prefs(new T());
        if (!prefs->_init()) return nullptr;
        if (domain) prefs->setDomain(*domain);
        return prefs;
    }

private:
    mutable std::mutex fieldsLock_;  // guards the two fields below, never held while waiting
    std::optional<std::string> domain_;
    KQQueueRef queue_;
};
