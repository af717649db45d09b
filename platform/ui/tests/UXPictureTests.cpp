// Pictures of windows: each view kind draws its look from its frame, texts,
// colours and states, read back pixel by pixel.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/KQBitmapStore.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXViewTree.h"
#include "platform/ui/UXPickerView.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXSegmentedControl.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTableViewRowAction.h"
#include "platform/ui/UXTableViewScrolling.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXVisualEffectView.h"
#include "platform/ui/UXWebView.h"

namespace {

using RGB = std::array<int, 3>;

// Tests build a tree under the window, call paint() and then read the result with pixel() or
// ink(). Both readers use the last picture painted, so neither may be called before the first
// paint(), and a change to the tree stays unseen until the next one.
class UXPictureTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        // Controllers' views start at the screen's size.
        UXScreenTesting::configureMainScreen({320, 480}, 1);
        window_ = UXWindow::initWithFrame({0, 0, 320, 480});
        window_->setBackgroundColor(UXColor::whiteColor());
    }
    void TearDown() override
    {
        // The picture caches are released while the environment they were filled in still stands;
        // the base fixture goes last.
        UXReleasePictureCaches();
        KQTestEnvironment::TearDown();
    }
    // The bitmap belongs to the stored picture, so the returned reference holds only until the
    // next paint() replaces that picture.
    const KQBitmap& paint()
    {
        picture_ = UXViewPictureImage(*window_);
        return *picture_->bitmap();
    }
    // Rows follow each other without padding at four bytes a pixel, stored blue, green, red and a
    // fourth byte that is ignored. The point (20, 25) in a picture 320 wide starts at byte (25 *
    // 320 + 20) * 4 = 32080. Coordinates are not checked, so they must lie inside the picture.
    RGB pixel(int x, int y)
    {
        const auto& bitmap = *picture_->bitmap();
        const uint8_t* p = bitmap.pixels.data() + (size_t(y) * bitmap.width + size_t(x)) * 4;
        return {p[2], p[1], p[0]};
    }
    // Most tests compare this with a low threshold to show that something was drawn, or with zero
    // to show that nothing was. Exact counts would depend on how glyphs are rasterised.
    int ink(GRRect region) { return KQInkPixels(*picture_->bitmap(), region); }
    // Compares channel by channel with the limit included: with the default 24, {231, 24, 0} still
    // matches pure red and {230, 24, 0} does not. Callers widen the limit where glyph edges blend
    // with their background.
    static bool near(RGB a, RGB b, int by = 24)
    {
        return std::abs(a[0] - b[0]) <= by && std::abs(a[1] - b[1]) <= by && std::abs(a[2] - b[2]) <= by;
    }
    // Adding 0.5 before the cut to int rounds to the nearest value: a channel of 0.584 is 148.92
    // and becomes 149, where a plain cut would give 148.
    static RGB rgb(const UXColorRef& c) { return {int(c->red() * 255 + 0.5), int(c->green() * 255 + 0.5), int(c->blue() * 255 + 0.5)}; }

    std::shared_ptr<UXWindow> window_;
    UXImageRef picture_;
};

const RGB kWhite{255, 255, 255};

}  // namespace

TEST_F(UXPictureTests, EachControlDrawsItsStateInItsOwnFrame)
{
    auto on = UXSwitch::init(), off = UXSwitch::init();
    // Values are set without animation, so that the picture shows the final state and not a step
    // on the way to it.
    on->setOnAnimated(true, false);
    on->setFrame({10, 10, 51, 31});
    off->setFrame({80, 10, 51, 31});
    auto slider = UXSlider::init();
    slider->setFrame({10, 60, 200, 31});
    slider->setValueAnimated(0.75, false);
    auto progress = UXProgressView::initWithFrame({10, 100, 200, 4});
    progress->setProgress(0.5);
    auto segments = UXSegmentedControl::initWithItems({"Day", "Week"});
    segments->setFrame({10, 120, 200, 28});
    segments->setSelectedSegmentIndex(1);
    auto pages = UXPageControl::initWithFrame({10, 160, 100, 37});
    pages->setNumberOfPages(3);
    pages->setCurrentPageIndicatorTintColor(UXColor::redColor());
    auto spinner = UXActivityIndicatorView::initWithFrame({220, 10, 40, 40});
    spinner->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::Gray);
    auto field = UXTextField::init();
    field->setFrame({10, 210, 200, 30});
    field->setSecureTextEntry(true);
    field->setText("secret");
    auto empty = UXTextField::init();
    empty->setFrame({10, 250, 200, 30});
    empty->setPlaceholder("Name");
    // No two of these frames overlap, so a pixel read inside one of them comes from that control
    // or from the white window behind it.
    for (const auto& view : std::vector<std::shared_ptr<UXView>>{on, off, slider, progress, segments, pages, spinner, field, empty})
        window_->addSubview(view);
    paint();

    const RGB blue = rgb(UXColor::systemBlueColor()), green = rgb(UXColor::systemGreenColor());
    // Points are picked to fall clearly on one side of each control's state. The slider's value
    // ends near x = 10 + 0.75 * 200 = 160, between 40 and 205. The progress ends at 10 + 0.5 * 200
    // = 110, between 50 and 180. The two segments meet at x 110, and y 122 lies above their
    // titles.
    const struct {
        const char* what;
        int x, y;
        std::function<bool(RGB)> holds;
    } cases[] = {
        {"an on switch's track is green", 20, 25, [&](RGB c) { return near(c, green); }},
        {"an off switch's track is white inside its outline", 110, 25, [&](RGB c) { return near(c, kWhite); }},
        {"the slider is tinted up to its value", 40, 75, [&](RGB c) { return near(c, blue, 40); }},
        {"and grey beyond the thumb", 205, 75, [&](RGB c) { return !near(c, blue, 60) && !near(c, kWhite, 20); }},
        {"the progress fills half of its track in the tint", 50, 102, [&](RGB c) { return near(c, blue, 40); }},
        {"and leaves the other half grey", 180, 102, [&](RGB c) { return !near(c, blue, 60) && !near(c, kWhite, 20); }},
        {"the selected segment is filled with the tint", 160, 122, [&](RGB c) { return near(c, blue, 40); }},
        {"the other segment is not", 60, 122, [&](RGB c) { return near(c, kWhite); }},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.holds(pixel(c.x, c.y))) << c.what;
    // Pages: three dots, the current one in its tint.
    int red = 0;
    // Row 178 runs through the middle of the control, 160 + 37 / 2. The whole row is searched, so
    // the test does not depend on where exactly the current dot stands.
    for (int x = 10; x < 110; ++x)
        if (near(pixel(x, 178), {255, 0, 0}, 40)) ++red;
    EXPECT_GT(red, 2) << "the current page's dot";
    EXPECT_GT(ink({10, 160, 100, 37}), 40) << "the other dots";
    EXPECT_GT(ink({220, 10, 40, 40}), 30) << "the spinner's spokes";
    EXPECT_GT(ink({10, 210, 200, 30}), 30) << "the secure entry's dots";
    // A placeholder is grey, never black.
    int dark = 0, grey = 0;
    for (int y = 250; y < 280; ++y)
        for (int x = 10; x < 210; ++x) {
            // The red channel alone sorts the pixels: below 80 is dark, 80 to 229 is grey, and 230
            // or more is taken as background.
            const RGB c = pixel(x, y);
            if (c[0] < 80) ++dark;
            else if (c[0] < 230) ++grey;
        }
    EXPECT_EQ(dark, 0);
    EXPECT_GT(grey, 10);
}

TEST_F(UXPictureTests, AButtonShowsItsTitleInItsStateAndItsTintAndTheLabelIsNotDrawnTwice)
{
    // The three buttons differ only in their frame and in what is changed after they are made, so
    // a difference in colour comes from the enabled state or the title colour alone.
    auto make = [&](GRRect frame) {
        auto button = UXButton::initWithFrame(frame);
        button->_setButtonType(UXButtonType::System);
        button->setTitleForState("Continue", UXControlState::Normal);
        window_->addSubview(button);
        return button;
    };
    auto normal = make({10, 10, 200, 44});
    auto disabled = make({10, 60, 200, 44});
    disabled->setEnabled(false);
    auto coloured = make({10, 110, 200, 44});
    coloured->setTitleColorForState(UXColor::redColor(), UXControlState::Normal);
    paint();
    // Counts the pixels near a colour inside a frame, with the right and bottom edges left out so
    // that neighbouring frames share no pixel. The limit of 50 lets in glyph edges that are partly
    // blended with the background.
    auto count = [&](GRRect r, RGB colour) {
        int n = 0;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x)
                if (near(pixel(x, y), colour, 50)) ++n;
        return n;
    };
    const RGB blue = rgb(UXColor::systemBlueColor());
    EXPECT_GT(count(normal->frame(), blue), 20) << "a system button's title takes the tint";
    EXPECT_EQ(count(disabled->frame(), blue), 0) << "disabled, it is grey";
    EXPECT_GT(ink(disabled->frame()), 20);
    EXPECT_GT(count(coloured->frame(), {255, 0, 0}), 20) << "a title colour for the state wins";
    EXPECT_EQ(count(coloured->frame(), {0, 0, 0}), 0) << "the title label is not drawn again in its own black";
}

