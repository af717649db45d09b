// The user-activity manager: reports kept as a tree below the root, the
// path flattened into breadcrumb chains for user activities and the
// restoration archive, and chains replayed from the root.

#include <gtest/gtest.h>

#include <map>

#include "health/QVTabBarController.h"
#include "health/QVUserActivityManager.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQException.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// A screen that takes part: it keeps the changes it is given and, like the
// tab bar, records the switch it makes for a transition { "to": name }.
class Screen : public UXViewController, public QVUserActivityResponder {
    KQ_CLASS(Screen, UXViewController)

public:
    // The constructor is protected, which std::make_shared cannot reach, hence the plain new. A
    // screen has to be owned by a shared_ptr from the start, because self() relies on
    // shared_from_this.
    static std::shared_ptr<Screen> named(std::string name, std::optional<std::string> activityType = std::nullopt) {
        auto screen = std::shared_ptr<Screen>(new Screen());
        screen->name = std::move(name);
        screen->activityType = std::move(activityType);
        return screen;
    }
    std::string description() const override { return name; }
    void applyChangeActivity(const KQDictionary& activity) override { applied.push_back(activity); }
    // The activity is recorded before the lookup, so a transition that fails still counts in
    // applied. A null return tells the caller that there is no such target.
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override {
        applied.push_back(activity);
        auto found = next.find(activity.get("to").stringValue());
        if (found == next.end()) return nullptr;
        auto target = QVAsUserActivityResponder(found->second);
        // Reporting the switch before returning lets a replay rebuild the tree as it goes: the
        // target is already in it when the next change arrives.
        if (auto m = manager.lock()) m->transitionActivityForResponderNewResponderTransitionDictionary(self(), target, activity);
        return target;
    }
    // Without a type of its own, a screen's user activities get the app's common type.
    std::optional<std::string> uniqueUserActivityType() const override { return activityType; }
    // The cast goes from the object base to the responder base and shares ownership with the
    // existing pointer.
    std::shared_ptr<QVUserActivityResponder> self() { return std::dynamic_pointer_cast<QVUserActivityResponder>(shared_from_this()); }

    std::string name;
    std::optional<std::string> activityType;
    // Changes and transitions share this list in order of arrival, so its size is the sum of both.
    std::vector<KQDictionary> applied;
    // Targets are held as plain objects so that a controller that is no responder can be one too.
    std::map<std::string, std::shared_ptr<KQObject>> next;
    // Weak, so a screen does not keep the manager alive. With no manager set, a transition still
    // returns its target but is not reported.
    std::weak_ptr<QVUserActivityManager> manager;

protected:
    Screen() = default;
};

// Builds the dictionary that Screen looks up: to("A") is { "to": "A" }.
KQDictionary to(const std::string& name) { return {{"to", name}}; }

// The screens form a small tree: root leads to A and B, A to A1, B to B1, and root also to a plain
// controller that takes no part. Tests either report to the manager through change() and go(), as
// screens do while the user moves about, or hand it a chain and look at what each screen was
// given.
class QVUserActivityManagerTest : public KQTestEnvironment {
protected:
    std::shared_ptr<QVUserActivityManager> manager = QVUserActivityManager::init();
    std::shared_ptr<Screen> root = Screen::named("root"), tabA = Screen::named("A"), tabB = Screen::named("B"),
                            pageA1 = Screen::named("A1"), pageB1 = Screen::named("B1");

    // The links and the manager are set on the screens before the root is handed over, which also
    // makes root the current responder.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        root->next = {{"A", tabA}, {"B", tabB}, {"plain", UXViewController::init()}};
        tabA->next = {{"A1", pageA1}};
        tabB->next = {{"B1", pageB1}};
        for (const auto& screen : {root, tabA, tabB, pageA1, pageB1}) screen->manager = manager;
        manager->setRootViewController(root);
    }
    void change(const std::shared_ptr<Screen>& screen, KQDictionary activity, std::optional<std::string> title = std::nullopt,
                std::optional<std::vector<std::string>> keywords = std::nullopt) {
        manager->changeActivityForResponderActivityDictionaryTitleKeywords(screen->self(), activity, title, keywords);
    }
    // Reports the transition straight to the manager. It does not go through the next map of the
    // screen, so it works for any two screens.
    void go(const std::shared_ptr<Screen>& from, const std::shared_ptr<Screen>& target) {
        manager->transitionActivityForResponderNewResponderTransitionDictionary(from->self(), target->self(), to(target->name));
    }
    // Null when the manager has no current node, as after a report from a screen off the path.
    std::shared_ptr<QVUserActivityResponder> currentResponder() const {
        return manager->currentNode() ? manager->currentNode()->responder() : nullptr;
    }
};

