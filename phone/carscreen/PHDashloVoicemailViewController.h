#pragma once

// The car screen's Voicemail tab: one row per message the car-screen
// voicemail manager lists (unread dot, caller, date, the number's label or
// a download-pending note); a downloaded message opens the car player. It
// also answers the app's request to play a message on the car screen.

#include <memory>
#include <optional>
#include <string>

#include "phone/carscreen/PHDashloGenericViewControllers.h"
#include "phone/carscreen/PHDashloVoicemailManager.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/ui/UXDateLabel.h"
#include "platform/ui/UXPageViewController.h"

class PHDashloVoicemailTableViewCell : public PHDashloGenericTableViewCell {
    KQ_CLASS(PHDashloVoicemailTableViewCell, PHDashloGenericTableViewCell)

public:
    static std::shared_ptr<PHDashloVoicemailTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                        std::string reuseIdentifier);
    const VMVoicemailRef& representedVoicemail() const { return voicemail_; }
    void setRepresentedVoicemail(VMVoicemailRef voicemail);
    void updatePendingState();
    void setPendingState(bool pending);
    void setSubtitleString(std::optional<std::string> subtitle);

    const std::shared_ptr<UXLabel>& nameLabel() const { return nameLabel_; }
    const UXLayoutConstraintRef& nameLabelBaselineConstraint() const { return nameBaseline_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UXDateLabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<UXImageView>& unreadIndicatorImageView() const { return unreadIndicator_; }
    // The indicator's colour on a plain row and on a highlighted one.
    const UXColorRef& unreadIndicatorColor() const { return indicatorColor_; }
    const UXColorRef& unreadIndicatorHighlightedColor() const { return indicatorHighlightedColor_; }
    const std::shared_ptr<UXStackView>& stackView() const { return stackView_; }

protected:
    PHDashloVoicemailTableViewCell() = default;

private:
    VMVoicemailRef voicemail_;
    std::shared_ptr<UXLabel> nameLabel_, subtitleLabel_;
    UXLayoutConstraintRef nameBaseline_;
    std::shared_ptr<UXDateLabel> dateLabel_;
    std::shared_ptr<UXImageView> unreadIndicator_;
    UXColorRef indicatorColor_, indicatorHighlightedColor_;
    std::shared_ptr<UXStackView> stackView_;
};

class PHDashloVoicemailViewController : public PHDashloGenericTableViewController {
    KQ_CLASS(PHDashloVoicemailViewController, PHDashloGenericTableViewController)

public:
    static std::shared_ptr<PHDashloVoicemailViewController> init();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void voicemailManagerChangedNotification(const KQNotification& notification);
    void voicemailViewControllerPlayVoicemailEventNotification(const KQNotification& notification);
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void programmaticallySelectRowAtIndexPath(UXIndexPath path) override;
    std::optional<std::string> titleForNoContentBanner() const override;
    std::optional<std::string> badgeString() const override;

protected:
    PHDashloVoicemailViewController() = default;

private:
    void pushPlayer(const VMVoicemailRef& voicemail, bool animated);
};

// The caller's name from the contacts, else the caller's number as shown (empty without a number), and
// the contacts' label of the caller's number.
std::string PHDashloVoicemailDisplayName(const VMVoicemail& voicemail, const PCContactStoreRef& store);
std::optional<std::string> PHDashloVoicemailDisplayLabel(const VMVoicemail& voicemail, const PCContactStoreRef& store);
