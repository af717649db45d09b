/*
 * Builds the tab from two separate lists the controller holds: the UUIDs of joinable conversations
 * and a shared vector of recent calls. Notification handlers and the conversation manager's
 * delegate calls bring changes in, and the table overrides lead from a section and row back to a
 * call or conversation. Each kind of row has its own cell class, with a matching configure method
 * to fill it. The session steps find the controller by type among the main menu's root controllers
 * and read its call list from outside.
 */
#pragma once

// The car screen's Recents tab: joinable group calls of the video-calling
// service in section 0 (hidden by a preference of that app), the phone's
// recent audio calls, coalesced, in section 1. A row dials the call again
// or joins the group call, audio only; the badge counts unread audio calls.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/Ringset/Recents/PHRecentsController.h"
#include "phone/carscreen/PHDashloGenericViewControllers.h"
#include "platform/stores/telephony/WXConversationManager.h"
#include "platform/ui/UXDateLabel.h"
#include "platform/ui/UXPageViewController.h"

// The preference sits in the other app's domain, so looking the key up in the phone app's own
// defaults would search the wrong place.
inline constexpr const char PHDashloOcutelPreferencesDomain[] = "com.orvane.Ocutel";
inline constexpr const char PHDashloSuppressMultiwayRecentCallsKey[] = "suppressMultiwayRecentCalls";

// The constructor is protected, so other code gets a cell from the static initializer, already
// owned by a shared_ptr. The view accessors return references to the cell's own members: copy the
// pointer to keep a view longer than the cell.
class PHDashloRecentsTableViewCell : public PHDashloGenericTableViewCell {
    KQ_CLASS(PHDashloRecentsTableViewCell, PHDashloGenericTableViewCell)

public:
    static std::shared_ptr<PHDashloRecentsTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                      std::string reuseIdentifier);
    const std::shared_ptr<UXDateLabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<UXLabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UXLabel>& phoneNumberTypeLabel() const { return phoneNumberTypeLabel_; }
    const UXLayoutConstraintRef& nameLabelVerticalLayoutConstraint() const { return nameConstraint_; }
    const std::shared_ptr<UXStackView>& stackView() const { return stackView_; }
    const std::shared_ptr<UXImageView>& outgoingCallIconImageView() const { return outgoingIcon_; }
    // Answers from the stored flag, not from the image view, so hiding or showing
    // outgoingCallIconImageView() directly leaves this value unchanged.
    bool showsOutgoingCallIcon() const { return showsOutgoingCallIcon_; }
    void setShowsOutgoingCallIcon(bool shows);

protected:
    PHDashloRecentsTableViewCell() = default;

private:
    std::shared_ptr<UXDateLabel> dateLabel_;
    std::shared_ptr<UXLabel> nameLabel_, phoneNumberTypeLabel_;
    UXLayoutConstraintRef nameConstraint_;
    std::shared_ptr<UXStackView> stackView_;
    std::shared_ptr<UXImageView> outgoingIcon_;
    bool showsOutgoingCallIcon_ = false;
};

class PHDashloRecentsOngoingMultiwayTableViewCell : public PHDashloGenericTableViewCell {
    KQ_CLASS(PHDashloRecentsOngoingMultiwayTableViewCell, PHDashloGenericTableViewCell)

public:
    static std::shared_ptr<PHDashloRecentsOngoingMultiwayTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                     std::string reuseIdentifier);
    const std::shared_ptr<UXImageView>& joinCallImageView() const { return joinImage_; }
    const std::shared_ptr<UXLabel>& nameLabel() const { return nameLabel_; }
    // Returns descriptionLabel_ under the name the call cell uses for its number-type label, so
    // both cell classes offer the same accessor names for their two text labels.
    const std::shared_ptr<UXLabel>& phoneNumberTypeLabel() const { return descriptionLabel_; }
    const UXLayoutConstraintRef& nameLabelVerticalLayoutConstraint() const { return nameConstraint_; }
    const std::shared_ptr<UXStackView>& stackView() const { return stackView_; }

