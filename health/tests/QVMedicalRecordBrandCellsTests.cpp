// Brand rows and the account rows of the timeline: logo fetches that reuse
// cancels, labels filled only while empty, stacks by text size, the source
// row's error state, the reconnect row's targets and the floating header.

#include <gtest/gtest.h>

#include "health/Views/Clinical/QVMedicalRecordTimelineHeaderView.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJBrandImageManager.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutFitting.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;

// Gives each test a records store, a provider built over it and a seeded logo. Most tests build a
// cell by hand and drive it directly, without a table, so they call prepareForReuse and the layout
// methods themselves in the order a table would.
class QVMedicalRecordBrandCellsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
        records = XJHealthRecordsStore::initWithHealthStore(XJHealthStore::init());
        provider = QVClinicalSourcesDataProvider::initWithHealthRecordsStore(records);
        XJBrandImageManagerTesting::seedLogo("brand-kept", logo);
    }
    // Sets the application's text size first and then tells the cell, passing the previous size as
    // the old traits. The cell can thus compare old with new; passing the new size as the previous
    // one would look like no change.
    static void changeTextSize(QVMedicalRecordGroupableCell& cell, const char* category) {
        auto app = UXApplication::sharedApplication();
        std::string previous = app->preferredContentSizeCategory();
        app->_setPreferredContentSizeCategory(category);
        cell.traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = previous});
    }
    UXImageRef logo = UXImage::imageWithOperations({200, 100}, 2, false, {});
    std::shared_ptr<XJHealthRecordsStore> records;
    std::shared_ptr<QVClinicalSourcesDataProvider> provider;
};

TEST_F(QVMedicalRecordBrandCellsTest, AReusedRowCancelsItsLogoFetchSoNoLateLogoLands) {
    auto account = T::account("Kept Clinic", "Portal", {}, 1, T::gateway("kept"));
    auto cell = QVMedicalRecordBrandCell::init();
    cell->setBrandableDataProvider(account, provider);
    runUntilIdle();
    // Shows first that this account does get a logo. Without it, the empty image at the end could
    // just mean there was nothing to fetch.
    EXPECT_TRUE(cell->logoView()->image()) << "the fetch delivers";

    cell->setBrandableDataProvider(account, provider);
    // The token is taken while the second fetch is still pending and held by the test, so its
    // state can be read after the cell has been reset.
    auto token = cell->logoView()->cancellationToken();
    ASSERT_TRUE(token);
    cell->prepareForReuse();
    EXPECT_TRUE(token->isCancelled());
    // Runs the queue so that a fetch that had escaped the cancel would land now and fail the next
    // check.
    runUntilIdle();
    EXPECT_FALSE(cell->logoView()->image());
    EXPECT_FALSE(cell->brandable());
}

TEST_F(QVMedicalRecordBrandCellsTest, LabelsAreFilledOnlyWhileEmptyAndHiddenWhenEmpty) {
    auto cell = QVMedicalRecordBrandCell::init();
    // Text set before the brand arrives must survive: the account's name is written only into a
    // label that has none.
    cell->brandTitleLabel()->setText("Set by a subclass");
    cell->setBrandableDataProvider(T::account("Kept Clinic", "", {}, 1, T::gateway("kept")), provider);
    EXPECT_EQ(cell->brandTitleLabel()->text(), "Set by a subclass");
    EXPECT_FALSE(cell->brandSubtitleLabel()->text());
    EXPECT_FALSE(cell->brandTitleLabel()->isHidden());
    // A label left without text is hidden too.
    EXPECT_TRUE(cell->brandSubtitleLabel()->isHidden());
    EXPECT_TRUE(cell->brandDetailLabel()->isHidden());

    // Since labels are filled only while empty, reuse has to empty them. Otherwise the old title
    // would stay and "North Valley" would never be written.
    cell->prepareForReuse();
    cell->setBrandableDataProvider(T::account("North Valley", "Portal", {}, 1, T::gateway("bare")), provider);
    EXPECT_EQ(cell->brandTitleLabel()->text(), "North Valley") << "a reused row shows its new brand";
    EXPECT_EQ(cell->brandSubtitleLabel()->text(), "Portal");
    EXPECT_FALSE(cell->brandSubtitleLabel()->isHidden());
}

