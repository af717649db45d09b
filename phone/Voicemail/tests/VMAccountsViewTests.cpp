/*
 * Checks the list of voicemail accounts from its single button up to the screens that show it. A
 * data source supplies titles and buttons, the view gives the buttons a common width and passes
 * taps to its delegate by index, and the view controllers fill the list from a manager that
 * follows the test server. Account changes arrive through queued work, so runUntilIdle() must
 * stand between changing the server and reading the result. The last test covers the rule that
 * decides whether set-up is required.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "phone/Voicemail/VMAccountProvisioningViewController.h"
#include "phone/Voicemail/VMAccountsView.h"
#include "phone/Voicemail/tests/VoicemailTabTestSupport.h"
#include "platform/core/KQException.h"

namespace {

class VMAccountsViewTest : public VoicemailTabTest {};

// Buttons laid out at their title's width, as the stack would place them.
class SizedSource : public VMAccountsViewDataSourceProtocol {
public:
    std::vector<std::string> titles;
    std::optional<std::string> message;
    // Counts how often the view asks for its number of rows, which stands in for the number of
    // reloads.
    int asked = 0;
    uint64_t numberOfRowsForAccountsView(VMAccountsView&) override {
        ++asked;
        return titles.size();
    }
    std::shared_ptr<UXButton> accountsViewButtonForRowAtIndex(VMAccountsView&, uint64_t index) override {
        auto button = VMAccountButton::accountButton();
        button->setTitleForState(titles[index], UXControlState::Normal);
        // The 32 is 16 points of inset on either side of the title. The view reads this width when
        // it looks for the widest button, so the frame has to be set before the button is
        // returned.
        button->setFrame({0, 0, button->titleLabel()->font()->widthOfText(titles[index]) + 32, 44});
        return button;
    }
    std::optional<std::string> titleForAccountsView(VMAccountsView&) override { return message; }
};

class TapRecorder : public VMAccountsViewDelegate {
public:
    void accountsViewButtonTappedForRowWithIndex(VMAccountsView&, uint64_t index) override { taps.push_back(index); }
    // Indexes in the order of the taps, so a missing or an extra report shows up when the whole
    // list is compared.
    std::vector<uint64_t> taps;
};

TEST_F(VMAccountsViewTest, ButtonsTakeTheWidestWidthAndTapsReportTheirIndex) {
    auto view = VMAccountsView::init();
    auto source = std::make_shared<SizedSource>();
    source->titles = {"Work", "A much longer account description than the other one"};
    source->message = "Choose an account";
    auto taps = std::make_shared<TapRecorder>();
    view->setDelegate(taps);
    view->setDataSource(source);
    view->setDataSource(source);
    EXPECT_EQ(source->asked, 1) << "the same data source again does not reload";
    EXPECT_EQ(view->messageLabel()->text(), "Choose an account");
    ASSERT_EQ(view->buttons().size(), 2u);
    double longest = view->buttons()[1]->frame().size.width;
    // Makes sure the long title really exceeds the minimum; otherwise the comparison below could
    // pass on the minimum alone and say nothing about the widest title.
    ASSERT_GT(longest, VMAccountButton::kMinimumWidth);
    for (const auto& button : view->buttons())
        EXPECT_EQ(kq::as<VMAccountButton>(button)->preferredIntrinsicContentSizeWidth(), longest);
    EXPECT_EQ(view->buttonStackView()->arrangedSubviews().size(), 2u);

    // Held across the reload on purpose. Its tap comes after the view has replaced its buttons, so
    // the recorder must still show only the 1 from the live button.
    auto stale = view->buttonAtIndex(0);
    view->buttonAtIndex(1)->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    view->reloadData();
    stale->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(taps->taps, (std::vector<uint64_t>{1})) << "a button gone with a reload reports nothing";
    // Two rows have the indexes 0 and 1; the first index past them gives no button rather than an
    // error.
    EXPECT_FALSE(view->buttonAtIndex(2));

    // One letter plus 32 points stays below the minimum, so both buttons fall back to 161. It also
    // shows that the width shrinks again and does not keep the widest value from before the
    // reload.
    source->titles = {"A", "B"};
    view->reloadData();
    for (const auto& button : view->buttons())
        EXPECT_EQ(kq::as<VMAccountButton>(button)->preferredIntrinsicContentSizeWidth(), 161) << "never below 161";
    // With neither rows nor a message, the reload must also remove what the previous one showed.
    // The label may end up with no text or with an empty one; the check accepts both.
    source->titles.clear();
    source->message.reset();
    view->reloadData();
    EXPECT_TRUE(view->buttonStackView()->arrangedSubviews().empty());
    EXPECT_FALSE(view->messageLabel()->text().value_or("").size());
}

TEST_F(VMAccountsViewTest, ThePlainDataSourceAndTheOutlineImages) {
    auto work = VMAccount::initWithUUID(KQUUID::UUID(), std::string("+16505550100"), true, "Work line");
    auto source = VMAccountsViewDataSource::initWithAccounts({work});
    auto view = VMAccountsView::init();
    view->setDataSource(source);
    ASSERT_EQ(view->buttons().size(), 1u);
    EXPECT_EQ(view->buttons()[0]->titleForState(UXControlState::Normal), "Work line");
    EXPECT_EQ(source->accountAtIndex(0), work);
    EXPECT_FALSE(source->accountAtIndex(1));
    // Without accounts this data source cannot be made: the plain init() throws.
    EXPECT_THROW(VMAccountsViewDataSource::init(), KQException);

    EXPECT_EQ(VMAccountButton::backgroundImageNameForSizeState({161, 44}, UXControlState::Normal),
              "<VMAccountButton backgroundImage, size={161, 44}, state=0>");
    // Images are shared by size and state, the two values in the name above. Asking again for
    // {161, 44} and Normal gives the same object, while a different width or state gives another.
    auto one = VMAccountButton::backgroundImageForSizeState({161, 44}, UXControlState::Normal);
    EXPECT_EQ(VMAccountButton::backgroundImageForSizeState({161, 44}, UXControlState::Normal), one);
    EXPECT_NE(VMAccountButton::backgroundImageForSizeState({200, 44}, UXControlState::Normal), one);
    EXPECT_NE(VMAccountButton::backgroundImageForSizeState({161, 44}, UXControlState::Highlighted), one);

    auto button = VMAccountButton::accountButton();
    button->setFrame({0, 0, 161, 44});
    // Layout is what puts the image on the button. Its frame has the size asked for above, so the
    // button must carry that very object.
    button->layoutSubviews();
    EXPECT_EQ(button->backgroundImageForState(UXControlState::Normal), one);
    auto font = button->titleLabel()->font();
    // The two scaled values are rounded up one by one. If they were 24.2 and 11.2, the height
    // would be 25 + 12 = 37, whereas rounding their sum of 35.4 would give 36.
    EXPECT_EQ(button->intrinsicContentSize().height,
              std::ceil(font->_scaledValueForValue(24)) + std::ceil(font->_scaledValueForValue(11)));
}

// Laid out, the buttons take the sizes they answer: the widest title with its 16-point insets (never below 161),
// the same for every button, and the title's two baseline constants high.
TEST_F(VMAccountsViewTest, LaidOutTheButtonsAreEquallyWideAndAsHighAsTheirBaselines) {
    const std::string longer = "A much longer account description than the other one";
    struct Case {
        const char* name;
        std::vector<std::string> titles;
        bool widened;
    };
    const Case cases[] = {{"short titles", {"Work", "Home"}, false}, {"one long title", {"Work", longer}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<VMAccountRef> accounts;
        for (const auto& title : c.titles)
            accounts.push_back(VMAccount::initWithUUID(KQUUID::UUID(), std::string("+16505550100"), true, title));
        // Unlike SizedSource, this one is given no frames by the test, so the sizes checked below
        // come from the view's own layout.
        auto source = VMAccountsViewDataSource::initWithAccounts(accounts);
        auto view = VMAccountsView::initWithFrame({0, 0, 375, 667});
        view->setDataSource(source);
        view->setNeedsLayout();
        view->layoutIfNeeded();
        // Has to stop the test on failure, since the lines below index both buttons.
        ASSERT_EQ(view->buttons().size(), 2u);
        auto first = kq::as<VMAccountButton>(view->buttons()[0]);
        auto font = first->titleLabel()->font();
        const double height = std::ceil(font->_scaledValueForValue(24)) + std::ceil(font->_scaledValueForValue(11));
        // In the widened case the long title is the second one, so its button sets the width for
        // both: the title's natural width plus twice the 16-point inset. Two short titles leave
        // both at the minimum.
        const double wanted = c.widened ? kq::as<VMAccountButton>(view->buttons()[1])->titleLabel()->sizeThatFits({0, 0}).width + 32
                                        : VMAccountButton::kMinimumWidth;
        for (const auto& button : view->buttons()) {
            EXPECT_EQ(button->frame().size.width, wanted);
            EXPECT_EQ(button->frame().size.height, height);
            // The title stands inside the insets.
            auto title = kq::as<VMAccountButton>(button)->_titleRectForPicture();
            EXPECT_GE(title.minX(), 16);
            EXPECT_LE(title.maxX(), button->frame().size.width - 16);
        }
        EXPECT_GT(view->buttons()[1]->frame().minY(), view->buttons()[0]->frame().maxY()) << "stacked";
        EXPECT_EQ(view->buttons()[0]->frame().midX(), view->buttons()[1]->frame().midX()) << "centred";
    }
}

TEST_F(VMAccountsViewTest, TheScreenLoadsItsAccountsBeforeShowingAndOnEachChangeOfItsManager) {
    // The third argument tells whether the account is already set up: the first still needs it,
    // the second does not. This difference is what separates the two screens below.
    auto first = VMAccount::initWithUUID(KQUUID::UUID(), std::string("+16505550100"), false, "Line 1");
    auto second = VMAccount::initWithUUID(KQUUID::UUID(), std::string("+16505550101"), true, "Line 2");
    server->setAccounts({first, second});
    runUntilIdle();
    auto manager = VMVoicemailManager::init();
    auto screen = VMAccountsViewController::initWithManager(manager);
    auto setUp = VMAccountProvisioningViewController::initWithManager(manager);
    // The cast gives both list elements one type, which the braced list needs; the object behind
    // it is still the set-up screen, with its own choice of accounts.
    for (const auto& controller : {screen, std::static_pointer_cast<VMAccountsViewController>(setUp)}) {
        controller->loadViewIfNeeded();
        EXPECT_EQ(controller->accountsView(), controller->view());
        EXPECT_TRUE(controller->accounts().empty()) << "nothing before the first appearance";
        controller->viewWillAppear(false);
    }
    EXPECT_EQ(screen->accounts().size(), 2u);
    EXPECT_EQ(setUp->accounts(), (std::vector<VMAccountRef>{first})) << "only accounts still to set up";
    EXPECT_FALSE(screen->accountAtIndex(2));

    // Dropping the first account leaves one that is set up. The plain screen follows to that one
    // and the set-up screen becomes empty, without another viewWillAppear().
    server->setAccounts({second});
    runUntilIdle();
    EXPECT_EQ(screen->accounts(), (std::vector<VMAccountRef>{second})) << "reloaded on its manager's change";
    EXPECT_TRUE(setUp->accounts().empty());
    EXPECT_TRUE(log().contains("VMAccountsViewController is handling VMVoicemailManagerAccountsDidChangeNotification"));
}

// The inbox header asks for set-up while any account needs it, the tab's root
// screen only while every one does.
TEST_F(VMAccountsViewTest, SetUpIsRequiredByAnyOrByEveryAccountStillToSetUp) {
    using Scope = VMProvisioningScope;
    struct Case {
        const char* name;
        std::vector<std::pair<bool, bool>> accounts;  // handle, provisioned
        bool any, every;
    };
    // An account needs set-up when it has a handle and is not provisioned. One without a handle
    // does not count as needing it, so beside an account that does, "any" holds and "every" fails.
    // An empty list answers false for "every" too, although a plain all-of test over no elements
    // would be true.
    const Case cases[] = {
        {"no accounts", {}, false, false},
        {"the one account to set up", {{true, false}}, true, true},
        {"every account to set up", {{true, false}, {true, false}}, true, true},
        {"one of two to set up", {{true, false}, {true, true}}, true, false},
        {"the other without a handle", {{true, false}, {false, false}}, true, false},
        {"all set up", {{true, true}}, false, false},
        {"no handle at all", {{false, false}}, false, false},
    };
    auto manager = VMVoicemailManager::init();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<VMAccountRef> accounts;
        for (auto [handle, provisioned] : c.accounts)
            accounts.push_back(VMAccount::initWithUUID(
                KQUUID::UUID(), handle ? std::optional<std::string>("+16505550100") : std::nullopt, provisioned, "Line"));
        server->setAccounts(accounts);
        runUntilIdle();
        // The manager outlives the cases, so this confirms that it has taken over the new list
        // before the rule is asked; a leftover list would test the wrong case.
        ASSERT_EQ(manager->accounts().size(), accounts.size());
        EXPECT_EQ(VMAccountProvisioningViewController::isProvisioningRequired(manager, Scope::AnyAccount), c.any);
        EXPECT_EQ(VMAccountProvisioningViewController::isProvisioningRequired(manager, Scope::EveryAccount), c.every);
    }
    // Without a manager nothing is required, whichever scope is asked for.
    for (Scope scope : {Scope::AnyAccount, Scope::EveryAccount})
        EXPECT_FALSE(VMAccountProvisioningViewController::isProvisioningRequired(nullptr, scope));
}

}  // namespace
