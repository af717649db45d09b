#pragma once

// Makes an object of a class whose constructor is protected (the store's
// classes are made only by their own factories).

#include <memory>

template <class T>
std::shared_ptr<T> XJMakeObject() {
    struct Made : T {};
    return std::make_shared<Made>();
}
