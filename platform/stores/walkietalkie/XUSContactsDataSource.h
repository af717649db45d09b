#pragma once

// The walkie-talkie shared framework's contact list: who may reach the user.
// The list lives in the phone preferences domain "com.orvane.cuplink" under
// "contacts", most recent first: {"identifier": contact identifier} for a
// contact of the store, {"handle": number} for a number without a card (an
// unknown contact, answered as a PCMutableContact). A data source tells its
// delegate, on the main queue, when the list or its recency changes.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/contacts/PCContactStore.h"

inline constexpr const char XUSCuplinkAppBundleIdentifier[] = "com.orvane.cuplink";
inline constexpr const char XUSContactsDomain[] = "com.orvane.cuplink";
inline constexpr const char XUSContactsKey[] = "contacts";

KQLogHandle XUSLogDefault();
void _XUSInitializeLogging();

// The stored list.
class XUSContacts : public KQObject {
    KQ_CLASS(XUSContacts, KQObject)

public:
    static std::shared_ptr<XUSContacts> init();
    KQArray entries() const;
    void setEntries(const KQArray& entries);

protected:
    XUSContacts() = default;
};

class XUSContactsDataSource;

class XUSContactsDataSourceDelegate {
public:
    virtual ~XUSContactsDataSourceDelegate() = default;
    virtual void contactsDidChange(XUSContactsDataSource& dataSource) = 0;
    virtual void recencyDidChange(XUSContactsDataSource& dataSource) = 0;
};

class XUSContactsDataSource : public KQObject {
    KQ_CLASS(XUSContactsDataSource, KQObject)

public:
    static std::shared_ptr<XUSContactsDataSource> initWithContactStoreContacts(PCContactStoreRef store,
                                                                               std::shared_ptr<XUSContacts> contacts);
    ~XUSContactsDataSource() override;

    // Known contacts come with the name, phone and e-mail keys; entries whose contact is gone are left out.
    std::vector<PCContactRef> sortedContacts();
    void removeContact(const PCContactRef& contact);

    std::shared_ptr<XUSContactsDataSourceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XUSContactsDataSourceDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    XUSContactsDataSource() = default;

private:
    PCContactStoreRef store_;
    std::shared_ptr<XUSContacts> contacts_;
    std::weak_ptr<XUSContactsDataSourceDelegate> delegate_;
    std::vector<KQObserverToken> tokens_;
};

struct XUSContactsTesting {
    // Replaces the list (as the walkie-talkie app would) and tells every data source.
    static void setEntries(const KQArray& entries);
    // The list's order of recency changed.
    static void postRecencyChange();
};