TEST_F(QVUserActivityManagerTest, TheRootMustTakePartAndReportsNeedARoot) {
    auto fresh = QVUserActivityManager::init();
    EXPECT_TRUE(fresh->recordActivities());
    // A report needs a root to hang below, so even an empty one is refused while none is set.
    EXPECT_THROW(fresh->changeActivityForResponderActivityDictionaryTitleKeywords(root->self(), {}, {}, {}), KQAssertionFailure);
    EXPECT_THROW(fresh->setRootViewController(nullptr), KQAssertionFailure);
    try {
        fresh->setRootViewController(UXViewController::init());
        FAIL();
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), "_RootControllerNotResponderName");
        EXPECT_EQ(e.reason(), "The root view controller must implement the QVUserActivityResponder protocol");
    }
    // The refused attempts leave nothing behind, so the manager still has no tree.
    EXPECT_FALSE(fresh->topNode());
    // Both ends of a transition are required; the two calls leave out the new and the old
    // responder in turn.
    EXPECT_THROW(manager->transitionActivityForResponderNewResponderTransitionDictionary(root->self(), nullptr, {}),
                 KQAssertionFailure);
    EXPECT_THROW(manager->transitionActivityForResponderNewResponderTransitionDictionary(nullptr, tabA->self(), {}),
                 KQAssertionFailure);
}

TEST_F(QVUserActivityManagerTest, ThePathFlattensIntoAChainOfMergedChangesAndLastTransitions) {
    change(root, {{"r", 1}});
    go(root, tabA);
    change(tabA, {{"a", 1}, {"b", 1}});
    change(tabA, {{"a", 2}});
    go(tabA, pageA1);
    change(pageA1, {{"row", 4}});
    EXPECT_EQ(currentResponder(), pageA1->self());
    // Changes stand at even places and transitions at odd ones. The two reports of A merge key by
    // key: { a: 1, b: 1 } and then { a: 2 } give { a: 2, b: 1 }.
    const KQArray expected{KQDictionary{{"r", 1}}, to("A"), KQDictionary{{"a", 2}, {"b", 1}}, to("A1"), KQDictionary{{"row", 4}}};
    EXPECT_EQ(manager->_activityChain(), expected);

    // A screen off the path clears the current node; the chain then runs to the end of the path.
    change(pageB1, {{"stray", 1}});
    EXPECT_FALSE(manager->currentNode());
    EXPECT_EQ(manager->_activityChain(), expected);
    // A report back on the path sets the current node again, and the chain ends there.
    change(tabA, {});
    // The empty report adds no keys but moves the current node up to A, so the transition to A1
    // and its row are left out.
    EXPECT_EQ(manager->_activityChain(), (KQArray{KQDictionary{{"r", 1}}, to("A"), KQDictionary{{"a", 2}, {"b", 1}}}));
}

