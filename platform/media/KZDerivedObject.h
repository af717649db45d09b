#pragma once

// Derived objects: reference-counted objects made from a class table of
// function pointers and owning a block of zero-filled derived storage. A
// class table begins with its base class; what follows depends on the kind
// (audio objects, endpoint streams, audio sources and sinks). A missing
// operation is a null pointer, and callers answer kKZUnimplementedErr for it.

#include "platform/media/KZObject.h"

struct KZBaseClass {
    uint32_t version;  // 2
    size_t derivedStorageSize;
    bool (*equal)(KZTypeRef a, KZTypeRef b);
    KZStatus (*invalidate)(KZTypeRef object);
    void (*finalize)(KZTypeRef object);
    // A new string object, or null.
    KZTypeRef (*copyDebugDescription)(KZTypeRef object);
    // `valueOut` receives a reference the caller owns.
    KZStatus (*copyProperty)(KZTypeRef object, const char* key, KZAllocatorRef allocator, KZTypeRef* valueOut);
    KZStatus (*setProperty)(KZTypeRef object, const char* key, KZTypeRef value);
    KZStatus (*notificationBarrier)(KZTypeRef object);
    const void* protocolTable;
};

// Every class table starts with this member.
struct KZClassTableHeader {
    const KZBaseClass* base;
};

// `classTable` points at a struct whose first member is a KZClassTableHeader;
// it must outlive the object (tables are static).
KZStatus KZDerivedObjectCreate(KZAllocatorRef allocator, const void* classTable, uint32_t classID, KZTypeRef* out);
// nullptr for objects that are not derived objects.
void* KZDerivedObjectGetStorage(KZTypeRef object);
const void* KZDerivedObjectGetClassTable(KZTypeRef object);
uint32_t KZDerivedObjectGetClassID(KZTypeRef object);

template <class Table>
const Table* KZDerivedObjectGetTable(KZTypeRef object) {
    return static_cast<const Table*>(KZDerivedObjectGetClassTable(object));
}
template <class Storage>
Storage* KZDerivedObjectGetStorageAs(KZTypeRef object) {
    return static_cast<Storage*>(KZDerivedObjectGetStorage(object));
}

// The base class's copy and set property; kKZUnimplementedErr when the
// object's class has no such operation (or is no derived object), kKZParamErr
// for a null object.
KZStatus KZObjectCopyProperty(KZTypeRef object, const char* key, KZAllocatorRef allocator, KZTypeRef* valueOut);
KZStatus KZObjectSetProperty(KZTypeRef object, const char* key, KZTypeRef value);
// Reads a numeric property as a 64-bit integer; 0 when it is absent or no number.
int64_t KZObjectGetInt64Property(KZTypeRef object, const char* key);
