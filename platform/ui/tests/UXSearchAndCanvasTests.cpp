// Buttons, search bars, table cell parts, tall-script outsets, text canvases
// and the bitmap store they are kept in; links of text views.

#include <gtest/gtest.h>

#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQRoot.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXFontOutsets.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXSearchBar.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXTextCanvas.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXTextView.h"

namespace {

class UXSearchAndCanvasTest : public KQTestEnvironment {
protected:
    // Names are logged in delivery order and with no sender given, so comparing posted_ with an
    // exact list catches a missing, an extra and a misplaced post alike.
    void observe(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            tokens_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
                name, nullptr, nullptr, [this](const KQNotification& n) { posted_.push_back(n.name); }));
    }
    std::vector<KQObserverToken> tokens_;
    std::vector<std::string> posted_;
};

// Refuses editing until a test sets allow, so one object serves both the refused and the granted
// attempt.
class Refusing : public UXSearchBarDelegate {
public:
    bool allow = false;
    int searches = 0;
    bool textFieldShouldBeginEditing(UXSearchBar&) override { return allow; }
    void searchBarSearchButtonClicked(UXSearchBar&) override { ++searches; }
};

// Counts pixels with a nonzero byte among their four, whatever the channel order. The bound i + 3
// < size leaves out an incomplete last pixel and gives 0 for an empty bitmap: with 8 bytes i takes
// 0 and 4, with 6 bytes only 0.
size_t inkedPixels(const KQBitmap& bitmap)
{
    size_t count = 0;
    for (size_t i = 0; i + 3 < bitmap.pixels.size(); i += 4)
        count += (bitmap.pixels[i] | bitmap.pixels[i + 1] | bitmap.pixels[i + 2] | bitmap.pixels[i + 3]) != 0;
    return count;
}

}  // namespace

TEST_F(UXSearchAndCanvasTest, AButtonSendsTouchUpInsideOnlyForATouchThatEndsOnIt)
{
    auto window = UXWindow::init();
    window->makeKeyAndVisible();
    auto button = UXButton::initWithFrame({100, 100, 40, 40});
    window->addSubview(button);
    int taps = 0;
    button->addActionForControlEvents([&](UXControl&) { ++taps; }, UXControlEvents::TouchUpInside);
    UXTestDriver::tap({120, 120});
    // The frame covers 100 to 140 both ways. This second touch starts inside at 110 but is lifted
    // at 300, outside, so only the tap before it counts.
    UXTestDriver::touchDown({110, 110});
    UXTestDriver::touchUp({300, 300});
    EXPECT_EQ(taps, 1);

    auto image = UXImage::imageWithOperations({10, 10}, 2, false, {});
    // Only the Normal image is set; Highlighted has to fall back to that same object.
    button->setImageForState(image, UXControlState::Normal);
    EXPECT_EQ(button->imageForState(UXControlState::Highlighted), image);
}

// Rows lay a button out at the size it fits: two titled buttons side by side must not share their titles' room.
TEST_F(UXSearchAndCanvasTest, AButtonFitsItsTitleAndImageInsideItsTitleInsets)
{
    auto button = UXButton::initWithFrame({0, 0, 5, 3});
    EXPECT_EQ(button->sizeThatFits({100, 100}), (GRSize{5, 3})) << "nothing to show keeps the button's size";

    button->setTitleForState("Accept", UXControlState::Normal);
    button->titleLabel()->setFont(UXFont::systemFontOfSize(17));
    // The label's own unlimited size is the expected value, so no font metrics are written into
    // the test. A zero width would make the comparisons below prove nothing, hence the ASSERT.
    const GRSize title = button->titleLabel()->sizeThatFits({0, 0});
    ASSERT_GT(title.width, 0);
    EXPECT_EQ(button->sizeThatFits({1000, 1000}), title);
    button->sizeToFit();
    EXPECT_EQ(button->frame().size, title);

    // The insets add 2 + 4 = 6 to the width and 1 + 3 = 4 to the height. Image and title stand
    // side by side, so their widths add up, while the height is the larger of the image's 30 and
    // the title's height plus 4.
    button->setTitleEdgeInsets({1, 2, 3, 4});
    auto image = UXImage::imageWithOperations({10, 30}, 2, false, {});
    button->setImageForState(image, UXControlState::Normal);
    const GRSize both = button->sizeThatFits({1000, 1000});
    EXPECT_DOUBLE_EQ(both.width, 10 + title.width + 6);
    EXPECT_DOUBLE_EQ(both.height, std::max(30.0, title.height + 4));

    auto add = UXButton::initWithFrame({0, 0, 50, 50});
    add->_setButtonType(UXButtonType::ContactAdd);
    add->setTitleForState("Add", UXControlState::Normal);
    // This type has a fixed size: neither the title nor the 50 by 50 frame changes it.
    EXPECT_EQ(add->sizeThatFits({100, 100}), (GRSize{22, 22}));
}