protected:
    PHDashloRecentsOngoingMultiwayTableViewCell() = default;

private:
    std::shared_ptr<UXImageView> joinImage_;
    std::shared_ptr<UXLabel> nameLabel_, descriptionLabel_;
    UXLayoutConstraintRef nameConstraint_;
    std::shared_ptr<UXStackView> stackView_;
};

class PHDashloRecentsViewController : public PHDashloGenericTableViewController, public WXConversationManagerDelegate {
    KQ_CLASS(PHDashloRecentsViewController, PHDashloGenericTableViewController)

public:
    static std::shared_ptr<PHDashloRecentsViewController> init();
    ~PHDashloRecentsViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void applicationDidEnterBackgroundNotification(const KQNotification& notification);
    // The count stays 2 even when group calls are hidden, so recent calls keep section index 1:
    // path <1, 0> is the first call row either way. A varying count would shift the paths the
    // other table methods receive.
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void configureCellForCall(PHDashloRecentsTableViewCell& cell, const QYRecentCallRef& call);
    void configureCellForOngoingConversation(PHDashloRecentsOngoingMultiwayTableViewCell& cell, const WXConversationRef& conversation);
    double defaultRowHeight() const override { return 44; }
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void programmaticallySelectRowAtIndexPath(UXIndexPath path) override;
    void joinConversationAtIndexPath(UXIndexPath path);
    void updateNoContentBanner();
    std::optional<std::string> titleForNoContentBanner() const override;
    // The optional result lets a caller tell having no badge apart from having an empty text.
    std::optional<std::string> badgeString() const override;
    // Static, so the preference can be asked for without a controller or a loaded list.
    static bool shouldSuppressMultiwayRecentCalls();
    WXConversationRef conversationWithUUID(const KQUUID& uuid) const;
    void insertJoinableConversationsIfNecessary(const std::vector<WXConversationRef>& conversations);
    void removeJoinableConversation(const WXConversationRef& conversation);
    void conversationManagerStateChangedForConversation(WXConversationManager& manager, const WXConversationRef& conversation) override;
    void conversationManagerRemovedActiveConversation(WXConversationManager& manager, const WXConversationRef& conversation) override;
    void setRecentCalls(std::shared_ptr<std::vector<QYRecentCallRef>> calls);
    void handleRecentsControllerRecentCallsDidChangeNotification(const KQNotification& notification);
    // carRecentsRows asks for index 0 without looking at the list first, so a null or empty list
    // has to give a null call here, not a read out of range.
    QYRecentCallRef recentCallAtIndex(int64_t index) const;
    void handleWXCallCenterCallStatusChangedNotification(const KQNotification& notification);

    const std::shared_ptr<XNRecentsController>& recentsController() const { return recentsController_; }
    // The reference follows the member: once the member points to another list, it shows that one,
    // so copy the pointer to go on reading the same list. The pointer starts out null, which
    // carRecentsRows counts as 0 rows.
    const std::shared_ptr<std::vector<QYRecentCallRef>>& recentCalls() const { return recentCalls_; }
    uint64_t unreadCallCount() const { return unreadCallCount_; }
    const std::shared_ptr<WXConversationManager>& conversationManager() const { return conversationManager_; }
    const std::vector<KQUUID>& joinableConversationUUIDs() const { return joinableConversationUUIDs_; }

protected:
    PHDashloRecentsViewController() = default;

private:
    std::shared_ptr<XNRecentsController> recentsController_;
    std::shared_ptr<std::vector<QYRecentCallRef>> recentCalls_;
    // Kept apart from the list because one coalesced row can stand for several calls, so the
    // number of rows can't serve as the badge count.
    uint64_t unreadCallCount_ = 0;
    std::shared_ptr<WXConversationManager> conversationManager_;
    // Holds identifiers, not conversation references, so an entry does not keep its conversation
    // alive; conversationWithUUID leads back from one to the other.
    std::vector<KQUUID> joinableConversationUUIDs_;
    KQObserverToken backgroundObserver_;
};