TEST_F(QVMedicalRecordBrandCellsTest, TheLogoStackFollowsTheTextSize) {
    auto cell = QVMedicalRecordConnectedBrandCell::init();
    // The row sets its own logo size; a bare logo view starts at 60.
    EXPECT_EQ(cell->logoSize(), 29);
    EXPECT_EQ(cell->pillBackgroundView()->directionalLayoutMargins(), (UXView::DirectionalEdgeInsets{16, 16, 16, 16}));
    EXPECT_EQ(cell->stackView()->axis(), UXLayoutConstraintAxis::Horizontal);
    EXPECT_EQ(cell->stackView()->alignment(), UXStackViewAlignment::Center);
    EXPECT_EQ(cell->stackView()->customSpacingAfterView(cell->logoView()), 16);
    EXPECT_EQ(cell->brandTitleLabel()->numberOfLines(), 2);
    // One change of text size has to switch several things together: the axis, the alignment, the
    // gap after the logo from 16 to 12 and the title's limit from 2 lines to 4.
    changeTextSize(*cell, UXContentSizeCategoryAccessibilityExtraExtraLarge);
    EXPECT_EQ(cell->stackView()->axis(), UXLayoutConstraintAxis::Vertical);
    EXPECT_EQ(cell->stackView()->alignment(), UXStackViewAlignment::Leading);
    EXPECT_EQ(cell->stackView()->customSpacingAfterView(cell->logoView()), 12);
    EXPECT_EQ(cell->brandTitleLabel()->numberOfLines(), 4);
    EXPECT_EQ(cell->brandSubtitleLabel()->numberOfLines(), 2);
    // Fonts stop growing at the accessibility extra-large size.
    EXPECT_EQ(cell->brandTitleLabel()->font()->pointSize(),
              UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleBody,
                                                                                 UXContentSizeCategoryAccessibilityExtraLarge)
                  ->pointSize());
}

TEST_F(QVMedicalRecordBrandCellsTest, TheLogoViewKeepsItsSizeAndRefusesNone) {
    auto view = QVBrandLogoView::initWithFrame({});
    EXPECT_EQ(view->size(), 60);
    // The proposed 5 by 5 is ignored; the view asks for its own size whatever it is offered.
    EXPECT_EQ(view->sizeThatFits({5, 5}), (GRSize{60, 60}));
    // Makes a failed assertion arrive as a KQException, so the test can catch it and read its
    // reason.
    setAssertionsThrow(true);
    // Zero is the edge of the rule size > 0, and -4 lies beyond it.
    for (double bad : {0.0, -4.0}) {
        try {
            view->setSize(bad);
            FAIL() << bad;
        } catch (const KQException& e) {
            EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: size > 0");
        }
    }
    // The check must come before the assignment: a refused value leaves the old size in place.
    EXPECT_EQ(view->size(), 60);
}

TEST_F(QVMedicalRecordBrandCellsTest, TheSourceRowShowsTheConnectionErrorAndRecoloursItOnceCleared) {
    auto cell = QVMedicalRecordTimelineSourceCell::init();
    EXPECT_FALSE(cell->hasConnectionError());
    EXPECT_TRUE(cell->showsDisclosureChevron());
    EXPECT_EQ(cell->logoSize(), 29);
    // The brand is set before the error, so the subtitle already has text that the error message
    // must replace.
    cell->setBrandableDataProvider(T::account("Kept Clinic", "Portal", {}, 1, T::gateway("kept")), provider);
    cell->setConnectionError(true);
    const auto& subtitle = cell->brandSubtitleLabel();
    EXPECT_EQ(subtitle->text(), XJHealthInterfaceClinicalLocalizedString("CLINICAL_ACCOUNTS_ACCOUNT_ERROR"));
    EXPECT_TRUE(UXColorEqual(subtitle->textColor(), xj_errorColor()));
    // Zero means no line limit, so a long error message can wrap. Clearing the error goes back to
    // a single line.
    EXPECT_EQ(subtitle->numberOfLines(), 0);
    EXPECT_TRUE(cell->allowsWrappingSubtitle());
    cell->setConnectionError(false);
    EXPECT_TRUE(UXColorEqual(subtitle->textColor(), UXColor::systemGrayColor()));
    EXPECT_EQ(subtitle->numberOfLines(), 1);
    // The error is raised again so that reuse starts from the error state. Reuse must drop the
    // flag and the message, because a subtitle that kept its text would not be filled with the
    // next account's.
    cell->setConnectionError(true);
    cell->prepareForReuse();
    EXPECT_FALSE(cell->hasConnectionError());
    // The reused row of an account without error shows that account's own subtitle, not the old error.
    auto other = T::account("New Clinic", "Other Portal", {}, 1, T::gateway("new"));
    cell->setBrandableDataProvider(other, provider);
    cell->setConnectionError(false);
    EXPECT_EQ(subtitle->text(), QVBrandableSubtitle(other));
    EXPECT_NE(subtitle->text(), XJHealthInterfaceClinicalLocalizedString("CLINICAL_ACCOUNTS_ACCOUNT_ERROR"));
}