TEST_F(UXSearchAndCanvasTest, ASearchBarPostsTypingAndItsKeyboardAndAsksBeforeEditing)
{
    auto window = UXWindow::init();
    window->makeKeyAndVisible();
    auto bar = UXSearchBar::initWithFrame({0, 0, 320, 44});
    window->addSubview(bar);
    auto delegate = std::make_shared<Refusing>();
    bar->setDelegate(delegate);
    // Observing starts before the refused attempt, so a keyboard shown in spite of the refusal
    // would turn up in posted_.
    observe({UXTextFieldTextDidChangeNotification, UXKeyboardWillShowNotification, UXKeyboardDidHideNotification});

    EXPECT_FALSE(bar->becomeFirstResponder());
    delegate->allow = true;
    ASSERT_TRUE(bar->becomeFirstResponder());
    // Two characters make two change posts, though the second takes two bytes in UTF-8; the
    // deletion makes the third.
    UXTestDriver::typeText("Zü");
    UXTestDriver::deleteBackward();
    bar->setText("from code");  // posts nothing
    bar->_clickSearchButton();
    bar->resignFirstResponder();

    EXPECT_EQ(posted_, (std::vector<std::string>{UXKeyboardWillShowNotification, UXTextFieldTextDidChangeNotification,
                                                 UXTextFieldTextDidChangeNotification,
                                                 UXTextFieldTextDidChangeNotification, UXKeyboardDidHideNotification}));
    EXPECT_EQ(delegate->searches, 1);
    // Text starts 28 points into the field, which sits 8 in from the bar.
    EXPECT_EQ(bar->searchField()->frame(), GRRect(8, 0, 304, 44));
    // The text area leaves 28 points free on the left and 8 on the right: 304 - 28 - 8 = 268.
    EXPECT_EQ(bar->editingRectForBounds(bar->searchField()->bounds()), GRRect(28, 0, 268, 44));
}

TEST_F(UXSearchAndCanvasTest, RegisteredCellsAreMadeByTheirFactoryAndShownCellsAreAnnounced)
{
    // One object plays both roles. It makes no cell itself but hands back what the table dequeues,
    // so the rows depend on the registered factory.
    struct Source : UXTableViewDataSource, UXTableViewDelegate {
        int shown = 0, drags = 0;
        int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 2; }
        std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath) override
        {
            return table.dequeueReusableCellWithIdentifier("cell");
        }
        void tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell&, UXIndexPath) override { ++shown; }
        void scrollViewWillBeginDragging(UXTableView&) override { ++drags; }
    };
    auto source = std::make_shared<Source>();
    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 400}, UXTableViewStyle::Plain);
    table->setDataSource(source);
    table->setDelegate(source);
    // Has to run before the registration below: without a factory and with no cell made yet,
    // dequeuing gives null.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("cell"), nullptr);
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        "cell");
    auto first = table->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->reuseIdentifier(), "cell");
    // Asking again returns the cell already made for that row, and the delegate is told of it
    // once, not per request.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), first);
    EXPECT_EQ(source->shown, 1);
    EXPECT_TRUE(first->textLabel()->isDescendantOfView(*first->contentView()));

    table->_setDragging(true);
    // The repeated call changes nothing, so the delegate hears of one drag, at the step from not
    // dragging to dragging.
    table->_setDragging(true);
    EXPECT_TRUE(table->isTracking());
    EXPECT_EQ(source->drags, 1);
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 2u);
}