TEST_F(UXPictureTests, ALabelKeepsItsTextInsideItsFrameCuttingItWithAnEllipsis)
{
    auto label = UXLabel::initWithFrame({10, 10, 60, 21});
    label->setText("A label far too long for its frame");
    // The frame runs from y 60 to 120, so a single centred line lies around y 90. Ink is expected
    // in 80 to 100, while a second line would have left some in 100 to 120.
    auto twoLines = UXLabel::initWithFrame({10, 60, 200, 60});
    twoLines->setNumberOfLines(1);
    twoLines->setText("first\nsecond");
    auto styled = UXLabel::initWithFrame({10, 140, 200, 21});
    auto text = UXMutableAttributedString::initWithString("black red", UXTextAttributes::withFont(UXFont::systemFontOfSize(17)));
    UXTextAttributes red = UXTextAttributes::withFont(UXFont::systemFontOfSize(17));
    red.foregroundColor = UXColor::redColor();
    // The range is a start and a length: character 6, for 3 characters, covers "red". The run
    // before it sets no colour and is expected in black.
    text->setAttributesRange(red, {6, 3});
    styled->setAttributedText(text);
    for (const auto& l : {label, twoLines, styled}) window_->addSubview(l);
    paint();
    EXPECT_GT(ink({10, 10, 60, 21}), 20);
    EXPECT_EQ(ink({70, 0, 250, 40}), 0) << "nothing beyond the frame";
    // One line shown of two: it sits centred in the frame as the only line.
    EXPECT_GT(ink({10, 80, 200, 20}), 10);
    EXPECT_EQ(ink({10, 100, 200, 20}), 0) << "the second line is left out";
    int redPixels = 0, blackPixels = 0;
    for (int y = 140; y < 161; ++y)
        for (int x = 10; x < 210; ++x) {
            // Red and black differ by 255 in the first channel, so with a limit of 60 no pixel can
            // be counted as both.
            if (near(pixel(x, y), {255, 0, 0}, 60)) ++redPixels;
            if (near(pixel(x, y), {0, 0, 0}, 60)) ++blackPixels;
        }
    EXPECT_GT(redPixels, 10) << "each run in its own colour";
    EXPECT_GT(blackPixels, 10);
}

// Drawn as measured: a wrapped label's lines within its frame, and a line too long for its frame
// losing whole characters, so no glyph is cut through at the frame's edge.
TEST_F(UXPictureTests, TextIsDrawnAsItWasMeasuredAndNeverCutThroughAGlyph)
{
    auto font = UXFont::systemFontOfSize(17);
    const double w = font->widthOfText("W");
    // The frame is 3.5 letters wide. Three letters fit whole, and the fourth must be dropped,
    // although half of it would still lie inside the frame.
    auto clipped = UXLabel::initWithFrame({10, 10, 3 * w + w / 2, 21});
    clipped->setLineBreakMode(UXLineBreakMode::ByClipping);
    clipped->setText("WWWWWW");
    auto wrapped = UXLabel::initWithFrame({10, 60, 0, 0});
    wrapped->setNumberOfLines(0);
    wrapped->setText("one two one two");
    // The wrapping width leaves room for "one two" plus one point, so rounding cannot push "two"
    // to the next line. The measured size then becomes the frame, which makes the drawing answer
    // for the measurement.
    wrapped->setFrame({{10, 60}, wrapped->sizeThatFits({font->widthOfText("one two") + 1, 0})});
    for (const auto& l : {clipped, wrapped}) window_->addSubview(l);
    paint();
    EXPECT_GT(ink({10, 10, 3 * w, 21}), 20) << "three whole letters";
    // The strip starts one point past the third letter, to keep its blended edge out, and ends
    // exactly at the frame's right edge: 3w + 1 + w / 2 - 1 = 3.5w.
    EXPECT_EQ(ink({10 + 3 * w + 1, 10, w / 2 - 1, 21}), 0) << "not half of the fourth";
    EXPECT_EQ(wrapped->frame().height(), 2 * font->lineHeight());
    EXPECT_GT(ink({10, 60, wrapped->frame().width(), font->lineHeight()}), 20) << "the first line";
    EXPECT_GT(ink({10, 60 + font->lineHeight(), wrapped->frame().width(), font->lineHeight()}), 20) << "the second";
    EXPECT_EQ(ink({10 + wrapped->frame().width() + 1, 60, 100, 2 * font->lineHeight()}), 0) << "nothing past the width it wraps at";
}

namespace {

// Two sections, of two rows and one row, with fixed heights, so that every edge in a picture can
// be worked out by hand. Tests below derive from it and override only the answers they are about.
class Rows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override { return section == 0 ? 2 : 1; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override
    {
        // Every call makes a new cell and sets all that it shows, so nothing is carried over from
        // another row. Row numbers restart in each section, and the second section's only row also
        // reads "Row 0".
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        cell->setAccessoryType(path.section == 0 ? UXTableViewCellAccessoryType::DisclosureIndicator : UXTableViewCellAccessoryType::None);
        // The second section has no accessory type but a view of its own, an on switch, so both
        // kinds of accessory appear in one picture.
        if (path.section == 1) {
            auto toggle = UXSwitch::init();
            toggle->setOnAnimated(true, false);
            cell->setAccessoryView(toggle);
        }
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t section) override
    {
        return section == 0 ? std::optional<std::string>("GENERAL") : std::nullopt;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }
    // The second section gives no title but still has a header height of 20, which leaves a gap
    // between the sections.
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t section) override { return section == 0 ? 40 : 20; }
};

}  // namespace

TEST_F(UXPictureTests, ATableDrawsItsRowsWithTheirAccessoriesSeparatorsAndHeaderTitles)
{
    auto rows = std::make_shared<Rows>();
    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 300}, UXTableViewStyle::Grouped);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window_->addSubview(table);
    paint();
    // The content lies below the status bar's 20 points: header 20..60, rows 60..104 and 104..148,
    // header 148..168, row 168..212.
    EXPECT_TRUE(near(pixel(300, 10), rgb(UXColor::groupTableViewBackgroundColor()), 4)) << "the grouped background";
    EXPECT_GT(ink({15, 36, 150, 24}), 10) << "the section's title";
    EXPECT_TRUE(near(pixel(200, 80), kWhite, 2)) << "a grouped row is white";
    EXPECT_GT(ink({15, 60, 150, 44}), 10) << "the row's text label";
    EXPECT_GT(ink({290, 70, 20, 30}), 5) << "the disclosure chevron";
    EXPECT_FALSE(near(pixel(200, 103), kWhite, 8)) << "the separator under the first row";
    EXPECT_TRUE(near(pixel(5, 103), kWhite, 2)) << "which starts at its inset";
    // The row runs from 168 to 212, so y 190 is its middle. An on switch has its thumb at the
    // right, and x 262 meets the track to the left of it.
    EXPECT_TRUE(near(pixel(262, 190), rgb(UXColor::systemGreenColor()), 30)) << "the accessory view (an on switch) at the trailing edge";
    // The last row stood at 168, so an offset of 148 brings it to 168 - 148 = 20, just under the
    // status bar. It ends at 64, and y 120 shows only the background.
    table->setContentOffset({0, 148});
    paint();
    EXPECT_GT(ink({15, 20, 150, 44}), 10) << "scrolled, the last row is at the top";
    EXPECT_TRUE(near(pixel(200, 120), rgb(UXColor::groupTableViewBackgroundColor()), 4)) << "and nothing is below it";
}

// A grouped section's edges are hairlines across the whole row, drawn as the delegate allows; the
// separators between its rows keep their inset.
TEST_F(UXPictureTests, AGroupedSectionDrawsTheEdgesItsDelegateAllows)
{
    // The flags control the first section's edges, and the second section refuses both. Each
    // question is noted in the order it is asked, so the test can check the calls as well as the
    // picture.
    struct Edged : Rows {
        bool topOfFirst = true, bottomOfFirst = true;
        std::vector<std::string> asked;
        bool tableViewShouldDrawTopSeparatorForSection(UXTableView&, int64_t section) override
        {
            asked.push_back("top " + std::to_string(section));
            return section == 0 ? topOfFirst : false;
        }
        bool tableViewShouldDrawBottomSeparatorForSection(UXTableView&, int64_t section) override
        {
            asked.push_back("bottom " + std::to_string(section));
            return section == 0 ? bottomOfFirst : false;
        }
    };
    auto rows = std::make_shared<Edged>();
    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 300}, UXTableViewStyle::Grouped);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window_->addSubview(table);
    // Rows 60..104 and 104..148 in the first section, 168..212 in the second (as above).
    paint();
    // At x 5 only a line across the whole row can show, since the separators between rows start
    // further in. Reading x 5 and x 200 on the same line tells the two kinds apart.
    EXPECT_FALSE(near(pixel(5, 60), kWhite, 8)) << "the first section's top, across the row";
    EXPECT_TRUE(near(pixel(5, 103), kWhite, 2)) << "between its rows, the inset separator";
    EXPECT_FALSE(near(pixel(200, 103), kWhite, 8));
    EXPECT_FALSE(near(pixel(5, 147), kWhite, 8)) << "its bottom, across the row";
    EXPECT_TRUE(near(pixel(5, 168), kWhite, 2)) << "the second section asks for no top";
    EXPECT_TRUE(near(pixel(200, 211), kWhite, 2)) << "and no bottom, inset or not";
    // Each edge is asked for once, section by section. The comparison comes before the second
    // paint, which would add its own questions to the list.
    EXPECT_EQ(rows->asked, (std::vector<std::string>{"top 0", "bottom 0", "top 1", "bottom 1"}));
    // Only the delegate's answers change here and the table is not reloaded, so the next paint
    // must ask again rather than keep the earlier answers.
    rows->topOfFirst = rows->bottomOfFirst = false;
    paint();
    EXPECT_TRUE(near(pixel(5, 60), kWhite, 2));
    EXPECT_TRUE(near(pixel(200, 147), kWhite, 2));
    EXPECT_FALSE(near(pixel(200, 103), kWhite, 8)) << "the separator between the rows stays";
}