TEST_F(QVUserActivityManagerTest, ReturningToATabKeepsWhatWasRecordedBelowIt) {
    go(root, tabA);
    change(tabA, {{"a", 1}});
    go(tabA, pageA1);
    change(pageA1, {{"row", 4}});
    // Switching root to B takes A and A1 off the path without removing their nodes.
    go(root, tabB);
    change(tabB, {{"b", 1}});
    // Root has reported no change, and an empty dictionary takes its place to keep changes and
    // transitions alternating.
    EXPECT_EQ(manager->_activityChain(), (KQArray{KQDictionary(), to("B"), KQDictionary{{"b", 1}}}));

    go(root, tabA);
    EXPECT_EQ(currentResponder(), tabA->self());
    // The current node is A, so the chain stops there although A1 is still recorded below.
    EXPECT_EQ(manager->_activityChain(), (KQArray{KQDictionary(), to("A"), KQDictionary{{"a", 1}}}));
    // The empty report makes A1 current and brings back row 4 and the transition to it, neither of
    // which was reported again.
    change(pageA1, {});
    EXPECT_EQ(manager->_activityChain(),
              (KQArray{KQDictionary(), to("A"), KQDictionary{{"a", 1}}, to("A1"), KQDictionary{{"row", 4}}}));

    // A released screen takes its subtree with it.
    pageA1.reset();
    // The fixture and the map of A both own A1, and only when both have let go is it released. The
    // manager's tree must not own its screens for this to work.
    tabA->next.clear();
    EXPECT_EQ(manager->_activityChain(), (KQArray{KQDictionary(), to("A"), KQDictionary{{"a", 1}}}));
}

TEST_F(QVUserActivityManagerTest, ATitleMakesOneUserActivityWithTheChainOfThatMoment) {
    go(root, tabA);
    // The title is what makes this report produce a user activity; the keywords go with it.
    change(tabA, {{"a", 1}}, "Heart Rate", std::vector<std::string>{"pulse", "bpm"});
    auto& store = UXUserActivityStore::sharedStore();
    auto activity = store.currentActivity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->activityType, XJHealthAppActivityType);
    EXPECT_EQ(activity->title.format, "Heart Rate");
    EXPECT_TRUE(activity->eligibleForSearch);
    EXPECT_TRUE(activity->eligibleForPrediction);
    EXPECT_EQ(activity->keywords, (std::set<std::string>{"pulse", "bpm"}));
    EXPECT_EQ(activity->requiredUserInfoKeys, std::set<std::string>{"_ActivityBreadcrumbKey"});
    const KQArray chain{KQDictionary(), to("A"), KQDictionary{{"a", 1}}};
    EXPECT_EQ(activity->userInfo.get("_ActivityBreadcrumbKey"), KQValue(chain));

    // The tree now holds a = 2, but the same screen with the same title gets no second activity,
    // and the first keeps its chain with a = 1.
    change(tabA, {{"a", 2}}, "Heart Rate");
    EXPECT_EQ(manager->indexedActivities().size(), 1u);
    EXPECT_EQ(store.currentActivity(), activity) << "the first one is kept";
    EXPECT_EQ(activity->userInfo.get("_ActivityBreadcrumbKey"), KQValue(chain));

    // A screen with its own type gives a second activity under that type, next to the one already
    // indexed.
    auto unique = Screen::named("unique", "com.example.unique");
    tabA->next["U"] = unique;
    go(tabA, unique);
    change(unique, {}, "Records");
    EXPECT_EQ(store.currentActivity()->activityType, "com.example.unique");
    EXPECT_EQ(manager->indexedActivities().size(), 2u);
}

TEST_F(QVUserActivityManagerTest, ReportsAreDroppedWhileRecordingIsOff) {
    manager->setRecordActivities(false);
    go(root, tabA);
    change(tabA, {{"a", 1}}, "Title");
    // Root was made current in SetUp while recording was on, and the dropped transition does not
    // move away from it.
    EXPECT_EQ(currentResponder(), root->self());
    EXPECT_TRUE(manager->indexedActivities().empty());
    // Only root is on the path and it has no changes, so the chain is a single empty dictionary.
    EXPECT_EQ(manager->_activityChain(), KQArray{KQDictionary()});
}