TEST_F(UXSearchAndCanvasTest, TallScriptsHaveOutsetsAndTheirCharactersAreInTheSet)
{
    auto font = UXFont::systemFontOfSize(32);
    EXPECT_EQ(UXFontLanguageAwareOutsets(*font), (UXEdgeInsets{10, 2, 6, 2}));
    const auto& set = UXExcessiveLineHeightCharacterSet::shared();
    EXPECT_TRUE(set.intersectsString("\xE0\xB8\x81"));         // Thai ko kai
    // One character of a tall script is enough, even after plain Latin letters.
    EXPECT_TRUE(set.intersectsString("Mon \xE0\xA4\x95"));      // Devanagari ka
    // Accented Latin letters are outside the set. The escape before the t ends there because t is
    // no hex digit.
    EXPECT_FALSE(set.intersectsString("Montag, \xC3\xA9t\xC3\xA9"));
    EXPECT_FALSE(set.intersectsString(""));
}

TEST_F(UXSearchAndCanvasTest, ACanvasPaintsTextAndReportsItsBaselineFromTheBottom)
{
    auto font = UXFont::systemFontOfSize(16);
    auto text = UXAttributedString::initWithString("Wednesday", UXTextAttributes::withFont(font));
    UXTextCanvas canvas({40, 20}, false, 2);
    double offset = canvas.drawTextInRect(text, {0, 0, 40, 20});
    // The line is laid from the top of the rect, so its baseline lies one ascender down; the
    // returned offset is the rest of the 20 points below it.
    EXPECT_DOUBLE_EQ(offset, 20 - font->ascender());
    auto image = canvas.image();
    ASSERT_NE(image->bitmap(), nullptr);
    EXPECT_EQ(image->size(), (GRSize{40, 20}));
    // 40 points at scale 2 make 80 pixels, while the image's size stays in points.
    EXPECT_EQ(image->bitmap()->width, 80u);
    EXPECT_GT(inkedPixels(*image->bitmap()), 0u);
    // The line was cut to the width, with an ellipsis.
    ASSERT_EQ(image->operations().size(), 1u);
    const auto& drawn = image->operations()[0].text;
    EXPECT_LE(drawn->size().width, 40);
    // The ellipsis takes three bytes in UTF-8, so the last three bytes are exactly that one
    // character.
    EXPECT_EQ(drawn->string().substr(drawn->string().size() - 3), "\u2026");
}

TEST_F(UXSearchAndCanvasTest, TheBitmapStoreKeepsImagesAndItsVersionAcrossOpenings)
{
    KQBitmap bitmap{2, 1, 2, false, {1, 2, 3, 4, 5, 6, 7, 8}};
    {
        // The inner scope lets go of this store before the same path is opened again, so what is
        // read below comes from a new opening.
        auto store = KQBitmapStore::openAtPath("/var/owner/Library/Caches/Test/Labels", 7);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->version(), 7u);
        // Quotes, dots and slashes in a key are plain data: the image comes back under exactly
        // this key, and the part "weekday_Mon" alone finds nothing.
        EXPECT_TRUE(store->storeImageForKey(bitmap, "../weekday_Mon'; DROP TABLE images; --"));
        // 2 by 2 pixels need 16 bytes; with only one the bitmap is refused.
        EXPECT_FALSE(store->storeImageForKey(KQBitmap{2, 2, 1, false, {1}}, "short"));
    }
    auto again = KQBitmapStore::openAtPath("/var/owner/Library/Caches/Test/Labels", 9);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->version(), 7u);  // an existing store reports its own
    EXPECT_EQ(again->copyImageForKey("../weekday_Mon'; DROP TABLE images; --"), bitmap);
    EXPECT_EQ(again->copyImageForKey("weekday_Mon"), std::nullopt);
    // Version and options are set before the purge to show that it drops the images but keeps
    // these two values.
    again->setVersion(9, 0x10000000);
    again->purge();
    EXPECT_EQ(again->count(), 0u);
    EXPECT_EQ(again->version(), 9u);
    EXPECT_EQ(again->options(), 0x10000000u);
    // Only the store's own folder holds its file.
    EXPECT_EQ(again->filePath(), KQRoot::resolve("/var/owner/Library/Caches/Test/Labels/images.sqlite"));
}

