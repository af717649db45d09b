#pragma once

// The old contacts database: a handle on the same store file as
// PCContactStore, for code written against the older interface. A handle
// is made on demand (creation can fail, with an error), can be reverted to
// what is stored, and tells two kinds of callbacks: external changes (a
// save by another handle or process) and changes made through itself. The
// callbacks run on the main queue; every registration is dropped with the
// handle. Handles are reference counted: dropping the last one releases it.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/contacts/PCFavorites.h"

inline constexpr const char KDCardfileUserActivityPersonRecordIDKey[] = "KDPersonRecordID";

class KDCardfile;
using KDCardfileRef = std::shared_ptr<KDCardfile>;
using KDCardfileCallback = std::function<void(const KDCardfileRef& cardfile, void* context)>;

// Authorisation of the old interface (3 authorised, the contacts' own status by default).
PCAuthorizationStatus KDCardfileGetAuthorizationStatus();
// None with an error when the database cannot be opened or access is not authorised.
KDCardfileRef KDCardfileCreateWithOptions(const KQDictionary& options, KQErrorRef* error);

class KDCardfile : public KQObject {
    KQ_CLASS(KDCardfile, KQObject)

public:
    ~KDCardfile() override;
    // Forgets what it read, so the next read sees the stored state.
    void revert();
    int64_t revertCount() const { return reverts_; }
    void registerExternalChangeCallback(KDCardfileCallback callback, void* context);
    void unregisterExternalChangeCallback(void* context);
    void registerChangeCallback(KDCardfileCallback callback, void* context);
    void unregisterChangeCallback(void* context);
    size_t callbackCount() const;
    // The person whose legacy record identifier that is; none when there is none.
    PCContactRef personWithRecordID(int64_t recordID) const;
    // The person a continued viewing-card activity names: its user
    // information's KDCardfileUserActivityPersonRecordIDKey, a positive
    // integer; none for anything else.
    PCContactRef personMatchingUserActivityUserInfo(const KQDictionary& userInfo) const;

    struct Impl;

protected:
    KDCardfile() = default;

private:
    friend KDCardfileRef KDCardfileCreateWithOptions(const KQDictionary&, KQErrorRef*);
    friend struct KDCardfileTesting;
    std::shared_ptr<Impl> impl_;
    int64_t reverts_ = 0;
};

struct KDCardfileTesting {
    static void setAuthorizationStatus(PCAuthorizationStatus status);
    // The next creation fails with that error.
    static void failNextCreate(KQErrorRef error);
    // Runs the callbacks of every live handle, on the main queue.
    static void postExternalChange();
    static void postChange();
    // Handles alive now.
    static size_t liveHandles();
    // One handle's callbacks of that kind, on the main queue.
    static void tell(const KDCardfileRef& handle, bool external);
};