// A row's editing style, as its delegate gives it, decides what a swipe and a tap on its edit control do;
// the delete button they uncover takes the delegate's title and is drawn over the row's trailing end.
TEST_F(UXPictureTests, ARowsEditingStyleDecidesItsControlsAndItsDeleteButtonTakesTheDelegatesTitle)
{
    using Style = UXTableViewCellEditingStyle;
    // A table whose first section may be edited and whose second may not. The style and the button
    // title can be changed between cases, and each commit is kept together with its row, so an
    // unwanted or doubled commit shows up in the list.
    struct Editable : Rows {
        Style style = Style::Delete;
        std::optional<std::string> title;
        std::vector<std::pair<Style, UXIndexPath>> committed;
        // The second section's row may not be edited.
        bool tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath path) override { return path.section == 0; }
        Style tableViewEditingStyleForRowAtIndexPath(UXTableView&, UXIndexPath) override { return style; }
        std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UXTableView&, UXIndexPath) override
        {
            return title;
        }
        void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, Style committedStyle, UXIndexPath path) override
        {
            committed.push_back({committedStyle, path});
        }
    };
    auto rows = std::make_shared<Editable>();
    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 300}, UXTableViewStyle::Grouped);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window_->addSubview(table);
    const UXIndexPath first{0, 0}, locked{1, 0};
    using Commits = std::vector<std::pair<Style, UXIndexPath>>;
    const Commits deleted{{Style::Delete, first}};
    // What each style should lead to. The last two members describe a tap on the edit control:
    // whether it is accepted, and what it commits at once. Insert commits straight away; Delete
    // only uncovers its button, so its list is empty.
    struct Case {
        Style style;
        std::optional<std::string> title;
        // A missing title falls back to "Delete" in the last case. The None and Insert cases carry
        // a title as well, to show that the style and not the title decides whether there is a
        // button.
        std::vector<std::string> swiped;  // the buttons a swipe uncovers
        bool controlTaps;
        Commits byControl;
    };
    for (const Case& c : {Case{Style::None, "Remove", {}, false, {}},
                          Case{Style::Insert, "Remove", {}, true, {{Style::Insert, first}}},
                          Case{Style::Delete, "Remove", {"Remove"}, true, {}},
                          Case{Style::Delete, std::nullopt, {"Delete"}, true, {}}}) {
        SCOPED_TRACE(int(c.style));
        rows->style = c.style;
        rows->title = c.title;
        // The same table and delegate serve all the cases. The commits are cleared and editing is
        // switched off, because the case before ends with editing on.
        rows->committed.clear();
        table->setEditingAnimated(false, false);
        std::vector<std::string> swiped;
        for (const auto& action : table->_swipeTrailingActionsForRow(first)) swiped.push_back(action->title());
        EXPECT_EQ(swiped, c.swiped);
        EXPECT_TRUE(table->_swipeTrailingActionsForRow(locked).empty()) << "a row the data source keeps";
        // Swiping ends in a commit for the Delete style alone; for the other styles the driver
        // reports false and the list stays empty.
        EXPECT_EQ(UXTestDriver::swipeDelete(*table, first), c.style == Style::Delete);
        EXPECT_EQ(rows->committed, c.style == Style::Delete ? deleted : Commits());
        EXPECT_FALSE(UXTestDriver::tapEditControl(*table, first)) << "no edit control outside editing";

        // Clearing the swipe's commit leaves only what the edit control does for the checks below.
        rows->committed.clear();
        table->setEditingAnimated(true, false);
        EXPECT_FALSE(UXTestDriver::tapEditControl(*table, locked));
        EXPECT_EQ(UXTestDriver::tapEditControl(*table, first), c.controlTaps);
        EXPECT_EQ(rows->committed, c.byControl);
        // Deleting by the control takes two steps: the first tap only shows the confirmation
        // button, and tapping that button commits and hides it. For None and Insert there is no
        // button to tap, so the list stays as the control left it.
        EXPECT_EQ(table->cellForRowAtIndexPath(first)->showingDeleteConfirmation(), c.style == Style::Delete);
        EXPECT_EQ(table->_tapDeleteConfirmationButton(first), c.style == Style::Delete);
        EXPECT_FALSE(table->cellForRowAtIndexPath(first)->showingDeleteConfirmation());
        EXPECT_EQ(rows->committed, c.style == Style::Delete ? deleted : c.byControl);
    }

    // The button spans its title (the first row runs 60..104) and goes when editing ends.
    const RGB red = rgb(UXColor::systemRedColor());
    // The last case above left the Delete style set, which the tap on the edit control needs here.
    // The two titles have 6 and 26 characters; only the longer one makes a button reaching x 150,
    // which is 170 points from the trailing edge.
    for (const char* title : {"Remove", "Remove from the favourites"}) {
        SCOPED_TRACE(title);
        rows->title = title;
        table->setEditingAnimated(true, false);
        ASSERT_TRUE(UXTestDriver::tapEditControl(*table, first));
        paint();
        // Two pixels below the row's top the button shows its plain fill, clear of the title's
        // glyphs. The point at y 106 lies in the second row, which starts at 104.
        EXPECT_TRUE(near(pixel(310, 62), red, 8)) << "at the trailing end";
        EXPECT_EQ(near(pixel(150, 62), red, 8), std::string(title).size() > 10) << "as wide as its title";
        EXPECT_FALSE(near(pixel(5, 62), red, 8));
        EXPECT_FALSE(near(pixel(310, 106), red, 8)) << "on its own row only";
        table->setEditingAnimated(false, false);
        paint();
        EXPECT_FALSE(near(pixel(310, 62), red, 8));
    }
}

