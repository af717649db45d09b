#pragma once

// The headers a recent call's details page shows: over the contact card the
// occurrence list with its transcript links, and in a place card a "recent
// calls" section. The real-time-text classes are found by name; where they
// are not installed there are no transcript links. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "phone/Recents/PHRecentCallDetailsView.h"
#include "platform/ui/UXViewController.h"

// The classes of the real-time-text interface, made by name when registered.
inline constexpr const char XNRTTUtilitiesClassName[] = "RTXUtilities";
inline constexpr const char XNRTTConversationViewControllerClassName[] = "RTXConversationViewController";

// What the utilities class's shared provider answers.
class XNRTTUtilityProviding {
public:
    virtual ~XNRTTUtilityProviding() = default;
    virtual std::shared_ptr<KQObject> conversationForCallUID(const std::string& uid) = 0;
};
// What the conversation screen class makes.
class XNRTTConversationScreenMaking {
public:
    virtual ~XNRTTConversationScreenMaking() = default;
    virtual std::shared_ptr<UXViewController> viewControllerForConversation(const std::shared_ptr<KQObject>& conversation) = 0;
};

class XNRecentsContactHeaderViewController : public UXViewController, public PHRecentCallDetailsViewDelegate {
    KQ_CLASS(XNRecentsContactHeaderViewController, UXViewController)

public:
    static std::shared_ptr<XNRecentsContactHeaderViewController> initWithRecentCall(const QYRecentCallRef& call);
    const QYRecentCallRef& recentCall() const { return recentCall_; }
    void setRecentCall(const QYRecentCallRef& call) { recentCall_ = call; }
    void loadView() override;
    void loadRTTConversations();
    virtual std::shared_ptr<PHRecentCallDetailsView> generateDetailsView();
    const std::shared_ptr<PHRecentCallDetailsView>& detailsView() const { return detailsView_; }
    const std::map<std::string, std::shared_ptr<KQObject>>& rttConversations() const { return rttConversations_; }

    std::shared_ptr<KQObject> rttConversationForUUID(const std::string& uuid) override;
    void presentConversationForUUID(const std::string& uuid) override;
    int64_t recentCallTTYType() override { return recentCall_ ? recentCall_->ttyType() : 0; }

protected:
    XNRecentsContactHeaderViewController() = default;

private:
    QYRecentCallRef recentCall_;
    std::shared_ptr<PHRecentCallDetailsView> detailsView_;
    std::map<std::string, std::shared_ptr<KQObject>> rttConversations_;
};

class XNRecentsMapItemHeaderViewController : public UXViewController {
    KQ_CLASS(XNRecentsMapItemHeaderViewController, UXViewController)

public:
    static std::shared_ptr<XNRecentsMapItemHeaderViewController> init();
    const QYRecentCallRef& recentCall() const { return recentCall_; }
    void setRecentCall(const QYRecentCallRef& call);
    void loadView() override;
    const std::shared_ptr<PHRecentCallDetailsView>& detailsView() const { return detailsView_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const UXLayoutConstraintRef& viewHeightLayoutConstraint() const { return viewHeightLayoutConstraint_; }

protected:
    XNRecentsMapItemHeaderViewController() = default;

private:
    QYRecentCallRef recentCall_;
    std::shared_ptr<PHRecentCallDetailsView> detailsView_;
    std::shared_ptr<UXLabel> titleLabel_;
    UXLayoutConstraintRef viewHeightLayoutConstraint_;
};