TEST_F(QVUserActivityManagerTest, ReplayingAChainAppliesItFromTheRootAndRebuildsTheTree) {
    struct Case {
        const char* name;
        KQArray chain;
        // A transition counts for the screen it starts from. In "to the end", root gets c and the
        // switch to A, A gets c and the switch to A1, and A1 gets c alone: 2, 2, 1.
        std::vector<size_t> applied;  // to root, A, A1 (changes and transitions)
        std::shared_ptr<QVUserActivityResponder> current;
        bool logged = false;
    };
    // One change serves for all places, since the cases compare how many activities arrive and not
    // what they hold.
    const KQDictionary c{{"c", 1}};
    // Takes the place of a target that is no responder, so that a replay can go on without a null.
    const std::shared_ptr<QVUserActivityResponder> empty = QVEmptyUserActivityResponder::emptyUserActivityResponder();
    // A broken transition is given to A, which returns null; the replay stops there, logs once,
    // leaves A current and never applies the last c. With the plain tab nothing has failed: the
    // remaining elements go to the empty responder, so A gets nothing even though the chain names
    // it, and nothing is logged.
    const Case cases[] = {
        {"one element", KQArray{c}, {1, 0, 0}, root->self()},
        {"to the end", KQArray{c, to("A"), c, to("A1"), c}, {2, 2, 1}, pageA1->self()},
        {"ends on a transition", KQArray{c, to("A"), c, to("A1")}, {2, 2, 0}, pageA1->self()},
        {"broken transition", KQArray{c, to("A"), c, to("nowhere"), c}, {2, 2, 0}, tabA->self(), true},
        {"a tab that takes no part", KQArray{c, to("plain"), c, to("A"), c}, {2, 0, 0}, empty},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        log().clear();
        // The screens are shared by all cases, so counts from the case before have to go.
        for (const auto& screen : {root, tabA, pageA1}) screen->applied.clear();
        change(tabB, {});  // something recorded before, dropped by the replay
        manager->_restoreFromActivityChain(t.chain);
        EXPECT_EQ(root->applied.size(), t.applied[0]);
        EXPECT_EQ(tabA->applied.size(), t.applied[1]);
        EXPECT_EQ(pageA1->applied.size(), t.applied[2]);
        EXPECT_EQ(currentResponder(), t.current);
        EXPECT_EQ(log().lines("legacy").size(), t.logged ? 1u : 0u);
        EXPECT_EQ(log().contains("Restoration transition problem: Transition failed for breadcrumb:"), t.logged);
    }
}

TEST_F(QVUserActivityManagerTest, TheArchiveOfThisVersionReplaysAndTurnsRecordingOff) {
    go(root, tabA);
    change(tabA, {{"a", 1}});
    go(tabA, pageA1);
    change(pageA1, {{"row", 2}});
    UXStateCoder coder;
    manager->encodeRestorableStateWithCoder(coder);
    // The version is stored beside the chain, and decoding compares it before anything is
    // replayed.
    EXPECT_EQ(coder.decodeIntegerForKey("_UserActivityVersionKey"), 801);
    const KQArray chain = coder.decodeArrayForKey("_UserActivityBreadcrumbArrayKey");
    EXPECT_EQ(chain, manager->_activityChain());

    // Empties the lists, so what they hold afterwards can only come from decoding.
    for (const auto& screen : {root, tabA, pageA1}) screen->applied.clear();
    manager->decodeRestorableStateWithCoder(coder);
    // A1 gets just its own change; the transition that leads to it was applied to A.
    EXPECT_EQ(pageA1->applied, (std::vector<KQDictionary>{KQDictionary{{"row", 2}}}));
    EXPECT_FALSE(manager->recordActivities());

    // Turned on again so that the check below can tell a refused archive, which leaves recording
    // on, from a replayed one, which turns it off.
    manager->setRecordActivities(true);
    pageA1->applied.clear();
    // The same archive with nothing but the version changed, so a refusal can have no other
    // reason.
    KQDictionary old = coder.values();
    old.set("_UserActivityVersionKey", 800);
    manager->decodeRestorableStateWithCoder(UXStateCoder::withValues(old));
    EXPECT_TRUE(pageA1->applied.empty());
    EXPECT_TRUE(manager->recordActivities());
    ASSERT_EQ(log().lines("health").size(), 1u);
    EXPECT_EQ(log().lines("health")[0].fullText, "User Activity Manager version mismatch: 800 != 801");
}