// A wheel whose delegate gives views shows them at the rows it shows whole, each place offered the
// view it had before; a wheel given none shows its titles.
TEST_F(UXPictureTests, APickerShowsTheRowViewsItsDelegateGivesElseTheTitles)
{
    // The first wheel gets views and the second gets none, which covers both ways of showing a row
    // in one picker. The counters tell new labels from those handed back for reuse.
    struct Wheels : UXPickerViewDataSource, UXPickerViewDelegate {
        int64_t made = 0, reused = 0;
        int64_t numberOfComponentsInPickerView(UXPickerView&) override { return 2; }
        int64_t pickerViewNumberOfRowsInComponent(UXPickerView&, int64_t) override { return 10; }
        std::shared_ptr<UXView> pickerViewViewForRowForComponentReusingView(UXPickerView&, int64_t row, int64_t component,
                                                                           const std::shared_ptr<UXView>& reusing) override
        {
            // Null means that there is no view for this row, and the picker turns to the
            // attributed title instead.
            if (component == 1) return nullptr;
            // The cast yields null when no view is offered or when it is not a label; either way a
            // new label is made below.
            auto label = kq::as<UXLabel>(reusing);
            if (label) ++reused;
            else {
                ++made;
                label = UXLabel::initWithFrame({});
                label->setTextAlignment(UXTextAlignment::Center);
            }
            // Set for new and reused labels alike, because a reused one still carries the text of
            // the row it showed before.
            label->setText("Row " + std::to_string(row));
            return label;
        }
        UXAttributedStringRef pickerViewAttributedTitleForRowForComponent(UXPickerView&, int64_t row, int64_t) override
        {
            return UXAttributedString::initWithString("Title " + std::to_string(row));
        }
    };
    auto wheels = std::make_shared<Wheels>();
    auto picker = UXPickerView::init();
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    // Row 4 of 10 has enough neighbours on both sides to fill the wheel, so no place stays empty
    // at an end.
    picker->selectRowInComponentAnimated(4, 0, false);
    picker->selectRowInComponentAnimated(4, 1, false);
    picker->setFrame({0, 100, 320, 216});
    window_->addSubview(picker);
    paint();
    // The middle row lies 192..224 in the window; the left wheel ends at x 160.
    EXPECT_GT(ink({4, 192, 152, 32}), 20) << "the left wheel's selected row shows its view";
    EXPECT_GT(ink({164, 192, 152, 32}), 20) << "the right wheel its title";
    // The rows shown whole are 2, 3, 4, 5 and 6. Rows 1 and 7 are cut at the edges and ask for no
    // view, which is why five labels are made for seven rows in sight.
    EXPECT_EQ(wheels->made, 5) << "a view for each row shown whole: the selected one and two on each side";
    const std::string tree = UXViewTreeText(*window_);
    EXPECT_NE(tree.find("Row 4"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Row 2"), std::string::npos);
    // Searching for "Row 1" cannot match a longer number by mistake, because the rows stop at 9.
    EXPECT_EQ(tree.find("Row 1"), std::string::npos) << "a row cut at the wheel's edge shows no view";
    const int64_t madeFirst = wheels->made;
    // Turning by one shows rows 3 to 7. There are still five places, so the five labels are given
    // new texts and the count of made views stays the same.
    picker->selectRowInComponentAnimated(5, 0, false);
    paint();
    EXPECT_EQ(wheels->made, madeFirst) << "each place reuses its view";
    EXPECT_NE(UXViewTreeText(*window_).find("Row 7"), std::string::npos) << "the turned wheel shows its new rows";
}

TEST_F(UXPictureTests, AGroupedTablesSectionTitlesStandInCapitalsOfTheUsersLanguage)
{
    // Only the header title varies; the rows, heights and the untitled second section come from
    // the base class.
    struct Titled : Rows {
        std::string title;
        std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t section) override
        {
            return section == 0 ? std::optional<std::string>(title) : std::nullopt;
        }
    };
    // Capitals depend on the language and cannot be made byte by byte. French keeps its accents,
    // German writes one sharp s as two letters, so the text changes length, and Turkish gives i a
    // dotted capital, the bytes C4 B0. The drawn strings are UTF-8 as well.
    const struct {
        const char* locale;
        const char* title;
        const char* drawn;
    } cases[] = {
        {"fr_FR", "r\xC3\xA9glages g\xC3\xA9n\xC3\xA9raux", "R\xC3\x89GLAGES G\xC3\x89N\xC3\x89RAUX"},  // réglages généraux
        {"de_DE", "Stra\xC3\x9F" "e", "STRASSE"},
        {"tr_TR", "bildirimler", "B\xC4\xB0LD\xC4\xB0R\xC4\xB0MLER"},
    };
    for (const auto& c : cases) {
        // The locale is set before the table is made and drawn, so that the title is capitalised
        // by the rules of the case.
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        auto rows = std::make_shared<Titled>();
        rows->title = c.title;
        auto table = UXTableView::initWithFrameStyle({0, 0, 320, 300}, UXTableViewStyle::Grouped);
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->layoutIfNeeded();
        // The table draws its own appearance into a recording context, without a window or a
        // picture. The texts can then be compared as strings, and the single expected entry shows
        // that the rows' labels do not come through this call.
        UXGraphicsContext context({320, 300}, false, 1);
        table->_drawAppearanceInContext(context);
        std::vector<std::string> texts;
        for (const auto& op : context.operations())
            if (op.text) texts.push_back(op.text->string());
        EXPECT_EQ(texts, std::vector<std::string>{c.drawn}) << c.locale;
    }
}

namespace {

// One section of two rows with a footer title, one with a footer view.
class FooteredRows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override { return section == 0 ? 2 : 1; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override
    {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        return cell;
    }
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t section) override
    {
        return section == 0 ? std::optional<std::string>("Pairs with every watch nearby") : std::nullopt;
    }
    // The view asks for a height of 30 through its own frame. Its width of 10 does not count,
    // because the table stretches it across. Null for the first section leaves that footer to its
    // title.
    std::shared_ptr<UXView> tableViewViewForFooterInSection(UXTableView&, int64_t section) override
    {
        if (section != 1) return nullptr;
        auto footer = UXView::initWithFrame({0, 0, 10, 30});
        footer->setBackgroundColor(UXColor::redColor());
        return footer;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }
};

}  // namespace

TEST_F(UXPictureTests, ATableLaysOutAndDrawsItsFootersAndItsOwnHeaderAndFooterViews)
{
    auto rows = std::make_shared<FooteredRows>();
    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Grouped);
    table->setDataSource(rows);
    table->setDelegate(rows);
    // The header is made only 100 wide and the table's footer 0 wide, so the picture shows whether
    // both are stretched to the table's 320. Their heights, 50 and 40, are kept.
    auto header = UXView::initWithFrame({0, 0, 100, 50});
    header->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1));
    auto title = UXLabel::initWithFrame({15, 10, 200, 30});
    title->setText("Watches");
    header->addSubview(title);
    table->setTableHeaderView(header);
    auto footer = UXView::initWithFrame({0, 0, 0, 40});
    footer->setBackgroundColor(UXColor::systemGreenColor());
    table->setTableFooterView(footer);
    window_->addSubview(table);
    // Table header 0..50; rows 50..94, 94..138; a one-line footer title 138..170 (8 above and below);
    // row 170..214; the red footer view 214..244; the table footer 244..284.
    const double titleHeight = UXFont::systemFontOfSize(13)->lineHeight() + 16;
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), GRRect(0, 50, 320, 44));
    EXPECT_EQ(table->rectForFooterInSection(0), GRRect(0, 138, 320, titleHeight));
    const double second = 138 + titleHeight;
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), GRRect(0, second, 320, 44));
    EXPECT_EQ(table->rectForFooterInSection(1), GRRect(0, second + 44, 320, 30));
    // The argument order differs: the named maker takes the row first and then the section, while
    // the braces used above give the section first. Both mean row 0 of section 1 here.
    EXPECT_EQ(table->indexPathForRowAtPoint({100, second + 10}), UXIndexPath::indexPathForRowInSection(0, 1));
    EXPECT_EQ(table->indexPathForRowAtPoint({100, 140}), std::nullopt) << "a footer holds no row";
    // The content ends after the second section's row (44), its footer view (30) and the table's
    // footer (40), all counted from where that row starts.
    EXPECT_EQ(UXTableViewContentHeight(*table), second + 44 + 30 + 40);
    paint();
    // Drawn below the status bar's 20 points.
    const int top = 20;
    EXPECT_EQ(header->frame(), GRRect(0, 0, 320, 50)) << "the header view takes the table's width";
    EXPECT_TRUE(near(pixel(300, top + 25), {0, 0, 255}, 4)) << "the table's header view across the table";
    EXPECT_GT(ink({15, top + 10, 200, 30}), 10) << "its label";
    EXPECT_GT(ink({15, top + 50, 150, 44}), 10) << "the first row below it";
    EXPECT_GT(ink({15, top + 138, 290, titleHeight}), 10) << "the footer title";
    EXPECT_TRUE(near(pixel(5, top + 140), rgb(UXColor::groupTableViewBackgroundColor()), 4)) << "on the table's background";
    EXPECT_GT(ink({15, top + second, 150, 44}), 10) << "the next section's row below the footer";
    EXPECT_TRUE(near(pixel(300, top + int(second) + 44 + 15), {255, 0, 0}, 4)) << "the section's footer view across the table";
    EXPECT_TRUE(near(pixel(300, top + int(second) + 44 + 30 + 20), rgb(UXColor::systemGreenColor()), 4)) << "the table's footer view last";
    EXPECT_TRUE(near(pixel(300, top + int(second) + 44 + 30 + 45), rgb(UXColor::groupTableViewBackgroundColor()), 4)) << "nothing below";
    // The last row now starts at the top, so its 44 points are followed by the red footer view.
    // That view covers 44 to 74 below the status bar, and 59 is its middle.
    table->setContentOffset({0, second});
    paint();
    EXPECT_TRUE(near(pixel(300, top + 59), {255, 0, 0}, 4)) << "scrolled, the footers move with the content";
    EXPECT_TRUE(near(pixel(300, top + 5), kWhite, 2)) << "the last row at the top";
}

TEST_F(UXPictureTests, BarsDrawTheirTitlesItemsBadgesAndBackButtonOverTheContent)
{
    auto first = UXViewController::init(), second = UXViewController::init();
    first->navigationItem()->setTitle("Watches");
    second->navigationItem()->setTitle("About");
    second->navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Add, nullptr), false);
    auto navigation = UXNavigationController::initWithRootViewController(first);
    navigation->pushViewControllerAnimated(second, false);
    auto other = UXViewController::init();
    other->setTabBarItem(UXTabBarItem::initWithTitleImage("Other", nullptr));
    navigation->setTabBarItem(UXTabBarItem::initWithTitleImage("Settings", nullptr));
    navigation->tabBarItem()->setBadgeValue("3");
    auto tabs = UXTabBarController::init();
    // A navigation controller inside a tab controller puts both bars in one picture. The
    // navigation controller carries the tab item and the badge, not the page pushed on it.
    tabs->setViewControllers({navigation, other}, {});
    window_->setRootViewController(tabs);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    // The result is not used; the call makes this the case of a tab bar that has been asked for.
    // The tint test further down covers one that nobody asked for.
    tabs->tabBar();
    // Pure green appears in none of the bars' colours, so every green pixel in the picture can be
    // counted as content.
    second->view()->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0, 1, 0, 1));
    runUntilIdle();
    paint();
    const RGB blue = rgb(UXColor::systemBlueColor());
    auto count = [&](GRRect r, RGB colour, int by = 50) {
        int n = 0;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x)
                if (near(pixel(x, y), colour, by)) ++n;
        return n;
    };
    // The bar lies over the green content below the 20-point status bar.
    EXPECT_EQ(count({0, 0, 320, 64}, {0, 255, 0}, 40), 0) << "the bar's tint lies over the content's top";
    EXPECT_GT(count({100, 20, 120, 44}, {0, 0, 0}), 10) << "the title";
    EXPECT_GT(count({0, 20, 100, 44}, blue), 20) << "the back button: chevron and the root's title";
    EXPECT_GT(count({270, 20, 50, 44}, blue), 10) << "the add button";
    EXPECT_TRUE(near(pixel(160, 200), {0, 255, 0}, 20)) << "the content shows below the bar";
    // The tab bar: the selected tab's title in the tint, the other's grey, the badge red.
    EXPECT_GT(count({0, 431, 160, 49}, blue), 5);
    // The unselected tab must not hold a single tinted pixel; its title is drawn in grey.
    EXPECT_EQ(count({160, 431, 160, 49}, blue), 0);
    EXPECT_GT(count({80, 431, 80, 25}, rgb(UXColor::systemRedColor()), 30), 20) << "the badge";
}