TEST_F(QVMedicalRecordBrandCellsTest, TheReconnectRowDropsThePagesTargetsOnReuseAndWrapsOnlyAtAccessibilitySizes) {
    auto cell = QVMedicalRecordTimelineReconnectCell::init();
    EXPECT_FALSE(cell->troubleConnectingButton());
    std::vector<std::string> taps;
    cell->reconnectButton()->addActionForControlEvents([&](UXControl&) { taps.push_back("old row"); }, UXControlEvents::TouchUpInside);
    cell->prepareForReuse();
    // Both actions write to the same list, so an action that survived the reuse would show up as
    // an extra "old row" entry.
    cell->reconnectButton()->addActionForControlEvents([&](UXControl&) { taps.push_back("new row"); }, UXControlEvents::TouchUpInside);
    cell->reconnectButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(taps, (std::vector<std::string>{"new row"}));

    // The largest ordinary size and the smallest accessibility size stand next to each other, so
    // the pair pins the exact point where wrapping starts.
    changeTextSize(*cell, UXContentSizeCategoryExtraExtraExtraLarge);
    EXPECT_EQ(cell->reconnectButton()->titleLabel()->numberOfLines(), 1);
    changeTextSize(*cell, UXContentSizeCategoryAccessibilityMedium);
    EXPECT_EQ(cell->reconnectButton()->titleLabel()->numberOfLines(), 0);
    EXPECT_EQ(cell->pillBackgroundView()->directionalLayoutMargins().leading, XJCellXPadding);
}

TEST_F(QVMedicalRecordBrandCellsTest, TheHeaderShowsItsBackgroundOnlyWhileFloating) {
    auto header = QVMedicalRecordTimelineHeaderView::initWithReuseIdentifier(QVMedicalRecordTimelineHeaderView::defaultReuseIdentifier());
    auto blur = std::dynamic_pointer_cast<QVVisualEffectView>(header->backgroundView());
    ASSERT_TRUE(blur);
    EXPECT_TRUE(blur->isHidden());
    // Switched on and off again, so the test covers the way back as well as the first showing.
    header->setFloating(true);
    EXPECT_FALSE(blur->isHidden());
    header->setFloating(false);
    EXPECT_TRUE(blur->isHidden());
    header->setTitle("Lab results");
    header->setSubtitle("3 records");
    EXPECT_EQ(header->titleLabel()->text(), "Lab results");
    EXPECT_EQ(header->subtitleLabel()->numberOfLines(), 0);
    EXPECT_DOUBLE_EQ(QVMedicalRecordTimelineHeaderView::_titleLastBaselineToSubtitleFirstBaseline(), 20);
}

}  // namespace