TEST_F(QVUserActivityManagerTest, ChainsFromLevelLocators) {
    // Each locator becomes a pair: an empty change for the screen reached so far, then the
    // transition that opens the next level.
    EXPECT_EQ(QVTabBarController::activitiesForLevelLocatorsStartAt(KQArray{2}, 0),
              (KQArray{KQDictionary(), KQDictionary{{"_TabBarSetTabActivityKey", 2}}}));
    // The key depends on the depth: 1 selects the tab, 9 the category and 0 the display type
    // within it. Three locators give six elements.
    EXPECT_EQ(QVTabBarController::activitiesForLevelLocatorsStartAt(KQArray{1, 9, 0}, 0),
              (KQArray{KQDictionary(), KQDictionary{{"_TabBarSetTabActivityKey", 1}}, KQDictionary(),
                       KQDictionary{{"_HealthPushCategoryActivityKey", 9}}, KQDictionary(),
                       KQDictionary{{"_DisplayCategoryPushDataActivityKey", 0}}}));

    struct Tab {
        QVTabIdentifier tab;
        QVTabPosition position;
    };
    // A tab's identifier is not its position: 1 sits at 3 and 2 at 0. The unknown identifier 99
    // falls back to position 1.
    for (Tab t : {Tab{0, 1}, Tab{1, 3}, Tab{2, 0}, Tab{3, 2}, Tab{4, 1}, Tab{99, 1}}) EXPECT_EQ(QVIndexForTab(t.tab), t.position) << t.tab;
}

TEST_F(QVUserActivityManagerTest, SearchItemsOnboardingAndDataTypesGiveTheirChains) {
    // With changes at even places, the first transition is element 1 and the second is element 3.
    auto tabSwitch = [](const KQArray& chain) { return chain[1].dictionaryValue().get("_TabBarSetTabActivityKey"); };
    auto category = [](const KQArray& chain) { return chain[3].dictionaryValue().get("_HealthPushCategoryActivityKey"); };
    struct Case {
        const char* mainTab;
        KQValue calendar;
        int64_t position;
        int64_t second;
    };
    // The last number is the second locator. A calendar value of 1, as number or as text, gives 1;
    // a missing one and 2 give 0.
    const Case cases[] = {
        {"DashboardTab", KQValue(), 0, 0}, {"ZeroruZataTab", 1, 1, 1}, {"SourcesTab", 2, 2, 0}, {"MedicalIDTab", "1", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainTab);
        KQDictionary info{{"MainTab", c.mainTab}};
        info.set("Calendar", c.calendar);
        auto chain = manager->_brennockScoutraBreadcrumbs(info);
        ASSERT_TRUE(chain);
        // Two locators, the tab and the second level, make two pairs.
        EXPECT_EQ(chain->count(), 4u);
        EXPECT_EQ(tabSwitch(*chain), KQValue(c.position));
        EXPECT_EQ(category(*chain), KQValue(c.second));
    }
    // The category and the display type are appended as deeper levels. Without a calendar value
    // the second locator is 0, which gives 1, 0, 9, 21.
    auto full = manager->_brennockScoutraBreadcrumbs({{"MainTab", "ZeroruZataTab"}, {"DisplayCategory", 9}, {"DisplayType", 21}});
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, QVTabBarController::activitiesForLevelLocatorsStartAt(KQArray{1, 0, 9, 21}, 0));
    // An unknown tab gives no chain at all, not one that leads to a default tab.
    EXPECT_FALSE(manager->_brennockScoutraBreadcrumbs({{"MainTab", "Elsewhere"}}));
    EXPECT_TRUE(log().contains("Not restoring a search item of unknown tab Elsewhere"));

    const KQDictionary onboarding{{XJOnboardingActivityKey, true}, {"gateway", "g1"}};
    const KQArray onboardingChain = manager->_handoffActivityBreadcrumbsForOnboarding(onboarding);
    KQArray expected = QVTabBarController::activitiesForLevelLocatorsStartAt(KQArray{1, 9}, 0);
    // The whole dictionary follows as a fifth element. The locators 1 and 9 fill places 0 to 3, so
    // it lands at an even place and is applied as a change to the screen they lead to.
    expected.add(onboarding);
    EXPECT_EQ(onboardingChain, expected);

    // Heart rate (code 5) is display type 6 of the heart category (11).
    EXPECT_EQ(manager->_handoffActivityBreadcrumbsForSampleType(5),
              QVTabBarController::activitiesForLevelLocatorsStartAt(KQArray{1, 11, 6}, 0));
    // Date of birth (code 65) is shown by no display type.
    for (const KQValue& none : {KQValue(-7), KQValue(63000), KQValue("5"), KQValue(65)}) {
        // The value must be a number: the text "5" gives nothing, while the number 5 gives a chain
        // above.
        EXPECT_FALSE(manager->_handoffActivityBreadcrumbsForSampleType(none)) << none.description();
    }
}