// A back title that does not fit its third of the bar reads "Back", as the platform's bar does, rather than cut.
TEST_F(UXPictureTests, ABackTitleTooLongForItsThirdOfTheBarReadsBack)
{
    auto first = UXViewController::init(), second = UXViewController::init();
    // A third of the 320-point bar is about 107 points, and this title needs more than that.
    first->navigationItem()->setTitle("Cycling Distance Averages");
    auto navigation = UXNavigationController::initWithRootViewController(first);
    navigation->pushViewControllerAnimated(second, false);
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    runUntilIdle();
    paint();
    const RGB blue = rgb(UXColor::systemBlueColor());
    // Only the back button is in the system blue here, so the count measures how far its text
    // reaches.
    auto count = [&](GRRect r) {
        int n = 0;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x)
                if (near(pixel(x, y), blue, 50)) ++n;
        return n;
    };
    EXPECT_GT(count({0, 20, 70, 44}), 20) << "the chevron and Back";
    // A long title that was merely cut at the third would still have left blue between 75 and 107.
    // An empty strip from 75 to 135 shows that it was replaced by the shorter word.
    EXPECT_EQ(count({75, 20, 60, 44}), 0) << "nothing of the long title past Back";
}

TEST_F(UXPictureTests, AnAlertDimsTheScreenUnderItsBox)
{
    auto root = UXViewController::init();
    window_->setRootViewController(root);
    window_->makeKeyAndVisible();
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle("Unpair?", "The watch is erased.", UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("Cancel", UXAlertActionStyle::Cancel, nullptr));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("Unpair", UXAlertActionStyle::Destructive, nullptr));
    // Presented without animation and then drained, so the dimming and the box have reached their
    // final look before painting.
    root->presentViewControllerAnimatedCompletion(alert, false, nullptr);
    runUntilIdle();
    paint();
    // The corner lies outside the box on a white window, so any darkening there comes from the
    // dimming alone.
    const RGB corner = pixel(5, 5);
    EXPECT_LT(corner[0], 200) << "dimmed";
    EXPECT_GT(pixel(160, 240)[0], 230) << "the box in the middle";
    EXPECT_GT(ink({25, 180, 270, 120}), 40) << "its title, message and actions";
    // Only the right half of the box is searched, where the second of the two actions is expected.
    // The threshold asks for some glyph pixels of the destructive colour, not for an exact shape.
    int red = 0;
    for (int y = 180; y < 300; ++y)
        for (int x = 160; x < 295; ++x)
            if (near(pixel(x, y), rgb(UXColor::systemRedColor()), 50)) ++red;
    EXPECT_GT(red, 10) << "the destructive action";
}

namespace {
// A layer that reports content the painter cannot draw. The label it returns stands for that
// content in the picture, in a crossed box.
class UndrawnLayer : public UXLayer {
    KQ_CLASS(UndrawnLayer, UXLayer)
public:
    // Uses new directly because the constructor is protected, which std::make_shared could not
    // reach.
    static std::shared_ptr<UndrawnLayer> make() { return std::shared_ptr<UndrawnLayer>(new UndrawnLayer()); }
    std::optional<std::string> _undrawnContentLabel() const override { return std::string("Video"); }

protected:
    UndrawnLayer() = default;
};
}  // namespace

TEST_F(UXPictureTests, ImagesLayersBlursAndWhatCannotBeDrawn)
{
    // A 10 x 20 red image fitted into a 40 x 40 view: red in the middle only.
    UXGraphicsBeginImageContextWithOptions({10, 20}, true, 1);
    UXColor::redColor()->setFill();
    UXBezierPath::bezierPathWithRect({0, 0, 10, 20}).fill();
    // The image has to be taken while its context is still open; ending the context afterwards
    // balances the begin above.
    auto red = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    auto fitted = UXImageView::initWithImage(red);
    fitted->setFrame({10, 10, 40, 40});
    fitted->setContentMode(UXViewContentMode::ScaleAspectFit);
    // The second argument marks the image as a template: only its shape is used, and its own red
    // gives way to the view's tint.
    auto tinted = UXImageView::initWithImage(UXImage::imageWithRenderingMode(red, 2));
    tinted->setFrame({60, 10, 40, 40});
    tinted->setTintColor(UXColor::systemGreenColor());
    auto bordered = UXView::initWithFrame({110, 10, 40, 40});
    bordered->layer()->setBorderWidth(4);
    bordered->layer()->setBorderColor(UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1));
    auto video = UXView::initWithFrame({10, 60, 200, 120});
    auto undrawn = UndrawnLayer::make();
    undrawn->setFrame({0, 0, 200, 120});
    video->layer()->addSublayer(undrawn);
    // Vibrancy is tried in two places: alone on the window, and inside the content view of a blur.
    // Alone it shows the dark tint of the blur it was made for. Inside it must add nothing, or the
    // tint would be laid on twice.
    auto blur = UXVisualEffectView::initWithEffect(UXBlurEffect::effectWithStyle(UXBlurEffectStyle::Dark));
    blur->setFrame({220, 60, 80, 80});
    auto vivid = UXVisualEffectView::initWithEffect(UXVibrancyEffect::effectForBlurEffect(UXBlurEffect::effectWithStyle(UXBlurEffectStyle::Dark)));
    vivid->setFrame({220, 200, 80, 40});
    auto vividOverBlur = UXVisualEffectView::initWithEffect(UXVibrancyEffect::effectForBlurEffect(UXBlurEffect::effectWithStyle(UXBlurEffectStyle::Dark)));
    vividOverBlur->setFrame({0, 0, 40, 40});
    blur->contentView()->addSubview(vividOverBlur);
    // The inner view covers 35 to 135 across and 225 to 325 down in the window, while the clipping
    // view ends at 60 and 250. So (50, 240) lies in both and (70, 240) only in the part that is
    // cut away.
    auto clipped = UXView::initWithFrame({10, 200, 50, 50});
    clipped->setClipsToBounds(true);
    auto inside = UXView::initWithFrame({25, 25, 100, 100});
    inside->setBackgroundColor(UXColor::redColor());
    clipped->addSubview(inside);
    for (const auto& view : std::vector<std::shared_ptr<UXView>>{fitted, tinted, bordered, video, blur, clipped, vivid}) window_->addSubview(view);
    paint();
    // Fitted into 40 x 40, the 10 x 20 image doubles to 20 x 40 and stands centred between x 20
    // and 40. That makes x 30 red and leaves x 12 white.
    EXPECT_TRUE(near(pixel(30, 30), {255, 0, 0}));
    EXPECT_TRUE(near(pixel(12, 30), kWhite)) << "aspect fit leaves the sides";
    EXPECT_TRUE(near(pixel(80, 30), rgb(UXColor::systemGreenColor()))) << "a template image takes the tint";
    // The 4-point border is drawn inside the frame, from x 110 to 114, so 111 is on it and 130 is
    // well past it.
    EXPECT_TRUE(near(pixel(111, 30), {0, 0, 255})) << "the border";
    EXPECT_TRUE(near(pixel(130, 30), kWhite)) << "inside it";
    EXPECT_GT(ink({10, 60, 200, 120}), 200) << "a labelled, crossed box where the video would be";
    EXPECT_LT(pixel(260, 100)[0], 60) << "a dark blur as a flat dark tint";
    EXPECT_LT(pixel(260, 220)[0], 60) << "vibrancy as the flat tint of its blur";
    // The first point lies under the nested vibrancy view, which covers 220 to 260 and 60 to 100.
    // The second lies in the blur beside it, and the two must be almost equal.
    EXPECT_TRUE(near(pixel(230, 70), pixel(280, 120), 2)) << "inside a blur, only that blur's tint";
    EXPECT_TRUE(near(pixel(50, 240), {255, 0, 0}));
    EXPECT_TRUE(near(pixel(70, 240), kWhite)) << "cut at the clipping view's bounds";
}

