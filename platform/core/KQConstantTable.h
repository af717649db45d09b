#pragma once

// Lookup tables fixed at compile time: nothing is built at first use and
// nothing destroyed at exit, so a worker thread may still read one while the
// process's exit handlers run (a function-local static map may be gone then).
//
//   constexpr std::pair<std::string_view, int> kSizes[] = {{"a", 1}, {"b", 2}};
//   if (const int* size = kqConstantLookup(kSizes, name)) ...

#include <cstddef>
#include <string_view>
#include <utility>

template <class Value, std::size_t N>
constexpr const Value* kqConstantLookup(const std::pair<std::string_view, Value> (&table)[N], std::string_view key) {
    for (const auto& entry : table)
        if (entry.first == key) return &entry.second;
    return nullptr;
}
