#pragma once

// The health interface kit's Medical ID pages: the page that shows or edits
// the card (its delegate hears cancel, save, delete, appear and finish), the
// four cells of the Medical ID tab, and organ-donor registration with its
// connection manager. The pages are scriptable: the test face plays the
// user's taps, and a save writes the card to the store before the delegate
// hears it. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/stores/health/XJMedicalIDData.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

class XJHealthStore;
class XJMedicalIDViewController;

class XJMedicalIDViewControllerDelegate {
public:
    virtual ~XJMedicalIDViewControllerDelegate() = default;
    virtual void medicalIDViewControllerDidCancel(XJMedicalIDViewController&) {}
    virtual void medicalIDViewControllerDidSave(XJMedicalIDViewController&) {}
    virtual void medicalIDViewControllerDidDelete(XJMedicalIDViewController&) {}
    virtual void medicalIDViewControllerDidAppear(XJMedicalIDViewController&) {}
    virtual void medicalIDViewControllerDidFinish(XJMedicalIDViewController&) {}
};

class XJMedicalIDViewController : public UXViewController {
    KQ_CLASS(XJMedicalIDViewController, UXViewController)

public:
    static std::shared_ptr<XJMedicalIDViewController> initInEditModeInBuddyOrganDonationSignupAvailable(bool inEditMode, bool inBuddy,
                                                                                                      bool organDonationSignupAvailable);
    bool inEditMode() const { return inEditMode_; }
    bool inBuddy() const { return inBuddy_; }
    bool organDonationSignupAvailable() const { return organDonationSignupAvailable_; }
    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }
    void setHealthStore(std::shared_ptr<XJHealthStore> store) { healthStore_ = std::move(store); }
    const XJMedicalIDDataRef& medicalID() const { return medicalID_; }
    void setMedicalID(XJMedicalIDDataRef data) { medicalID_ = std::move(data); }
    bool showsDeleteButton() const { return showsDeleteButton_; }
    void setShowsDeleteButton(bool shows) { showsDeleteButton_ = shows; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    bool showsHints() const { return showsHints_; }
    void setShowsHints(bool shows) { showsHints_ = shows; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const UXImageRef& tabImage() const { return tabImage_; }
    void setTabImage(UXImageRef image) { tabImage_ = std::move(image); }
    std::shared_ptr<XJMedicalIDViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XJMedicalIDViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void viewDidAppear(bool animated) override;

    // Test face: the user's taps. Save writes the card first and tells the
    // delegate once the store answered; false without a store or a card.
    void _userCancel();
    bool _userSave();
    // False without the delete button.
    bool _userDelete();
    void _userFinish();

protected:
    XJMedicalIDViewController() = default;

private:
    bool inEditMode_ = false, inBuddy_ = false, organDonationSignupAvailable_ = false;
    std::shared_ptr<XJHealthStore> healthStore_;
    XJMedicalIDDataRef medicalID_;
    bool showsDeleteButton_ = false, allowsEditing_ = false, showsHints_ = false;
    std::string title_;
    UXImageRef tabImage_;
    std::weak_ptr<XJMedicalIDViewControllerDelegate> delegate_;
};

// A call-to-action row with one button.
class XJCallToActionTableViewCell : public UXTableViewCell {
    KQ_CLASS(XJCallToActionTableViewCell, UXTableViewCell)

public:
    const std::shared_ptr<UXButton>& actionButton() const { return actionButton_; }
    // The text, then the button under it at the text's leading edge, the pair centred on the row.
    void layoutSubviews() override;

protected:
    XJCallToActionTableViewCell() = default;
    void _initCallToAction(std::string reuseIdentifier, const std::string& titleKey, const std::string& buttonKey);

private:
    std::shared_ptr<UXButton> actionButton_;
};

class XJMedicalIDCallToActionTableViewCell : public XJCallToActionTableViewCell {
    KQ_CLASS(XJMedicalIDCallToActionTableViewCell, XJCallToActionTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "XJMedicalIDCallToActionTableViewCell"; }
    static std::shared_ptr<XJMedicalIDCallToActionTableViewCell> init();

protected:
    XJMedicalIDCallToActionTableViewCell() = default;
};

class XJOrganDonationCallToActionTableViewCell : public XJCallToActionTableViewCell {
    KQ_CLASS(XJOrganDonationCallToActionTableViewCell, XJCallToActionTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "XJOrganDonationCallToActionTableViewCell"; }
    static std::shared_ptr<XJOrganDonationCallToActionTableViewCell> init();

protected:
    XJOrganDonationCallToActionTableViewCell() = default;
};

// The registrant's details as the registry confirmed them.
class XJIDRegisteredReviewCell : public UXTableViewCell {
    KQ_CLASS(XJIDRegisteredReviewCell, UXTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "XJIDRegisteredReviewCell"; }
    static std::shared_ptr<XJIDRegisteredReviewCell> init();
    // Where the cell sits in its group (2: last) and its separator style; data only.
    int64_t sectionLocation() const { return sectionLocation_; }
    void setSectionLocation(int64_t location) { sectionLocation_ = location; }
    int64_t separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(int64_t style) { separatorStyle_ = style; }

protected:
    XJIDRegisteredReviewCell() = default;

private:
    int64_t sectionLocation_ = 0, separatorStyle_ = 0;
};

class XJOrganDonationRegisteredTableViewCell : public UXTableViewCell {
    KQ_CLASS(XJOrganDonationRegisteredTableViewCell, UXTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "XJOrganDonationRegisteredTableViewCell"; }
    static std::shared_ptr<XJOrganDonationRegisteredTableViewCell> init();

protected:
    XJOrganDonationRegisteredTableViewCell() = default;
};

// The user's entry in the organ-donor registry, as stored after sign-up.
struct XJOrganDonationRegistrant {
    std::string firstName, lastName;
};

// Whether sign-up is offered here (scripted availability, refreshed on
// demand), the stored registrant, and the registry's information site once
// opened. Process-wide; reset between tests.
class XJOrganDonationConnectionManager {
public:
    static bool isOrganDonationRegistrationAvailable();
    // Asks the registry again; the answer is the scripted availability.
    static void refreshAvailabilityWithCompletion(std::function<void(bool available)> completion);
    static std::optional<XJOrganDonationRegistrant> storedRegistrant();
    static bool hasStoredRegistrant() { return storedRegistrant().has_value(); }
    static void setStoredRegistrant(std::optional<XJOrganDonationRegistrant> registrant);
    // The store-demo display of a registered donor: on in store demo mode.
    static bool shouldShowStoreDemoOrganDonation();
    static void openInformationSite();
    static int64_t informationSiteOpenCount();
    static void _setAvailable(bool available);
};

// The registration page; its completion runs once, when the user finishes.
class XJOrganDonationRegisterViewController : public UXViewController {
    KQ_CLASS(XJOrganDonationRegisterViewController, UXViewController)

public:
    static std::shared_ptr<XJOrganDonationRegisterViewController> initWithMedicalIDDataCompletion(XJMedicalIDDataRef data,
                                                                                                std::function<void()> completion);
    // The first-run flow's form: the title of its completion button too.
    static std::shared_ptr<XJOrganDonationRegisterViewController> initWithMedicalIDDataCompletionButtonTitleCompletion(
        XJMedicalIDDataRef data, std::string completionButtonTitle, std::function<void()> completion);
    const XJMedicalIDDataRef& medicalID() const { return medicalID_; }
    const std::string& completionButtonTitle() const { return completionButtonTitle_; }
    // Test face: the user registered (the registrant is stored) and finished.
    void _userRegister(XJOrganDonationRegistrant registrant);

protected:
    XJOrganDonationRegisterViewController() = default;
    void _finish();

    XJMedicalIDDataRef medicalID_;
    std::string completionButtonTitle_;
    std::function<void()> completion_;
};

// For a user already registered elsewhere: the page confirms it and finishes,
// the registrant stored the same way.
class XJOrganDonationAlreadyDonorViewController : public XJOrganDonationRegisterViewController {
    KQ_CLASS(XJOrganDonationAlreadyDonorViewController, XJOrganDonationRegisterViewController)

public:
    static std::shared_ptr<XJOrganDonationAlreadyDonorViewController> initWithMedicalIDDataCompletionButtonTitleCompletion(
        XJMedicalIDDataRef data, std::string completionButtonTitle, std::function<void()> completion);

protected:
    XJOrganDonationAlreadyDonorViewController() = default;
};