TEST_F(UXPictureTests, AnImageViewPlacesItsImageByItsContentMode)
{
    // A 10 x 20 image in a 40 x 40 box at (10, 10); a 40-point image in a 37-point square overhangs it.
    struct Case {
        UXViewContentMode mode;
        GRSize image;
        GRRect bounds;
        // Fitting takes the smaller scale, min(40 / 10, 40 / 20) = 2, and filling the larger one,
        // 4. The filled image is 80 high and hangs over evenly: 10 + (40 - 80) / 2 = -10. Unscaled
        // modes only place it, for instance 10 + (40 - 10) / 2 = 25. The last case gives (37 - 40)
        // / 2 = -1.5, which shows that positions are not rounded.
        GRRect drawn;
    } cases[] = {
        {UXViewContentMode::ScaleToFill, {10, 20}, {10, 10, 40, 40}, {10, 10, 40, 40}},
        {UXViewContentMode::ScaleAspectFit, {10, 20}, {10, 10, 40, 40}, {20, 10, 20, 40}},
        {UXViewContentMode::ScaleAspectFill, {10, 20}, {10, 10, 40, 40}, {10, -10, 40, 80}},
        {UXViewContentMode::Center, {10, 20}, {10, 10, 40, 40}, {25, 20, 10, 20}},
        {UXViewContentMode::Top, {10, 20}, {10, 10, 40, 40}, {25, 10, 10, 20}},
        {UXViewContentMode::Top, {40, 40}, {0, 0, 37, 37}, {-1.5, 0, 40, 40}},
    };
    // The rectangle is checked by direct calls first; the painted part then shows that an image
    // view uses the same placement.
    for (const auto& c : cases)
        EXPECT_EQ(kq::detail::contentModeRect(c.image, c.bounds, c.mode), c.drawn) << int64_t(c.mode);

    // Drawn: the top mode's image stands unscaled against the view's top edge.
    UXGraphicsBeginImageContextWithOptions({10, 20}, true, 1);
    UXColor::redColor()->setFill();
    UXBezierPath::bezierPathWithRect({0, 0, 10, 20}).fill();
    auto red = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    auto top = UXImageView::initWithImage(red);
    top->setFrame({10, 10, 40, 40});
    top->setContentMode(UXViewContentMode::Top);
    window_->addSubview(top);
    paint();
    // The image must cover x 25 to 35 and y 10 to 30. The three points lie inside it, below it and
    // to its left.
    EXPECT_TRUE(near(pixel(30, 12), {255, 0, 0})) << "at the top edge";
    EXPECT_TRUE(near(pixel(30, 40), kWhite)) << "not stretched down";
    EXPECT_TRUE(near(pixel(22, 12), kWhite)) << "nor across";
}

TEST_F(UXPictureTests, ARadiusRoundsOnlyTheCornersItsLayerMasksForBackgroundBorderClipAndSublayer)
{
    struct Case {
        const char* name;
        // One bit for each corner that the radius rounds. With 0 the radius of 20 stays set but
        // every corner must come out square.
        uint64_t masked;
    };
    const Case cases[] = {
        {"all", UXRectCornerAllCorners},
        {"top only", UXRectCornerTopLeft | UXRectCornerTopRight},
        {"bottom only", UXRectCornerBottomLeft | UXRectCornerBottomRight},
        {"none", 0},
        {"the top-right one", UXRectCornerTopRight},
    };
    const RGB red{255, 0, 0};
    // Each way a corner shows, in a 60 x 60 square of its own: a background, a border, subviews cut by the view
    // that clips them, and a layer that is no view's.
    const std::array<const char*, 4> ways = {"background", "border", "clip", "sublayer"};
    for (const auto& c : cases) {
        // Each case gets a window of its own, so no card from the case before can show through a
        // rounded corner.
        window_ = UXWindow::initWithFrame({0, 0, 320, 480});
        window_->setBackgroundColor(UXColor::whiteColor());
        for (size_t way = 0; way < ways.size(); ++way) {
            auto card = UXView::initWithFrame({10 + 70 * double(way), 10, 60, 60});
            card->layer()->setCornerRadius(20);
            card->layer()->setMaskedCorners(c.masked);
            if (way == 0) card->setBackgroundColor(UXColor::redColor());
            if (way == 1) {
                // Six points are wide enough for the corner and edge samples, one pixel in from
                // the sides, to fall on the border.
                card->layer()->setBorderWidth(6);
                card->layer()->setBorderColor(UXColor::redColor());
            }
            // The card itself has no colour here. The red comes from a subview that overhangs it
            // by 10 points on every side, so a corner turns white only if clipping follows the
            // rounded outline.
            if (way == 2) {
                card->setClipsToBounds(true);
                auto fill = UXView::initWithFrame({-10, -10, 80, 80});
                fill->setBackgroundColor(UXColor::redColor());
                card->addSubview(fill);
            }
            if (way == 3) {
                auto layer = UXLayer::layer();
                layer->setFrame({0, 0, 60, 60});
                layer->setBackgroundColor(UXColor::redColor());
                layer->setCornerRadius(20);
                layer->setMaskedCorners(c.masked);
                // The card's own radius is taken away again, so that the rounding seen in this
                // square can come only from the added layer.
                card->layer()->setCornerRadius(0);
                card->layer()->addSublayer(layer);
            }
            window_->addSubview(card);
        }
        paint();
        for (size_t way = 0; way < ways.size(); ++way) {
            const int x0 = 10 + 70 * int(way), y0 = 10;
            // Each sample lies one pixel in from both sides. Near the top left, (1, 1) is about 27
            // from the arc's centre at (20, 20), more than the radius of 20, so a rounded corner
            // leaves it white and a square one paints it red.
            const std::array<std::pair<uint64_t, std::pair<int, int>>, 4> corners = {{
                {UXRectCornerTopLeft, {x0 + 1, y0 + 1}},
                {UXRectCornerTopRight, {x0 + 58, y0 + 1}},
                {UXRectCornerBottomLeft, {x0 + 1, y0 + 58}},
                {UXRectCornerBottomRight, {x0 + 58, y0 + 58}},
            }};
            for (const auto& [corner, at] : corners) {
                const bool rounded = (c.masked & corner) != 0;
                EXPECT_TRUE(near(pixel(at.first, at.second), rounded ? kWhite : red))
                    << c.name << ", " << ways[way] << ": the corner at (" << at.first << ", " << at.second << ") is "
                    << (rounded ? "rounded" : "square");
            }
            // The edges' middles are drawn whatever the mask.
            EXPECT_TRUE(near(pixel(x0 + 30, y0 + 1), red)) << c.name << ", " << ways[way];
        }
    }
}

TEST_F(UXPictureTests, AViewOrLayerThatCombinesByXorCutsItselfOutOfItsSiblingsAndTheWindowShowsThrough)
{
    // Each of a view's and a layer's groups: an opaque lower half, then a square by xor across its surface.
    const auto green = UXColor::systemGreenColor();
    auto views = UXView::initWithFrame({0, 0, 100, 100});
    auto half = UXView::initWithFrame({0, 50, 100, 50});
    half->setBackgroundColor(green);
    auto square = UXView::initWithFrame({25, 25, 50, 50});
    square->setBackgroundColor(green);
    // By xor, two opaque shapes cancel where they overlap, and each stays where it is alone. The
    // combining is confined to the parent's own group: against the opaque white window the whole
    // square would have vanished, including its upper half.
    square->layer()->setCompositingFilter(std::string(UXCompositingFilterXor));
    views->addSubview(half);
    views->addSubview(square);
    // The second group repeats the first with bare layers in place of views, shifted by 100
    // points, so the same four checks serve both.
    auto layers = UXView::initWithFrame({100, 0, 100, 100});
    auto halfLayer = UXLayer::layer();
    halfLayer->setFrame({0, 50, 100, 50});
    halfLayer->setBackgroundColor(green);
    auto squareLayer = UXLayer::layer();
    squareLayer->setFrame({25, 25, 50, 50});
    squareLayer->setBackgroundColor(green);
    squareLayer->setCompositingFilter(std::string(UXCompositingFilterXor));
    layers->layer()->addSublayer(halfLayer);
    layers->layer()->addSublayer(squareLayer);
    window_->addSubview(views);
    window_->addSubview(layers);
    paint();
    for (int x : {0, 100}) {
        // The square spans 25 to 75 both ways and the half starts at y 50. At (50, 35) there is
        // only the square, at (50, 65) both, at (10, 65) only the half, and at (10, 35) neither.
        EXPECT_TRUE(near(pixel(x + 50, 35), rgb(green))) << x << ": the square over nothing";
        EXPECT_TRUE(near(pixel(x + 50, 65), kWhite)) << x << ": the square over the half, cut to the window";
        EXPECT_TRUE(near(pixel(x + 10, 65), rgb(green))) << x << ": the half beside the square";
        EXPECT_TRUE(near(pixel(x + 10, 35), kWhite)) << x;
    }
}

TEST_F(UXPictureTests, WithTheKeyWindowGoneThePictureIsOfTheLastWindowThatStillShows)
{
    window_->setBackgroundColor(UXColor::redColor());
    window_->makeKeyAndVisible();
    // This window differs from the first in size and colour, so the picture tells which of the two
    // was taken. It is the key window until the last line that uses it drops the test's reference.
    auto car = UXWindow::initWithFrame({0, 0, 80, 48});
    car->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1));
    car->makeKeyAndVisible();
    car.reset();  // a detached screen's window goes
    const std::string path = root() + "/after.png";
    // The picture is asked for as a session step, which chooses the window itself; paint() would
    // always use the fixture's window.
    auto outcome = UXSession::play(R"([{"step": "picture", "path": ")" + path + R"("}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    auto picture = KQReadPicture(path);
    ASSERT_TRUE(picture && picture->bitmap());
    // A width of 320 belongs to the first window, as the second was 80 wide, and the first pixel
    // must be red and not blue. The bytes are again stored blue first.
    EXPECT_EQ(picture->bitmap()->width, 320u);
    const uint8_t* p = picture->bitmap()->pixels.data();
    EXPECT_EQ((std::array<int, 3>{p[2], p[1], p[0]}), (std::array<int, 3>{255, 0, 0}));
}

