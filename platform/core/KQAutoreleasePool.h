#pragma once

// Scope of one unit of work. Memory is reference counted here, so there is
// nothing to release at the end of the scope.
struct KQAutoreleasePool {
    KQAutoreleasePool() {}
    ~KQAutoreleasePool() {}
    KQAutoreleasePool(const KQAutoreleasePool&) = delete;
    KQAutoreleasePool& operator=(const KQAutoreleasePool&) = delete;
};
