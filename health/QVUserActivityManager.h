#pragma once

// Where the user is, kept as a tree of the screens' reports below the root
// (the tab bar): each screen's merged change dictionaries and the last
// transition to the next screen. The path to the current screen flattens
// into a breadcrumb chain (change, transition, change, …) that becomes the
// user activities and the restoration archive, and replaying a chain from
// the root opens the same screens again. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXUserActivity.h"
#include "platform/ui/UXViewController.h"

// The chain's key in an activity's user info and in the restoration archive.
inline constexpr const char QVUserActivityBreadcrumbKey[] = "_ActivityBreadcrumbKey";
inline constexpr const char QVUserActivityBreadcrumbArrayKey[] = "_UserActivityBreadcrumbArrayKey";
inline constexpr const char QVUserActivityVersionKey[] = "_UserActivityVersionKey";
inline constexpr int64_t QVUserActivityVersion = 801;
inline constexpr const char QVRootControllerNotResponderName[] = "_RootControllerNotResponderName";

// Every screen that takes part in hand-off and restoration.
class QVUserActivityResponder {
public:
    virtual ~QVUserActivityResponder() = default;
    virtual void applyChangeActivity(const KQDictionary& activity) = 0;
    // The screen the chain continues with; none when the transition cannot be made.
    virtual std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) = 0;
    // The type of this screen's activities instead of the app's.
    virtual std::optional<std::string> uniqueUserActivityType() const { return std::nullopt; }
};

// Takes over the restoration of the activities it recognises.
class QVUserActivityPolicy {
public:
    virtual ~QVUserActivityPolicy() = default;
    virtual bool decidesActivity(const UXUserActivity& activity) = 0;
    virtual std::optional<KQArray> activityChainForActivity(const UXUserActivity& activity) = 0;
};

// Ignores changes and answers every transition with itself, so that a chain
// reaching a screen that takes no part is consumed without effect.
class QVEmptyUserActivityResponder : public KQObject, public QVUserActivityResponder {
    KQ_CLASS(QVEmptyUserActivityResponder, KQObject)

public:
    static std::shared_ptr<QVEmptyUserActivityResponder> emptyUserActivityResponder();
    void applyChangeActivity(const KQDictionary& activity) override;
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override;

protected:
    QVEmptyUserActivityResponder() = default;
};

// The object itself when it takes part, else the shared empty responder.
std::shared_ptr<QVUserActivityResponder> QVAsUserActivityResponder(const std::shared_ptr<KQObject>& object);

// One screen in the tree; a child per next screen ever reached from it, held
// while that screen lives.
class _QVActivityNode : public KQObject {
    KQ_CLASS(_QVActivityNode, KQObject)

public:
    static std::shared_ptr<_QVActivityNode> initWithResponder(const std::shared_ptr<QVUserActivityResponder>& responder);
    std::string description() const override;

    // Along the path from this node: the responder's node, with the
    // dictionary merged in; none when the responder is not on the path.
    std::shared_ptr<_QVActivityNode> changeActivityForResponderActivityDictionary(
        const std::shared_ptr<QVUserActivityResponder>& responder, const std::optional<KQDictionary>& activityDictionary);
    // Along the path: the responder's child for the new responder (made when
    // new), which becomes the next one; none when the responder is not on the path.
    std::shared_ptr<_QVActivityNode> transitionActivityForResponderNewResponderTransitionDictionary(
        const std::shared_ptr<QVUserActivityResponder>& responder, const std::shared_ptr<QVUserActivityResponder>& newResponder,
        const KQDictionary& transitionDictionary);
    // Appends the chain of the path, ending at `currentNode` or where the path ends.
    void addActivitiesToArrayCurrentNode(KQArray& array, const std::shared_ptr<_QVActivityNode>& currentNode) const;
    std::shared_ptr<_QVActivityNode> _nextNode() const;

    std::shared_ptr<QVUserActivityResponder> responder() const { return responder_.lock(); }
    void setResponder(const std::shared_ptr<QVUserActivityResponder>& responder) { responder_ = responder; }
    std::shared_ptr<QVUserActivityResponder> nextResponder() const { return nextResponder_.lock(); }
    void setNextResponder(const std::shared_ptr<QVUserActivityResponder>& responder) { nextResponder_ = responder; }
    const KQDictionary& responderActivity() const { return responderActivity_; }
    const std::optional<KQDictionary>& nextResponderActivity() const { return nextResponderActivity_; }

protected:
    _QVActivityNode() = default;

private:
    bool isResponder(const std::shared_ptr<QVUserActivityResponder>& responder) const;