namespace {

// A web view has no renderer, but its picture takes the body colours the app styled: from its user style sheet,
// or from the plain assignments its own scripts make (the terms and release notes pages set them so).
TEST_F(UXPictureTests, AWebPageDrawsInTheBodyColoursTheAppStyled)
{
    struct Case {
        const char* name;
        // Runs after the page is loaded and before it is painted, so the styling has to reach a
        // document that is already there.
        std::function<void(UXWebView&)> style;
        RGB background, text;
    };
    // The style sheet puts a link colour ahead of the body rule, and inside that rule
    // background-color comes before color. Taking the first colour found, or matching only the end
    // of a property's name, would give wrong results. The colours are also written in several
    // forms: rgba(), rgb(), and hex in three and six digits.
    const Case cases[] = {
        {"unstyled", [](UXWebView&) {}, kWhite, {0, 0, 0}},
        {"scripts",
         [](UXWebView& web) {
             web.stringByEvaluatingJavaScriptFromString("document.body.style.backgroundColor='rgba(18, 18, 18, 1)';");
             web.stringByEvaluatingJavaScriptFromString("document.body.style.color='#FFFFFF';");
         },
         {18, 18, 18}, kWhite},
        {"style sheet",
         [](UXWebView& web) { web.setUserStyleSheet("a:link {color: #00f;}\nbody { background-color: #000; color: rgb(255, 255, 0); }"); },
         {0, 0, 0}, {255, 255, 0}},
    };
    for (const auto& c : cases) {
        auto web = UXWebView::initWithFrame({0, 0, 320, 100});
        window_->addSubview(web);
        web->loadHTMLStringBaseURL("<p>WWWWWWWWWWWW</p>", std::nullopt);
        c.style(*web);
        paint();
        // This point is near the lower right corner, far from the single short line of text, so it
        // shows the background alone.
        EXPECT_TRUE(near(pixel(300, 90), c.background)) << c.name;
        int inked = 0;
        const int top = int(web->safeAreaInsets().top);  // the text starts below the status bar over the view
        // The band covers the first line, starting 8 points in from the left and below the inset.
        // Each comparison adds 0 or 1, so the sum is the number of pixels in the text's colour.
        for (int y = 8 + top; y < 28 + top; ++y)
            for (int x = 8; x < 120; ++x) inked += near(pixel(x, y), c.text, 40);
        EXPECT_GT(inked, 20) << c.name << ": the text in its colour";
        // The window keeps its own hold on the view, so it has to be removed before the next case
        // adds another in the same place.
        web->removeFromSuperview();
    }
}

// A document draws in blocks: an h1 title and h2 section heads larger and bolder than the text, and space between
// paragraphs, none after a line break inside one.
TEST_F(UXPictureTests, AWebPageSetsItsHeadingsInTheirSizesAndSpacesItsParagraphs)
{
    auto web = UXWebView::initWithFrame({0, 0, 320, 400});
    window_->addSubview(web);
    web->loadHTMLStringBaseURL("<h1>WWWW</h1><h2>WWWW</h2><p>WWWW</p><p>WWWW<br>WWWW</p>", std::nullopt);
    paint();
    // The rows with ink, as runs from the top: one per line of the page.
    struct Run {
        int top, bottom, right;
    };
    std::vector<Run> runs;
    for (int y = 0; y < 400; ++y) {
        // Holds the last dark column of the row, or -1 when the row has no ink; such rows separate
        // one line of text from the next.
        int right = -1;
        for (int x = 0; x < 320; ++x)
            if (near(pixel(x, y), {0, 0, 0}, 100)) right = x;
        if (right < 0) continue;
        // A new run starts when the previous row had no ink. With ink on rows 10 to 20 and again
        // from 25, row 25 finds a bottom of 20, which is below 24, and opens a second run.
        // Otherwise the current run grows by a row.
        if (runs.empty() || runs.back().bottom < y - 1) runs.push_back({y, y, right});
        runs.back().bottom = y;
        runs.back().right = std::max(runs.back().right, right);
    }
    // The page has a title, a section head, a paragraph, and a paragraph of two lines. The
    // comparisons below use fixed indexes, so the test stops here if the count is different.
    ASSERT_EQ(runs.size(), 5u);
    auto height = [](const Run& r) { return r.bottom - r.top; };
    EXPECT_GT(height(runs[0]), height(runs[1])) << "the title above the section head";
    EXPECT_GT(height(runs[1]), height(runs[2])) << "the section head above the text";
    // All the lines hold the same four letters, so a line that reaches further right is set in a
    // larger or heavier font.
    EXPECT_GT(runs[0].right, runs[1].right);
    EXPECT_GT(runs[1].right, runs[2].right);
    // Runs 3 and 4 are the two lines around the break, and runs 2 and 3 belong to different
    // paragraphs. Comparing the gaps with each other avoids fixed positions.
    const int lineGap = runs[4].top - runs[3].bottom, paragraphGap = runs[3].top - runs[2].bottom;
    EXPECT_GE(paragraphGap, lineGap + 6) << "space between paragraphs";
    EXPECT_GE(runs[2].top - runs[1].bottom, lineGap) << "and below a heading";
    // A paragraph's end and a line break both read as a single newline; the extra space exists
    // only in the drawing.
    EXPECT_EQ(web->text(), "WWWW\nWWWW\nWWWW\nWWWW\nWWWW") << "the text itself unchanged";
    web->removeFromSuperview();
}

// A page taller than its web view scrolls under a finger, and the picture shows the text the drag brought up; a
// page that fits leaves the drag to what lies under it.
TEST_F(UXPictureTests, AWebPageTallerThanItsViewScrollsUnderAFinger)
{
    auto web = UXWebView::initWithFrame({0, 100, 320, 100});
    window_->addSubview(web);
    window_->makeKeyAndVisible();
    // A short first line, then long ones: where the top line's ink ends tells which line stands at the top.
    std::string page = "<p>W</p>";
    for (int i = 0; i < 20; ++i) page += "<p>WWWWWWWWWWWWWWW</p>";
    // Paints and returns the rightmost inked column in the band where the top line stands, or 0 if
    // there is no ink. The view starts at y 100 and the text 8 points further down, so the band
    // runs from 108 to 119.
    auto inkedTo = [&] {
        paint();
        int right = 0;
        for (int y = 108; y < 120; ++y)
            for (int x = 8; x < 312; ++x)
                if (near(pixel(x, y), {0, 0, 0}, 60)) right = std::max(right, x);
        return right;
    };
    struct Case {
        const char* name;
        std::string markup;
        bool scrolls;
    };
    const Case cases[] = {{"taller than the view", page, true}, {"fits", "<p>W</p>", false}};
    for (const auto& c : cases) {
        web->loadHTMLStringBaseURL(c.markup, std::nullopt);
        // Layout runs after each load, before the scroll view's state is read or a touch is sent
        // to it.
        UXTestDriver::layout(*window_);
        EXPECT_LT(inkedTo(), 60) << c.name << ": the short first line at the top";
        // With nothing to scroll, the scroll view takes no touches at all, which is how the drag
        // is left to whatever lies below.
        EXPECT_EQ(web->scrollView()->isUserInteractionEnabled(), c.scrolls) << c.name;
        // The finger starts inside the view, which spans y 100 to 200, and moves up 80 points in
        // two steps. The test asks only for an offset above 40, so it does not fix how much of the
        // drag goes into recognising it.
        UXTestDriver::touchDown({160, 190});
        UXTestDriver::touchMove({160, 150});
        UXTestDriver::touchMove({160, 110});
        UXTestDriver::touchUp({160, 110});
        runUntilIdle();
        if (c.scrolls) {
            EXPECT_GT(web->scrollView()->contentOffset().y, 40) << c.name;
            // The short line ends before x 60 and the long ones run past 150, so this value can
            // come only from a later line of the page.
            EXPECT_GT(inkedTo(), 150) << c.name << ": a long line moved up to the top";
        } else {
            EXPECT_EQ(web->scrollView()->contentOffset().y, 0) << c.name;
            EXPECT_LT(inkedTo(), 60) << c.name;
        }
    }
    // A new page starts at its top.
    web->loadHTMLStringBaseURL(page, std::nullopt);
    EXPECT_EQ(web->scrollView()->contentOffset().y, 0);
    web->removeFromSuperview();
}

}  // namespace

namespace {

// One checked row, its cell tinted when asked, under a header view holding a segmented control.
class CheckedRow : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    // Null stands for a row without a tint of its own; the cell then has to find the window's
    // tint.
    UXColorRef cellTint;
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 1; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 1; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override
    {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Chosen");
        cell->setAccessoryType(UXTableViewCellAccessoryType::Checkmark);
        cell->setTintColor(cellTint);
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }
};

}  // namespace

