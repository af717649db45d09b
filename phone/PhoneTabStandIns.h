#pragma once

// The tab screens' factory table and the recording stand-ins it makes
// until each tab's real screen is bound in its place: every stand-in has
// the surface the tab bar uses (its tab type, tab item title, class badge
// and URL handling) and records what it is asked.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "phone/PHBadge.h"
#include "phone/PhoneBaseViewController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

class PhoneStandInTab : public UXViewController, public PhoneTabViewController, public PhoneBadgeable {
    KQ_CLASS(PhoneStandInTab, UXViewController)

public:
    static std::shared_ptr<PhoneStandInTab> initWithTabViewType(int64_t type);
    int64_t tabViewType() const override { return type_; }
    const std::string& title() const { return title_; }
    bool respondsToHandleURL() const override { return true; }
    void handleURL(const KQURL& url) override { calls.push_back("url " + url.absoluteString()); }
    // The class's badge: one cache per tab type.
    PHBadge badge() const override { return classBadge(type_); }
    static PHBadge classBadge(int64_t type);
    // Stores the class's badge and announces it with this controller.
    void setBadge(PHBadge badge);
    std::vector<std::string> calls;

protected:
    PhoneStandInTab() = default;
    void setUp(int64_t type);

private:
    int64_t type_ = 0;
    std::string title_;
};

class PhoneStandInContactsTab : public PhoneStandInTab, public PhoneContactsScreen {
    KQ_CLASS(PhoneStandInContactsTab, PhoneStandInTab)

public:
    static std::shared_ptr<PhoneStandInContactsTab> init();
    void addContactAnimated(const PCContactRef& contact, bool animated) override;
    void popToRootViewControllerAnimated(bool animated) override;
    void startSearching() override { calls.push_back("search"); }
    void showCardForContactAnimated(const PCContactRef& contact, bool animated) override;

protected:
    PhoneStandInContactsTab() = default;
};

class PhoneStandInRecentsTab : public PhoneStandInTab {
    KQ_CLASS(PhoneStandInRecentsTab, PhoneStandInTab)

public:
    static std::shared_ptr<PhoneStandInRecentsTab> init();
    const std::shared_ptr<UXTableView>& tableView() const { return table_; }
    std::shared_ptr<UXScrollView> scrollViewForTesting() const override { return table_; }

protected:
    PhoneStandInRecentsTab() = default;

private:
    std::shared_ptr<UXTableView> table_;
};

// One maker per tab (1 Favorites … 5 Voicemail); a tab's issue sets its real screen here.
struct PhoneTabFactory {
    std::function<std::shared_ptr<UXViewController>()> favorites, recents, contacts, keypad, voicemail;
    // The Voicemail class's badge, which counts in the app's badge while the tab itself is hidden too.
    std::function<PHBadge()> voicemailClassBadge;
};
PhoneTabFactory& PhoneTabFactories();
// The tab item title of a tab type.
std::string PhoneTabTitle(int64_t type);
