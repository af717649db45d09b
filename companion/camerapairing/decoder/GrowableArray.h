#pragma once

// A fixed-growth array for the decoder's block lists: capacity is set
// explicitly and grows by a fixed step (or to exactly one more entry), and a
// failed allocation is reported instead of thrown.

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

template <typename T>
class GrowableArray {
public:
    // growth 0: a full array grows to exactly one more entry.
    explicit GrowableArray(uint32_t growth) : growth_(growth) {}

    uint32_t count() const { return count_; }
    uint32_t capacity() const { return capacity_; }
    T& operator[](uint32_t i) { return items_[i]; }
    const T& operator[](uint32_t i) const { return items_[i]; }

    // Replaces the storage by a value-initialised one of `capacity` entries,
    // moving the existing ones over.
    bool Reserve(uint32_t capacity) {
        if (capacity <= capacity_) {
            return true;
        }
        std::unique_ptr<T[]> grown(new (std::nothrow) T[capacity]());
        if (!grown) {
            return false;
        }
        for (uint32_t i = 0; i < count_; ++i) {
            grown[i] = std::move(items_[i]);
        }
        items_ = std::move(grown);
        capacity_ = capacity;
        return true;
    }

    // Makes room for one more entry without adding it.
    bool MakeRoom() {
        if (count_ < capacity_) {
            return true;
        }
        return Reserve(count_ + (growth_ == 0 ? 1 : growth_));
    }

    bool Append(T value) {
        if (!MakeRoom()) {
            return false;
        }
        items_[count_++] = std::move(value);
        return true;
    }

private:
    std::unique_ptr<T[]> items_;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    uint32_t growth_;
};