// One tint per app: a bar button, a back button, a check mark, the selected tab and a segmented control
// that set no tint of their own take the window's, through what shows them outside the tree (a table's
// rows and header view, a tab bar nobody asked for, a presented page's bar); their own tint wins.
TEST_F(UXPictureTests, ControlsTakeTheWindowsTintUnlessTheirOwnIsSet)
{
    // The app's tint, the control's own tint and the system blue are far apart, so a pixel can be
    // matched to one of them even with a wide limit.
    const UXColorRef appTint = UXColor::colorWithRedGreenBlueAlpha(1, 0.584, 0, 1);
    const UXColorRef ownTint = UXColor::colorWithRedGreenBlueAlpha(0.6, 0, 0.8, 1);
    // Each case builds its screen in the window (own: with the control's own tint) and names where the control shows.
    struct Case {
        const char* name;
        // Returns the region of the window to search. It is kept tight around the control, so
        // tinted parts of other views do not enter the counts.
        std::function<GRRect(UXWindow&, bool own)> build;
    };
    auto pushed = [ownTint](UXWindow& window, bool own) {
        auto first = UXViewController::init(), second = UXViewController::init();
        first->navigationItem()->setTitle("Watches");
        auto navigation = UXNavigationController::initWithRootViewController(first);
        navigation->pushViewControllerAnimated(second, false);
        if (own) navigation->navigationBar()->setTintColor(ownTint);
        window.setRootViewController(navigation);
        return GRRect{0, 20, 110, 44};
    };
    auto presented = [ownTint](UXWindow& window, bool own) {
        auto root = UXViewController::init();
        window.setRootViewController(root);
        // The window is made visible before presenting, so the page is presented from a root that
        // is already on screen.
        window.makeKeyAndVisible();
        auto page = UXViewController::init();
        auto cancel = UXBarButtonItem::initWithTitleStyleAction("Cancel", UXBarButtonItemStyle::Plain, nullptr);
        if (own) cancel->setTintColor(ownTint);
        page->navigationItem()->setRightBarButtonItemAnimated(cancel, false);
        root->presentViewControllerAnimatedCompletion(UXNavigationController::initWithRootViewController(page), false, nullptr);
        return GRRect{220, 20, 100, 44};
    };
    // One data source serves both table cases and both runs of each. The tint is therefore
    // assigned in either branch further down, and the run without an own tint cannot inherit the
    // purple of another.
    auto rows = std::make_shared<CheckedRow>();
    auto checked = [rows, ownTint](UXWindow& window, bool own) {
        auto page = UXViewController::init();
        auto table = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Plain);
        rows->cellTint = own ? ownTint : nullptr;
        table->setDataSource(rows);
        table->setDelegate(rows);
        page->view()->addSubview(table);
        window.setRootViewController(page);
        // The row lies below the status bar's 20 points.
        return GRRect{270, 20, 50, 44};
    };
    auto tab = [ownTint](UXWindow& window, bool own) {
        auto first = UXViewController::init(), second = UXViewController::init();
        first->setTabBarItem(UXTabBarItem::initWithTitleImage("Watch", nullptr));
        second->setTabBarItem(UXTabBarItem::initWithTitleImage("Store", nullptr));
        auto tabs = UXTabBarController::init();
        tabs->setViewControllers({first, second}, {});
        // Without its own tint the bar is one nobody asked for, which the controller draws all the same.
        if (own) tabs->tabBar()->setTintColor(ownTint);
        window.setRootViewController(tabs);
        return GRRect{0, 431, 160, 49};
    };
    auto segmented = [rows, ownTint](UXWindow& window, bool own) {
        auto page = UXViewController::init();
        auto table = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Plain);
        // The table needs a row source, but that row carries a tinted check mark too. The region
        // returned covers only the 60-point header, which keeps the mark out of the counts.
        table->setDataSource(rows);
        auto header = UXView::initWithFrame({0, 0, 320, 60});
        auto control = UXSegmentedControl::initWithItems({"D", "W", "M", "Y"});
        control->setFrame({16, 15, 288, 29});
        control->setSelectedSegmentIndex(2);
        if (own) control->setTintColor(ownTint);
        header->addSubview(control);
        table->setTableHeaderView(header);
        page->view()->addSubview(table);
        window.setRootViewController(page);
        return GRRect{0, 20, 320, 60};
    };
    auto customView = [ownTint](UXWindow& window, bool own) {
        UXGraphicsBeginImageContextWithOptions({20, 20}, false, 1);
        UXColor::blackColor()->setFill();
        UXBezierPath::bezierPathWithRect({0, 0, 20, 20}).fill();
        // The glyph is painted black and then marked as a template, so black in the picture would
        // mean that the tint was not applied.
        auto glyph = UXImage::imageWithRenderingMode(UXGraphicsGetImageFromCurrentImageContext(), 2);
        UXGraphicsEndImageContext();
        auto chevron = UXImageView::initWithImage(glyph);
        chevron->setFrame({0, 0, 20, 20});
        if (own) chevron->setTintColor(ownTint);
        auto page = UXViewController::init();
        page->navigationItem()->setLeftBarButtonItemAnimated(UXBarButtonItem::initWithCustomView(chevron), false);
        window.setRootViewController(UXNavigationController::initWithRootViewController(page));
        return GRRect{0, 20, 60, 44};
    };
    const Case cases[] = {{"the back button of a pushed page", pushed},
                          {"a template image in a bar button's own view", customView},
                          {"a bar button of a presented page", presented},
                          {"a row's check mark", checked},
                          {"the selected tab", tab},
                          {"a segmented control in a table's header view", segmented}};
    auto count = [&](GRRect r, RGB colour) {
        int n = 0;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x)
                if (near(pixel(x, y), colour, 40)) ++n;
        return n;
    };
    for (const auto& c : cases)
        for (bool own : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (own ? ", with its own tint" : ""));
            // Every run starts from a new window with the app's tint set before anything is built,
            // so nothing tinted remains from the run before.
            window_ = UXWindow::initWithFrame({0, 0, 320, 480});
            window_->setBackgroundColor(UXColor::whiteColor());
            window_->setTintColor(appTint);
            const GRRect region = c.build(*window_, own);
            window_->makeKeyAndVisible();
            window_->layoutIfNeeded();
            runUntilIdle();
            paint();
            EXPECT_GT(count(region, rgb(own ? ownTint : appTint)), 5);
            // The other colour must be missing altogether. With an own tint, no pixel may keep the
            // app's; without one, no pixel may show the system blue, which would mean that the
            // window's tint was passed over.
            EXPECT_EQ(count(region, rgb(own ? appTint : UXColor::systemBlueColor())), 0);
        }
}

namespace {

// Rows with the given accessories, in one plain table; the delegate notes the rows whose accessory button it heard of.
class AccessoryRows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    // The number of rows follows the length of this list, so looking up an accessory by row number
    // stays within it.
    std::vector<UXTableViewCellAccessoryType> accessories;
    std::vector<int64_t> tapped;
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 1; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return int64_t(accessories.size()); }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override
    {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Watch");
        cell->setAccessoryType(accessories[size_t(path.row)]);
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }
    // Keeps the row of each call in order, so a tap reported twice or for the wrong row shows in
    // the list.
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView&, UXIndexPath path) override { tapped.push_back(path.row); }
};

}  // namespace

// The detail button is drawn, tinted, at the row's trailing edge, keeps the row's content clear of it and
// is a tap target of its own; a row with another accessory has none to tap.
TEST_F(UXPictureTests, ADetailButtonIsDrawnAtTheTrailingEdgeAndOnlyItsRowHearsATapOnIt)
{
    using Accessory = UXTableViewCellAccessoryType;
    auto rows = std::make_shared<AccessoryRows>();
    // Row 0 has the button, row 1 an accessory that is drawn but cannot be tapped, and row 2
    // nothing at all.
    rows->accessories = {Accessory::DetailButton, Accessory::Checkmark, Accessory::None};
    auto page = UXViewController::init();
    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    page->view()->addSubview(table);
    window_->setTintColor(UXColor::systemBlueColor());
    window_->setRootViewController(page);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    runUntilIdle();
    paint();
    // Rows from the status bar's 20 points down, 44 each.
    auto tinted = [&](int64_t row) {
        // Searches a strip 22 points wide that ends 15 before the right edge, x 283 to 304, in the
        // 44 points of the given row. Only rows 0 and 2 are compared, because the check mark in
        // row 1 takes the tint as well.
        int n = 0;
        for (int y = 20 + int(row) * 44; y < 20 + int(row + 1) * 44; ++y)
            for (int x = 320 - 15 - 22; x < 320 - 15; ++x)
                if (near(pixel(x, y), rgb(UXColor::systemBlueColor()), 60)) ++n;
        return n;
    };
    EXPECT_GT(tinted(0), 20) << "the circled i";
    EXPECT_EQ(tinted(2), 0);
    auto cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    // The content gives up the button's 22 points, the 15 behind it and a gap of 8, which leaves
    // 320 - 45 = 275.
    EXPECT_EQ(cell->contentView()->frame().width(), 320 - (22 + 15 + 8)) << "the content ends 8 before the button";

    for (int64_t row : {0, 1, 2}) EXPECT_EQ(UXTestDriver::tapAccessoryButton(*table, {0, row}), row == 0) << "row " << row;
    // A row past the end is reported as not tapped instead of failing, and it must not reach the
    // delegate either.
    EXPECT_FALSE(UXTestDriver::tapAccessoryButton(*table, {0, 3})) << "no such row";
    // One entry after four attempts: only the detail button calls the delegate, and it does so
    // once.
    EXPECT_EQ(rows->tapped, std::vector<int64_t>{0});
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt) << "the tap selects nothing";
}