    KQDictionary responderActivity_;
    std::optional<KQDictionary> nextResponderActivity_;
    KQWeakKeyMap<QVUserActivityResponder, std::shared_ptr<_QVActivityNode>> responderTable_;
    std::weak_ptr<QVUserActivityResponder> responder_;
    std::weak_ptr<QVUserActivityResponder> nextResponder_;
};

class QVUserActivityManager : public KQObject {
    KQ_CLASS(QVUserActivityManager, KQObject)

public:
    static std::shared_ptr<QVUserActivityManager> init();

    // The root must take part (else the exception "_RootControllerNotResponderName").
    void setRootViewController(const std::shared_ptr<UXViewController>& rootViewController);
    const std::shared_ptr<UXViewController>& rootViewController() const { return rootViewController_; }

    // Reports, recorded while recording is on. A change with a title also
    // makes that title's user activity once.
    void changeActivityForResponderActivityDictionaryTitleKeywords(const std::shared_ptr<QVUserActivityResponder>& responder,
                                                                   const std::optional<KQDictionary>& activityDictionary,
                                                                   const std::optional<std::string>& title,
                                                                   const std::optional<std::vector<std::string>>& keywords);
    void transitionActivityForResponderNewResponderTransitionDictionary(const std::shared_ptr<QVUserActivityResponder>& responder,
                                                                        const std::shared_ptr<QVUserActivityResponder>& newResponder,
                                                                        const KQDictionary& transitionDictionary);

    // Chains to a data type's page, to health-records onboarding and to a records search item.
    std::optional<KQArray> _handoffActivityBreadcrumbsForSampleType(const KQValue& dataTypeCode) const;
    KQArray _handoffActivityBreadcrumbsForOnboarding(const KQDictionary& userInfo) const;
    // None for a "MainTab" value outside the four tab names.
    std::optional<KQArray> _brennockScoutraBreadcrumbs(const KQDictionary& userInfo) const;

    void restoreFromUserActivity(const UXUserActivity& activity);
    void _resetActivities();
    std::shared_ptr<UXUserActivity> _userActivityWithType(const std::string& activityType) const;
    void _userActivityWithTitleKeywordsActivityType(const std::string& title, const std::optional<std::vector<std::string>>& keywords,
                                                    const std::string& activityType);
    void _restoreFromActivityChain(const KQArray& chain);
    void _setCurrentNodeToResponder(const std::shared_ptr<QVUserActivityResponder>& responder);

    void encodeRestorableStateWithCoder(UXStateCoder& coder) const;
    void decodeRestorableStateWithCoder(const UXStateCoder& coder);

    void addPolicy(const std::shared_ptr<QVUserActivityPolicy>& policy);
    bool _restoreActivityFromPolicies(const UXUserActivity& activity);

    bool recordActivities() const { return recordActivities_; }
    void setRecordActivities(bool record) { recordActivities_ = record; }
    const std::vector<std::shared_ptr<QVUserActivityPolicy>>& policies() const { return policies_; }

    const std::shared_ptr<_QVActivityNode>& topNode() const { return topNode_; }
    const std::shared_ptr<_QVActivityNode>& currentNode() const { return currentNode_; }
    // Activity title → the user activity made for it.
    const std::map<std::string, std::shared_ptr<UXUserActivity>>& indexedActivities() const { return indexedActivities_; }
    // The chain of the path to the current node.
    KQArray _activityChain() const;

protected:
    QVUserActivityManager() = default;

private:
    std::shared_ptr<UXViewController> rootViewController_;
    std::shared_ptr<_QVActivityNode> topNode_;
    std::shared_ptr<_QVActivityNode> currentNode_;
    std::map<std::string, std::shared_ptr<UXUserActivity>> indexedActivities_;
    bool recordActivities_ = true;
    std::vector<std::shared_ptr<QVUserActivityPolicy>> policies_;
};
