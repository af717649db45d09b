// A text-size change on a live screen reaches the views that set their own fonts: the Today tab's
// weekday strip, the records page's introduction card (a row on screen) and its download bar.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "health/ViewControllers/Calendar/QVTodayPaletteView.h"
#include "health/ViewControllers/Calendar/QVWeekdayHeaderPaletteView.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"
#include "health/ViewControllers/Today/QVTodayViewController.h"
#include "health/Views/Clinical/QVMedicalRecordPathmateCell.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/_XJLatestSummariesQuery.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXTableView.h"

namespace {

class QVTextSizeChangeTest : public QVPageTest {
protected:
    // Puts the records page on top of the fixture's navigation stack, without animation, and runs
    // until idle so that its rows are on screen. What the page shows depends on the accounts
    // seeded before this call.
    std::shared_ptr<QVMedicalRecordCategoryViewController> showRecords() {
        auto page = QVMedicalRecordCategoryViewController::initWithProfile(profile);
        window->setRootViewController(navigation);
        navigation->pushViewControllerAnimated(page, false);
        runUntilIdle();
        return page;
    }
};

// What a case reads off its screen: the fonts of the views under test, and the point size each
// should have at the text size now.
struct Probe {
    // A function and not a stored list, because a view takes a new font when the text size
    // changes. A list read earlier would go on showing the old one.
    std::function<std::vector<UXFontRef>()> fonts;
    // Also worked out at each call, from the text size set at that moment.
    std::function<double()> expected;
};

TEST_F(QVTextSizeChangeTest, ViewsOnAShownScreenTakeTheNewTextSize) {
    struct Case {
        const char* name;
        // Runs only when the case's turn comes. The order matters: the introduction card needs a
        // store without accounts, and the download bar's case after it seeds one.
        std::function<Probe()> show;
    };
    const Case cases[] = {
        {"the Today tab's weekday strip",
         [this] {
             KQIntlTesting::setCurrentLocaleIdentifier("en_US");
             _XJLatestSummariesQueryTesting::setScriptedOnly(true);
             auto tab = QVTodayViewController::initWithProfile(profile);
             window->setRootViewController(tab);
             runUntilIdle();
             return Probe{[tab] {
                              std::vector<UXFontRef> out;
                              // Every label is collected, so a single weekday left at the old size
                              // fails the case.
                              for (const auto& label : tab->paletteView()->weekdayHeaderPaletteView()->weekdayLabels())
                                  out.push_back(label->font());
                              return out;
                          },
                          [] { return QVWeekdayHeaderPaletteView::weekdayFont()->pointSize(); }};
         }},
        {"the records page's introduction card, a row on screen",
         [this] {
             auto page = showRecords();
             auto card = kq::as<QVMedicalRecordPathmateCell>(page->tableView()->cellForRowAtIndexPath({0, 0}));
             // An ASSERT cannot stand here: it returns without a value, and this lambda has to
             // return a Probe.
             EXPECT_TRUE(card) << "without accounts the card is the first row";
             // The cell itself is captured, so the card already on screen has to change. A fresh
             // cell made by the table would not satisfy the check.
             return Probe{[card] { return std::vector<UXFontRef>{card->titleLabel()->font()}; },
                          [] {
                              return xj_preferredFontForTextStyleSymbolicTraits(
                                         UXFontTextStyleTitle2, UXFontDescriptorTraitBold | UXFontDescriptorTraitTightLeading)
                                  ->pointSize();
                          }};
         }},
        {"the records page's download bar, at most the largest size before the accessibility ones",
         [this] {
             // Seeded before the page is made, so the page finds the account when it loads.
             XJHealthRecordsStoreTesting::seedAccount(XJHealthRecordsStoreTesting::account("Clinic"));
             auto page = showRecords();
             // Reports the downloading state straight to the page, which brings up the bar without
             // a real download.
             page->healthRecordsIngestionStateDidChange(QVHealthRecordsIngestionStateDownloading);
             runUntilIdle();
             EXPECT_EQ(page->downloadIndicatorView()->superview(), page->view());
             return Probe{[page] { return std::vector<UXFontRef>{page->downloadIndicatorView()->downloadIndicatorLabel()->font()}; },
                          [] {
                              // The smaller of the current size and the cap. ExtraLarge is below
                              // the cap and stays as it is; the largest accessibility size is
                              // above it and counts as ExtraExtraExtraLarge.
                              const auto category = XJUIContentSizeCategoryMin(
                                  UXApplication::sharedApplication()->preferredContentSizeCategory(), UXContentSizeCategoryExtraExtraExtraLarge);
                              return UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleFootnote, category)
                                  ->pointSize();
                          }};
         }},
    };
    auto app = UXApplication::sharedApplication();
    // The application object is shared, so the size found at the start is kept and put back after
    // each case.
    const std::string regular = app->preferredContentSizeCategory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Probe probe = c.show();
        // The next line reads the first font, which an empty list does not have.
        ASSERT_FALSE(probe.fonts().empty());
        double last = probe.fonts().front()->pointSize();
        for (const char* size : {UXContentSizeCategoryExtraLarge, UXContentSizeCategoryAccessibilityExtraExtraExtraLarge}) {
            SCOPED_TRACE(size);
            // Nothing runs between this change and the reading of the fonts, so the views must
            // have taken the new size by the time the call returns.
            app->_setPreferredContentSizeCategory(size);
            const double expected = probe.expected();
            // Guards against an empty success: if the expected size did not move, a view that
            // ignores the change would pass too. Each step is compared with the one before it.
            EXPECT_NE(expected, last) << "the case should show a change";
            for (const auto& font : probe.fonts()) EXPECT_DOUBLE_EQ(font->pointSize(), expected);
            last = expected;
        }
        // Without this the next screen would be built at the accessibility size and begin from the
        // wrong font.
        app->_setPreferredContentSizeCategory(regular);
        runUntilIdle();
    }
}

}  // namespace