TEST_F(QVMedicalRecordBrandCellsTest, ARowLaidOutAtItsFittingHeightShowsItsTitleAboveItsSubtitleBesideTheLogo) {
    auto cell = QVMedicalRecordBrandCell::init();
    cell->setBrandableDataProvider(T::account("Cedar Clinic", "Riverton", {}, 1, T::gateway("kept")), provider);
    // The width of 375 is what matters for the fitting height; the 44 is only a start and is
    // replaced by the measured height before the layout that is checked.
    cell->setFrame({0, 0, 375, 44});
    const auto height = UXCompressedFittingHeight(*cell->contentView());
    ASSERT_TRUE(height);
    cell->setFrame({0, 0, 375, *height});
    cell->layoutIfNeeded();
    // Brings each rectangle into the cell's coordinates, since frames of views with different
    // parents cannot be compared directly.
    auto in = [&](const std::shared_ptr<UXView>& view) { return view->convertRectToView(view->bounds(), cell.get()); };
    const GRRect logo = in(cell->logoView()), title = in(cell->brandTitleLabel()), subtitle = in(cell->brandSubtitleLabel());
    for (const auto& label : {cell->brandTitleLabel(), cell->brandSubtitleLabel()}) {
        const GRRect frame = in(label);
        // sizeThatFits gives the size the text wants. A label smaller than that in either
        // direction would cut its text.
        EXPECT_GE(frame.width(), label->sizeThatFits({0, 0}).width) << *label->text();
        EXPECT_GE(frame.height(), label->sizeThatFits({0, 0}).height) << *label->text();
        EXPECT_GE(frame.minX(), logo.maxX()) << *label->text() << ": beside the logo";
        EXPECT_LE(frame.maxY(), *height) << *label->text() << ": inside the row";
    }
    EXPECT_GE(subtitle.minY(), title.maxY()) << "the subtitle is below the title";
    // A logo collapsed to nothing would still pass the "beside the logo" check, so its height is
    // tested separately.
    EXPECT_GT(logo.height(), 0);
}

TEST_F(QVMedicalRecordBrandCellsTest, ARowWithItsChevronGivesItItsOwnSizeAfterTheTextsAndLevelWithThem) {
    auto cell = QVMedicalRecordTimelineSourceCell::init();
    cell->setBrandableDataProvider(T::account("Lakeside Hospital", "Riverton", {}, 1, T::gateway("kept")), provider);
    cell->setShowDisclosureChevron(true);
    cell->setFrame({0, 0, 375, 64});
    cell->layoutIfNeeded();
    // The chevron is found by elimination: the image view directly in the content view that is not
    // the logo.
    std::shared_ptr<UXImageView> chevron;
    for (const auto& view : cell->contentView()->subviews())
        if (auto image = std::dynamic_pointer_cast<UXImageView>(view); image && image != cell->logoView()) chevron = image;
    ASSERT_TRUE(chevron && chevron->image());
    auto in = [&](const std::shared_ptr<UXView>& view) { return view->convertRectToView(view->bounds(), cell.get()); };
    const GRRect mark = in(chevron), texts = in(cell->stackView());
    // The mark must keep its image's width, not be stretched over the space left in the row.
    EXPECT_DOUBLE_EQ(mark.width(), chevron->image()->size().width);
    EXPECT_GE(mark.minX(), texts.maxX()) << "the chevron stands after the texts";
    EXPECT_LE(mark.maxX(), 375) << "inside the row";
    EXPECT_NEAR(mark.midY(), texts.midY(), 1) << "level with the texts";
}

TEST_F(QVMedicalRecordBrandCellsTest, ASectionHeaderSetsItsImageAndTitleAcrossItsMiddle) {
    for (const bool withImage : {false, true}) {
        auto header = XJRoundedHeaderView::initWithGradientTextColor(XJGradient::defaultGradient(), UXColor::whiteColor());
        header->setText("Conditions");
        if (withImage) header->setImage(UXImage::imageWithOperations({20, 20}, 2, false, {}));
        header->setFrame({0, 0, 343, 44});
        header->layoutIfNeeded();
        const GRRect label = header->label()->frame();
        const GRSize text = header->label()->sizeThatFits({0, 0});
        EXPECT_GE(label.width(), text.width) << withImage;
        EXPECT_GE(label.height(), text.height) << withImage;
        // The header is 44 high, so its middle is at 22; half a point is allowed for rounding.
        EXPECT_NEAR(label.midY(), 22, 0.5) << withImage;
        EXPECT_LE(label.maxX(), 343) << withImage;
        // With the image the label starts at 16 + 20 + 8 = 44: the inset, the image's width and
        // the gap. Without it the label starts at the inset, 16, with no gap kept for a missing
        // image.
        EXPECT_EQ(label.minX(), withImage ? 16 + 20 + 8 : 16) << "after the image";
    }
}