// A policy with fixed answers. The counter covers requests for a chain only, not the question
// whether it decides.
struct ChainPolicy : QVUserActivityPolicy {
    bool decides = true;
    std::optional<KQArray> chain;
    int asked = 0;
    bool decidesActivity(const UXUserActivity&) override { return decides; }
    std::optional<KQArray> activityChainForActivity(const UXUserActivity&) override {
        ++asked;
        return chain;
    }
};

TEST_F(QVUserActivityManagerTest, RestoringAUserActivityTakesTheFirstRuleThatMatches) {
    // Returns a copy of what root was given. A replay starts at root, so this list shows which
    // rule supplied the chain, and an empty one means that nothing was replayed.
    auto restore = [&](KQDictionary info) {
        for (const auto& screen : {root, tabA}) screen->applied.clear();
        manager->restoreFromUserActivity(UXUserActivity(XJHealthAppActivityType, std::move(info)));
        return root->applied;
    };
    // The chain ends on a transition, so A becomes current without being given anything itself.
    const KQArray breadcrumbs{KQDictionary{{"from", "breadcrumbs"}}, to("A")};
    EXPECT_EQ(restore({{"_ActivityBreadcrumbKey", breadcrumbs}}).front(), (KQDictionary{{"from", "breadcrumbs"}}));
    EXPECT_EQ(tabA->applied.size(), 0u);
    EXPECT_EQ(currentResponder(), tabA->self());
    EXPECT_TRUE(restore({{"_ActivityBreadcrumbKey", "not a chain"}}).empty());

    // A search item wins over the breadcrumbs; an unknown tab restores nothing at all.
    EXPECT_EQ(restore({{"MainTab", "SourcesTab"}, {"_ActivityBreadcrumbKey", breadcrumbs}}).at(1),
              (KQDictionary{{"_TabBarSetTabActivityKey", 2}}));
    // The search rule matches as soon as the key is there, even with a value that names no tab,
    // and the breadcrumbs are then not tried.
    EXPECT_TRUE(restore({{"MainTab", 7}, {"_ActivityBreadcrumbKey", breadcrumbs}}).empty());
    // Both the onboarding chain and the heart rate chain open tab 1 first, which is the second
    // activity root receives.
    EXPECT_EQ(restore({{XJOnboardingActivityKey, 1}, {XJSampleTypeActivityKey, 5}}).at(1),
              (KQDictionary{{"_TabBarSetTabActivityKey", 1}}));

    auto undecided = std::make_shared<ChainPolicy>(), chainless = std::make_shared<ChainPolicy>(),
         deciding = std::make_shared<ChainPolicy>();
    undecided->decides = false;
    deciding->chain = KQArray{KQDictionary{{"from", "policy"}}};
    // Policies are asked in the order they are added. The repeated one is kept once, hence three.
    for (const auto& policy : {undecided, chainless, deciding, deciding}) manager->addPolicy(policy);
    EXPECT_EQ(manager->policies().size(), 3u);
    // A chain from a policy comes before the breadcrumbs. It has one element, so root gets only
    // that.
    EXPECT_EQ(restore({{"_ActivityBreadcrumbKey", breadcrumbs}}), (std::vector<KQDictionary>{KQDictionary{{"from", "policy"}}}));
    // A policy that does not decide is never asked for its chain.
    EXPECT_EQ(undecided->asked, 0);
    EXPECT_EQ(chainless->asked, 1) << "decided without a chain: passed over";
}

}  // namespace
