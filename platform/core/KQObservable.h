#pragma once

// An observable property value: observers hear each change after it is
// made (never before), with the old and new values and the context they
// registered with. A token ends its observation when dropped or
// invalidated; it may outlive the property. Not thread-safe: one thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class KQObservationToken {
public:
    KQObservationToken() = default;
    explicit KQObservationToken(std::function<void()> remove) : remove_(std::move(remove)) {}
    KQObservationToken(KQObservationToken&& other) noexcept : remove_(std::exchange(other.remove_, {})) {}
    KQObservationToken& operator=(KQObservationToken&& other) noexcept
    {
        if (this != &other) {
            invalidate();
            remove_ = std::exchange(other.remove_, {});
        }
        return *this;
    }
    KQObservationToken(const KQObservationToken&) = delete;
    KQObservationToken& operator=(const KQObservationToken&) = delete;
    ~KQObservationToken() { invalidate(); }

    bool isValid() const { return static_cast<bool>(remove_); }
    void invalidate()
    {
        if (auto remove = std::exchange(remove_, {})) remove();
    }

private:
    std::function<void()> remove_;
};

template <typename T>
class KQObservable {
public:
    using Observer = std::function<void(const T& oldValue, const T& newValue, void* context)>;

    explicit KQObservable(T initial = T{}) : value_(std::move(initial)) {}
    KQObservable(const KQObservable&) = delete;
    KQObservable& operator=(const KQObservable&) = delete;

    const T& get() const { return value_; }

    // Stores the value; when it differs from the old one, tells every
    // observer registered now. Answers whether it changed.
    bool set(T value)
    {
        if (value == value_) return false;
        T old = std::exchange(value_, std::move(value));
        auto observers = registry_->observers;  // an observer may add or remove others
        for (const auto& entry : observers) {
            if (!registry_->contains(entry.id)) continue;
            entry.observer(old, value_, entry.context);
        }
        return true;
    }

    [[nodiscard]] KQObservationToken addObserver(void* context, Observer observer)
    {
        uint64_t id = registry_->next++;
        registry_->observers.push_back({id, context, std::move(observer)});
        std::weak_ptr<Registry> weak = registry_;
        return KQObservationToken([weak, id] {
            if (auto registry = weak.lock()) std::erase_if(registry->observers, [id](const Entry& e) { return e.id == id; });
        });
    }
    size_t observerCount() const { return registry_->observers.size(); }

private:
    struct Entry {
        uint64_t id;
        void* context;
        Observer observer;
    };
    struct Registry {
        uint64_t next = 1;
        std::vector<Entry> observers;
        bool contains(uint64_t id) const
        {
            for (const auto& e : observers)
                if (e.id == id) return true;
            return false;
        }
    };
    T value_;
    std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();
};