namespace {

struct LinkVeto : UXTextViewDelegate {
    bool allow = true;
    std::vector<int64_t> asked;  // interaction kinds
    bool textViewShouldInteractWithURLInRangeInteraction(UXTextView&, const KQURL&, UXRange,
                                                         UXTextItemInteraction interaction) override
    {
        // Logged before answering, so refused requests count too. As numbers, InvokeDefaultAction
        // is 0 and PresentActions is 1.
        asked.push_back(static_cast<int64_t>(interaction));
        return allow;
    }
};

}  // namespace

TEST_F(UXSearchAndCanvasTest, ATextViewHandlesALinkItselfOnlyWhenTheDelegateAgreesAndOnlyATapOpensIt)
{
    auto text = UXMutableAttributedString::initWithString("see docs", UXTextAttributes::withFont(UXFont::systemFontOfSize(12)));
    UXTextAttributes link;
    link.link = "https://example.org/docs";
    // Start 4, length 4: the link covers "docs", indices 4 to 7, so index 1 below has none and
    // index 7 is its last character.
    text->addAttributesRange(link, {4, 4});
    auto view = UXTextView::initWithFrame({});
    view->setAttributedText(text->immutableCopy());
    auto veto = std::make_shared<LinkVeto>();
    view->setDelegate(veto);

    EXPECT_FALSE(view->_interactWithLinkAtIndex(1, UXTextItemInteraction::InvokeDefaultAction)) << "no link there";
    EXPECT_TRUE(veto->asked.empty());
    EXPECT_TRUE(view->_interactWithLinkAtIndex(5, UXTextItemInteraction::PresentActions));
    EXPECT_TRUE(UXApplicationTesting::openedURLs().empty()) << "a menu opens nothing";
    veto->allow = false;
    EXPECT_FALSE(view->_interactWithLinkAtIndex(5, UXTextItemInteraction::InvokeDefaultAction));
    EXPECT_TRUE(UXApplicationTesting::openedURLs().empty()) << "vetoed";
    veto->allow = true;
    EXPECT_TRUE(view->_interactWithLinkAtIndex(7, UXTextItemInteraction::InvokeDefaultAction));
    // The list is compared whole, so it also proves that none of the earlier calls opened
    // anything.
    EXPECT_EQ(UXApplicationTesting::openedURLs(), (std::vector<std::string>{"https://example.org/docs"}));
    EXPECT_EQ(veto->asked, (std::vector<int64_t>{1, 0, 0}));
    view->setUserInteractionEnabled(false);
    EXPECT_FALSE(view->_interactWithLinkAtIndex(5, UXTextItemInteraction::InvokeDefaultAction));
    EXPECT_EQ(veto->asked.size(), 3u) << "a view that takes no touches asks nobody";
}

TEST_F(UXSearchAndCanvasTest, ATextViewWithinAWidthIsAsTallAsItsWrappedLines)
{
    const auto font = UXFont::systemFontOfSize(12);
    auto view = UXTextView::initWithFrame({});
    view->setAttributedText(UXMutableAttributedString::initWithString("one two three", UXTextAttributes::withFont(font))->immutableCopy());
    const GRSize free = view->sizeThatFits({0, 0});
    // Room for "one two", one point to spare, and what the view adds around its text, which is the
    // free width less the text's own. If the full text measured 70 in a view 80 wide and "one two"
    // 40, this would be 40 + 1 + 10 = 51, too narrow for "three".
    const double width = font->widthOfText("one two") + 1 + free.width - font->widthOfText("one two three");
    const GRSize wrapped = view->sizeThatFits({width, 0});
    EXPECT_LE(wrapped.width, width);
    // The growth must equal one line's height, which is the one-line view's height without its top
    // and bottom insets.
    EXPECT_NEAR(wrapped.height - free.height, free.height - view->textContainerInset().top - view->textContainerInset().bottom, 0.01)
        << "one line more where the width breaks it";
    EXPECT_EQ(view->sizeThatFits({1000, 0}).height, free.height) << "a text that fits stays one line";
}
