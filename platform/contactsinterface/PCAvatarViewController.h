#pragma once

// A contact's round picture as a view controller: it shows the first of its
// contacts and, with press touch on, opens a card preview when pressed hard.
// The contacts need the keys of descriptorForRequiredKeys fetched.

#include <memory>
#include <string>
#include <vector>

#include "platform/stores/contacts/PCContact.h"
#include "platform/ui/UXViewController.h"

class PCAvatarViewController;

// The controller that hosts the avatar's card previews.
class PCAvatarViewControllerDelegate {
public:
    virtual ~PCAvatarViewControllerDelegate() = default;
    virtual std::shared_ptr<UXViewController> presentingViewControllerForAvatarViewController(PCAvatarViewController&) = 0;
};

struct PCAvatarViewControllerSettings {
    // Monograms for contacts without a picture.
    bool allowsMonograms = true;
    static PCAvatarViewControllerSettings defaultSettings() { return {}; }
};

class PCAvatarViewController : public UXViewController {
    KQ_CLASS(PCAvatarViewController, UXViewController)

public:
    static std::shared_ptr<PCAvatarViewController> initWithSettings(PCAvatarViewControllerSettings settings);
    static std::vector<std::string> descriptorForRequiredKeys();

    const PCAvatarViewControllerSettings& settings() const { return settings_; }
    const std::vector<PCContactRef>& contacts() const { return contacts_; }
    void setContacts(std::vector<PCContactRef> contacts);
    // The view is the avatar of the first contact (PCAvatarView.h).
    void loadView() override;
    bool isPressTouchEnabled() const { return pressTouch_; }
    void setPressTouchEnabled(bool enabled) { pressTouch_ = enabled; }
    std::shared_ptr<PCAvatarViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PCAvatarViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    PCAvatarViewController() = default;

private:
    PCAvatarViewControllerSettings settings_;
    std::vector<PCContactRef> contacts_;
    bool pressTouch_ = false;
    std::weak_ptr<PCAvatarViewControllerDelegate> delegate_;
};
