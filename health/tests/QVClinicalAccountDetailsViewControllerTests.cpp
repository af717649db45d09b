// The account details page: its rows by what the account holds, and the
// removal with one or two questions, its progress panel and its outcome.

#include <gtest/gtest.h>

#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountDetailsViewController.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordSourceDataViewController.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXTextView.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;
using Page = QVClinicalAccountDetailsViewController;

// Starts from the stock "Clinic" account and changes only what the tests vary. The two fetch dates
// are assigned even when they are nullopt, which clears any date the stock account carries, while
// a missing owner name leaves the stock owner field as it is.
XJClinicalAccountRef accountWith(std::optional<std::string> ownerName, std::optional<KQDate> fetch, std::optional<KQDate> fullFetch) {
    auto fields = T::account("Clinic")->fields();
    if (ownerName) fields.owner = XJAccountOwner::ownerWithNameBirthDate(ownerName, nullptr);
    fields.lastFetchDate = fetch;
    fields.lastFullFetchDate = fullFetch;
    return XJClinicalAccount::accountWithFields(fields);
}

class QVClinicalAccountDetailsTest : public QVPageTest {
protected:
    // Puts the page on top of the fixture's navigation without animation and drains the queue, so
    // its rows can be read on return. With seeded false the store does not know the account the
    // page shows, and that is how the failure test makes the removal fail.
    std::shared_ptr<Page> open(const XJClinicalAccountRef& account, bool seeded = true) {
        if (seeded) T::seedAccount(account);
        auto page = Page::initWithProfileAccount(profile, account);
        navigation->pushViewControllerAnimated(page, false);
        runUntilIdle();
        return page;
    }
    std::shared_ptr<UXAlertController> sheet() { return std::dynamic_pointer_cast<UXAlertController>(window->rootViewController()->presentedViewController()); }
    // Taps the action of the sheet on screen; false when there is none with that title.
    bool tap(const std::string& title) {
        auto shown = sheet();
        if (!shown) shown = std::dynamic_pointer_cast<UXAlertController>(navigation->topViewController()->presentedViewController());
        const bool tapped = shown && shown->_tapActionTitled(title);
        runUntilIdle();
        return tapped;
    }
    // Null both when nothing is presented and when something other than an alert is, so a false
    // result proves only that no alert is up.
    std::shared_ptr<UXAlertController> presented(const std::shared_ptr<Page>& page) {
        return std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController());
    }
    // Selects the removal row, which is section 3, row 0 with or without an owner, and answers the
    // first question. An ASSERT that fails here returns from this helper only, and the calling
    // test goes on. What the page shows afterwards depends on the cloud sync status set before the
    // call: a second question or the progress panel.
    void startRemoval(const std::shared_ptr<Page>& page) {
        page->tableViewDidSelectRowAtIndexPath(*page->tableView(), {3, 0});
        runUntilIdle();
        ASSERT_TRUE(presented(page));
        ASSERT_TRUE(presented(page)->_tapActionTitled(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ACCOUNT_REMOVE_DELETE_DATA_ACTION_TITLE")));
        runUntilIdle();
    }
};

TEST_F(QVClinicalAccountDetailsTest, RowsFollowTheOwnerAndTheLastUpdateFallsBackToTheFullFetchThenADash) {
    // The two dates lie 100 million seconds apart, more than three years, so their formatted texts
    // differ and a wrong choice between them shows.
    const KQDate fetch = KQDate::dateWithTimeIntervalSince1970(1'700'000'000), full = KQDate::dateWithTimeIntervalSince1970(1'600'000'000);
    struct Case {
        std::optional<std::string> owner;
        std::optional<KQDate> fetch, full;
        // The row count of each section, in order. Without an owner, section 1 has one row fewer
        // and section 2 is empty but still there, so the removal row's section keeps index 3.
        std::vector<size_t> rows;
        std::optional<std::string> lastUpdate;
    };
    // With both dates the plain fetch date is taken, with only the full fetch date that one, and
    // with neither the dash. The expected texts come from the formatter itself, so the cases do
    // not depend on the locale.
    const Case cases[] = {
        {"Ana Ruiz", fetch, full, {1, 3, 1, 1}, KQLocalizedStringFromDate(fetch, KQDateFormatterStyle::Long, KQDateFormatterStyle::Short)},
        {std::nullopt, std::nullopt, full, {1, 2, 0, 1}, KQLocalizedStringFromDate(full, KQDateFormatterStyle::Long, KQDateFormatterStyle::Short)},
        {std::nullopt, std::nullopt, std::nullopt, {1, 2, 0, 1}, "\u2014"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner.value_or("no owner"));
        // All rounds use one store; without this the accounts of the earlier rounds would still be
        // in it.
        T::resetAccounts();
        auto page = open(accountWith(c.owner, c.fetch, c.full));
        std::vector<size_t> rows;
        for (const auto& section : page->sections()) rows.push_back(section.size());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(page->lastUpdate(), c.lastUpdate);
        if (c.owner) { EXPECT_EQ(page->tableView()->cellForRowAtIndexPath({1, 0})->detailTextLabel()->text(), "Ana Ruiz"); }
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
}

// A status that cannot be read counts as sync being on, so the second question comes up. Only a
// status read as off lets the first answer start the removal.
TEST_F(QVClinicalAccountDetailsTest, CloudSyncOnOrUnreadableAsksTwiceOffOnce) {
    struct Case {
        const char* name;
        std::optional<bool> sync;  // none: the status cannot be read
        bool secondQuestion;
    };
    for (const auto& c : {Case{"off", false, false}, Case{"on", true, true}, Case{"unreadable", std::nullopt, true}}) {
        SCOPED_TRACE(c.name);
        T::resetAccounts();
        // The answer is arranged before the page opens, so it is in place when the removal asks
        // for the status.
        if (c.sync) XJHealthStoreTesting::setCloudSyncStatus({*c.sync});
        else XJHealthStoreTesting::failNext(XJStoreCall::CloudSync, KQError::make("test", 1));
        auto page = open(accountWith(std::nullopt, std::nullopt, std::nullopt));
        startRemoval(page);
        auto second = presented(page);
        EXPECT_EQ(second != nullptr, c.secondQuestion);
        if (second) {
            EXPECT_EQ(second->message(), XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_DELETE_DATA_NIMBREL_ACTION_MESSAGE"));
            ASSERT_TRUE(second->_tapActionTitled(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_DELETE_DATA_LABEL")));
            runUntilIdle();
        }
        // The account is already gone from the store while the page still reports activity: the
        // panel stays for its second however quickly the store answers.
        EXPECT_TRUE(page->activityInProgress());
        EXPECT_TRUE(T::accounts().empty());
        advance(1.1);
        // The sync question's suspension and the panel's are both lifted.
        EXPECT_FALSE(UXApplication::sharedApplication()->isIgnoringInteractionEvents());
        // Leaves no alert or page over from this round, so the next one begins at the navigation's
        // root.
        page->dismissViewControllerAnimatedCompletion(false, nullptr);
        navigation->popToRootViewControllerAnimated(false);
        runUntilIdle();
    }
}

TEST_F(QVClinicalAccountDetailsTest, ASuccessfulRemovalReturnsToTheRecordsRootAfterASecondWithTouchesBack) {
    XJHealthStoreTesting::setCloudSyncStatus({false});
    // The records page lies under the account page on the same stack, and a removal returns to it.
    // In the modal test below there is no such page, and the modal is dismissed instead.
    auto root = QVMedicalRecordCategoryViewController::initWithProfile(profile);
    navigation->pushViewControllerAnimated(root, false);
    auto page = open(accountWith(std::nullopt, std::nullopt, std::nullopt));
    startRemoval(page);
    ASSERT_TRUE(page->hud());
    EXPECT_EQ(page->hud()->text(), XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ACCOUNT_REMOVE_DELETE_IN_PROGRESS"));
    EXPECT_TRUE(UXApplication::sharedApplication()->isIgnoringInteractionEvents());
    // The two steps stand on either side of the one second. At 0.5 the account page is still on
    // top; at 0.5 + 0.6 = 1.1 the panel is gone, touches work again and the records page is on
    // top.
    advance(0.5);
    EXPECT_EQ(navigation->topViewController(), page);
    advance(0.6);
    EXPECT_FALSE(page->hud());
    EXPECT_FALSE(UXApplication::sharedApplication()->isIgnoringInteractionEvents());
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(QVClinicalAccountDetailsTest, AFailedRemovalLogsAtFaultAndAlertsAfterASecondAndThePageStays) {
    XJHealthStoreTesting::setCloudSyncStatus({false});
    // Capturing starts before the page opens, so the fault line of the removal is among the lines
    // read at the end.
    KQLogCapture log;
    auto page = open(accountWith(std::nullopt, std::nullopt, std::nullopt), false);  // the store has no such account
    startRemoval(page);
    // The alert does not come up straight after the answer; it waits until the panel has had its
    // second.
    EXPECT_FALSE(presented(page));
    advance(1.1);
    EXPECT_FALSE(UXApplication::sharedApplication()->isIgnoringInteractionEvents());
    ASSERT_TRUE(presented(page));
    EXPECT_EQ(presented(page)->message(), XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ACCOUNT_REMOVE_DELETE_FAILED"));
    EXPECT_EQ(navigation->topViewController(), page);
    auto faults = log.linesAtLevel(KQLogLevel::Fault);
    ASSERT_FALSE(faults.empty());
    // rfind with start position 0 can match only at the very beginning, so this is a prefix check,
    // and the error text after the prefix is left open.
    EXPECT_EQ(faults.back().publicText.rfind("_deleteAccount delete error: ", 0), 0u) << faults.back().publicText;
}

TEST_F(QVClinicalAccountDetailsTest, RemovedFromAModalNavigationWithoutRecordsRootTheModalIsDismissed) {
    XJHealthStoreTesting::setCloudSyncStatus({false});
    auto account = accountWith(std::nullopt, std::nullopt, std::nullopt);
    T::seedAccount(account);
    // The page is the root of its own navigation, so there is nothing beneath it to pop to. open()
    // is not used here because it would push the page onto the fixture's navigation.
    auto page = Page::initWithProfileAccount(profile, account);
    auto modal = UXNavigationController::initWithRootViewController(page);
    navigation->topViewController()->presentViewControllerAnimatedCompletion(modal, false, nullptr);
    runUntilIdle();
    startRemoval(page);
    advance(1.1);
    runUntilIdle();
    EXPECT_FALSE(navigation->topViewController()->presentedViewController());
}

}  // namespace

namespace {

TEST_F(QVClinicalAccountDetailsTest, TheRawResourceRowOpensThePatientsSourceOnlyWhenTheProviderSentIt) {
    // The record and its raw source are joined by the record's UUID, so the string must be seeded
    // under the identifier of the very record the owner is given below.
    auto patient = XJUnknownRecord::make(T::recordFields(T::day(1980, 4, 2)), {});
    T::seedRawSourceString(patient->UUID(), R"({"resourceType": "Patient"})");
    for (bool sent : {true, false}) {
        SCOPED_TRACE(sent);
        auto fields = T::account("Clinic")->fields();
        // The owner is there in both rounds and only the patient record differs. Section 2
        // therefore has its row either way, and without a record it is the tap that must do
        // nothing.
        fields.owner = XJAccountOwner::ownerWithNameBirthDatePatientRecord("Ana Ruiz", nullptr, sent ? patient : nullptr);
        auto page = open(XJClinicalAccount::accountWithFields(fields));
        ASSERT_EQ(page->tableView()->cellForRowAtIndexPath({2, 0})->reuseIdentifier(), "RawResourceCell");
        page->tableViewDidSelectRowAtIndexPath(*page->tableView(), {2, 0});
        runUntilIdle();
        auto source = std::dynamic_pointer_cast<QVMedicalRecordSourceDataViewController>(navigation->topViewController());
        ASSERT_EQ(source != nullptr, sent);
        // Without a record nothing was pushed over the account page, so there is no source page to
        // check or pop.
        if (!sent) continue;
        EXPECT_EQ(source->medicalRecord(), patient);
        EXPECT_EQ(source->navigationItem()->title(), XJHealthInterfaceClinicalLocalizedString("ORIGINAL_PATIENT_RESOURCE_TITLE"));
        ASSERT_TRUE(source->sourceView()->attributedText());
        EXPECT_NE(source->sourceView()->attributedText()->string().find("Patient"), std::string::npos);
        navigation->popToRootViewControllerAnimated(false);
        runUntilIdle();
    }
}

TEST_F(QVClinicalAccountDetailsTest, TheSourceCellsFontsAndSpacingFollowTheTextSizeUpToItsCap) {
    struct Case {
        const char* category;
        const char* fontsAt;  // the size the fonts and spacing are taken at
    };
    // The second category is above the cap: its fonts and spacing must equal those of the smaller
    // accessibility size given beside it. The first is below the cap and stands for itself.
    for (const auto& c : {Case{UXContentSizeCategoryLarge, UXContentSizeCategoryLarge},
                          Case{UXContentSizeCategoryAccessibilityExtraExtraExtraLarge, UXContentSizeCategoryAccessibilityExtraLarge}}) {
        SCOPED_TRACE(c.category);
        // The category is set before the cell is made, and each round makes a new cell, so the
        // cell is built at this size.
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(c.category);
        auto cell = QVClinicalAccountSourceCell::initWithReuseIdentifier("SourceCell");
        const auto title = cell->titleLabel()->font()->fontDescriptor();
        EXPECT_EQ(title.textStyle, UXFontTextStyleTitle1);
        // Masking leaves the tight-leading bit alone, so other traits of the title font do not
        // matter.
        EXPECT_EQ(title.symbolicTraits & UXFontDescriptorTraitTightLeading, UXFontDescriptorTraitTightLeading);
        EXPECT_EQ(title.pointSize,
                  UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleTitle1, c.fontsAt)->pointSize());
        EXPECT_EQ(cell->subtitleLabel()->font()->fontDescriptor().textStyle, UXFontTextStyleBody);
        EXPECT_EQ(cell->webLinkButton()->titleLabel()->font()->fontDescriptor().textStyle, UXFontTextStyleBody);
        EXPECT_FALSE(cell->webLinkButton()->titleLabel()->adjustsFontForContentSizeCategory());
        // The gaps scale with the subheadline font, although the labels themselves use the title
        // and body styles. 34, 26 and 36 are the gaps before scaling.
        const auto scale = UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleSubheadline, c.fontsAt);
        auto stack = cell->stackView();
        EXPECT_DOUBLE_EQ(stack->customSpacingAfterView(cell->logoView()), scale->_scaledValueForValue(34));
        EXPECT_DOUBLE_EQ(stack->customSpacingAfterView(cell->titleLabel()), scale->_scaledValueForValue(26));
        EXPECT_DOUBLE_EQ(stack->customSpacingAfterView(cell->subtitleLabel()), scale->_scaledValueForValue(36));
    }
    // The category belongs to the shared application object and would carry over into later tests.
    // The loop has only EXPECT checks, so this line is reached after a failure too.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
}

}  // namespace
