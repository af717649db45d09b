// The report engine: page decisions made alike in the dry run and the
// drawing pass (checked against the PDF with pdfinfo and pdftotext), the
// section, separator and cursor rules, columns, the text helper, every
// requirement's message and the two failure paths.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "health/Reports/XJReport.h"
#include "health/Reports/XJReportColumnsContentView.h"
#include "health/Reports/XJReportContent.h"
#include "health/Reports/XJReportTextHelper.h"
#include "platform/core/KQAbstractMethod.h"
#include "platform/core/KQException.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"

namespace {

using ContentRef = std::shared_ptr<XJReportContent>;

// A block that takes `height` points, drawing a label with `text` when asked.
std::shared_ptr<XJReportBlockContent> block(const std::string& text, double height, double minimum = -1,
                                            std::vector<std::string>* journal = nullptr, bool prepares = true) {
    auto content = XJReportBlockContent::blockContentWithName(text);
    content->setHeight(height);
    // A negative minimum means the caller gave none, so the full height is declared as the minimum
    // too: block("a", 300) asks for 300 points on both counts.
    content->setMinimumHeightNeeded(minimum < 0 ? height : minimum);
    // The handler runs in the counting pass and again in the drawing pass, after this function has
    // returned, so it captures the text and height by value. The journal is a bare pointer, and
    // the vector behind it has to outlive the report's passes.
    content->setRenderHandler([text, height, journal, prepares](XJReport& report, XJReportBlockContent&, bool draw) {
        // Asking for the height first lets the report break the page before the label is placed. A
        // block made with `prepares` false draws at the cursor as it stands.
        if (prepares) report.prepareToDrawHeight(height);
        // The entry is written after a possible page break and before the label is drawn, so it
        // records the top of the block. Pages count from 0 and y loses its fraction: the second of
        // two 300-point blocks on the first page gives "p0 y300".
        if (journal)
            journal->push_back(text + (draw ? " draw p" : " dry p") + std::to_string(report.currentPage()) + " y" +
                               std::to_string(static_cast<int>(report.cursor().y)));
        auto label = XJReportLabel::initWithFrame({0, 0, 500, height});
        label->setText(text);
        report.drawView(*label);
    });
    return content;
}

// Returns what the command writes to standard output. The exit status is dropped and a pipe that
// can't be opened gives an empty string, so a missing tool shows up in the calling test as text
// not found or a page count of -1. Error output is included where the command redirects it with
// 2>&1.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
        pclose(pipe);
    }
    return out;
}

// Fixture for tests that generate a report in memory, write it below the test environment's root
// and read it back with command line PDF tools, so that pages and text are compared with what a
// separate reader finds.
class XJReportTest : public KQTestEnvironment {
protected:
    // Runs the whole generation and returns the data given to the completion handler. The handler
    // writes to locals by reference and the count is checked straight after the call, so
    // completion has to arrive exactly once and before createReportWithCompletionHandler returns,
    // on the failure paths as well.
    std::shared_ptr<KQData> generate(const std::shared_ptr<XJReport>& report) {
        std::shared_ptr<KQData> received;
        int calls = 0;
        report->createReportWithCompletionHandler([&](const std::shared_ptr<KQData>& data) {
            received = data;
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return received;
    }
    // The path is the same for each call, so a later report in the same test overwrites the
    // earlier one.
    std::string writePDF(const KQData& data) {
        const std::string path = root() + "/report.pdf";
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the bytes are written out before a tool opens the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                    static_cast<std::streamsize>(data.size()));
        return path;
    }
    // Pages count from 1 here, as pdftotext counts them, while currentPage() counts from 0: the
    // journal's p0 is page 1 in this call.
    std::string pageText(const std::string& path, int page) {
        return run("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path + "' - 2>/dev/null");
    }
    // Reads the number after the six characters of "Pages:". stoll skips the padding, so "Pages:
    // 4" gives 4; output without the label gives -1, which equals no real page count.
    static int64_t pdfPages(const std::string& info) {
        const auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoll(info.substr(at + 6));
    }
    // Returns the reason so that it can be compared as text. An action that raises nothing gives
    // the marker string, which makes the comparison fail readably; exceptions of other types pass
    // through.
    static std::string expectRaises(const std::function<void()>& action) {
        try {
            action();
        } catch (const KQException& e) {
            return e.reason();
        }
        return "(nothing raised)";
    }
};

TEST_F(XJReportTest, TheDryRunAndTheDrawingPassBreakPagesAlike) {
    auto report = XJReport::reportWithLetterPageSize();
    auto footer = XJReportBlockContent::blockContentWithName("footer");
    footer->setHeight(20);
    // The footer needs the total while pages are still being drawn, which is what the counting
    // pass provides. currentPage() starts at 0, hence the + 1 for the printed number.
    footer->setRenderHandler([](XJReport& r, XJReportBlockContent&, bool) {
        auto label = XJReportLabel::initWithFrame({0, 0, 300, 20});
        label->setText("Page " + std::to_string(r.currentPage() + 1) + " of " + std::to_string(r.totalPages()));
        r.drawView(*label);
    });
    report->unshiftFooterContent(footer);
    std::vector<std::string> journal;
    // Two entries use 600 of a page's 772 points and the 172 left are too few for a third, so
    // seven entries fill three pages and leave Entry6 alone on the fourth.
    for (int i = 0; i < 7; ++i) report->addContent(block("Entry" + std::to_string(i), 300, -1, &journal));
    auto data = generate(report);
    // 772 points a page: two 300-point entries each.
    EXPECT_EQ(report->totalPages(), 4);
    std::vector<std::string> dry, drawn;
    // Splits the journal by pass. The comparison below starts at " p", so "Entry3 dry p1 y300" and
    // "Entry3 draw p1 y300" both come down to " p1 y300".
    for (const auto& line : journal) (line.find(" dry ") != std::string::npos ? dry : drawn).push_back(line);
    ASSERT_EQ(dry.size(), drawn.size());
    // The same page and place for every entry in both passes.
    for (size_t i = 0; i < dry.size(); ++i)
        EXPECT_EQ(dry[i].substr(dry[i].find(" p")), drawn[i].substr(drawn[i].find(" p"))) << i;
    const std::string path = writePDF(*data);
    const std::string info = run("pdfinfo '" + path + "' 2>&1");
    EXPECT_EQ(pdfPages(info), report->totalPages()) << info;
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
    EXPECT_NE(pageText(path, 4).find("Page 4 of 4"), std::string::npos);
    EXPECT_NE(pageText(path, 4).find("Entry6"), std::string::npos);
    // Vector commands only.
    const std::string images = run("pdfimages -list '" + path + "' 2>&1");
    EXPECT_EQ(images.find("image"), images.rfind("image")) << images;  // the column heading only
    // Two lines are the listing's heading and the rule beneath it; an image in the document would
    // add a row.
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images;
}

TEST_F(XJReportTest, AContentExactlyTheRemainingHeightStaysAndOnePointMoreBreaks) {
    // 392 + 400 is exactly the 792 points of a letter page and stays on it; 401 is one point over
    // and moves the second block to a new page.
    for (double extra : {0.0, 1.0}) {
        auto report = XJReport::reportWithLetterPageSize();
        report->addContent(block("first", 392));
        report->addContent(block("second", 400 + extra));
        // Asking for the total is enough to run the counting pass, so this test never generates a
        // document.
        EXPECT_EQ(report->totalPages(), extra == 0 ? 1 : 2) << extra;
    }
    auto empty = XJReport::reportWithLetterPageSize();
    EXPECT_EQ(empty->totalPages(), 1);
}

TEST_F(XJReportTest, ASectionKeepsItsTitleWithItsFirstItemAndRepeatsItOnContinuationPages) {
    auto report = XJReport::reportWithLetterPageSize();
    report->addContent(block("Opening", 700));
    auto section = XJReportSectionContent::init();
    section->setTitleContent(block("SectionTitle", 40));
    std::vector<ContentRef> items;
    // Under the 40-point title a page has 752 points, room for two 300-point items but not three.
    // Five items therefore take pages 2, 3 and 4, which with the opening's page makes four.
    for (int i = 0; i < 5; ++i) items.push_back(block("Item" + std::to_string(i), 300));
    section->setContents(items);
    report->addContent(section);
    // A starting value the handler would not produce, so the check for 0 below also fails if the
    // handler did not run.
    size_t headersAfter = 99;
    // This content has no height and draws nothing. It looks at the header list once the section
    // is done, to show that the repeated title was taken off again.
    auto after = XJReportBlockContent::blockContentWithName("after");
    after->setRenderHandler([&](XJReport& r, XJReportBlockContent&, bool) { headersAfter = r.headerContents().size(); });
    report->addContent(after);
    // The title's 40 plus the first item's 300. The four later items don't count, since they may
    // go to later pages.
    EXPECT_DOUBLE_EQ(section->minimumHeightNeeded(), 340);
    auto data = generate(report);
    EXPECT_EQ(headersAfter, 0u);
    ASSERT_EQ(report->totalPages(), 4);
    const std::string path = writePDF(*data);
    // Page 1: the opening only (92 points left is less than the title and first item).
    EXPECT_EQ(pageText(path, 1).find("SectionTitle"), std::string::npos);
    for (int page = 2; page <= 4; ++page) {
        const std::string text = pageText(path, page);
        const auto title = text.find("SectionTitle");
        ASSERT_NE(title, std::string::npos) << page;
        EXPECT_LT(title, text.find("Item")) << page << text;
        // A second match would mean the title was drawn both as the page's header and by the
        // section itself.
        EXPECT_EQ(text.find("SectionTitle", title + 1), std::string::npos) << page;
    }
    EXPECT_EQ(pdfPages(run("pdfinfo '" + path + "'")), 4);
    // An empty section needs no room.
    EXPECT_DOUBLE_EQ(XJReportSectionContent::init()->minimumHeightNeeded(), 0);
}

TEST_F(XJReportTest, SeparatorsFallBetweenItemsOnlyWhenTenPointsRemain) {
    struct Case {
        // A positive value is the height of item a. A negative one stands for an opening block of
        // that size, with a fixed at 200: -487 leaves 305 points, just enough for the 300 that the
        // title and a need, so the section still starts on page 0.
        double firstItem;
        std::vector<std::string> expected;
    } cases[] = {
        // 792 − 100 (title) = 692 free: the second item starts 10 below the first.
        {200, {"a dry p0 y100", "b dry p0 y310", "c dry p0 y420"}},
        // After a 487-point opening, 5 points are left after a: no separator, b breaks to page 1 under the title.
        {-487, {"a dry p0 y587", "b dry p1 y100", "c dry p1 y210"}},
    };
    for (const auto& c : cases) {
        auto report = XJReport::reportWithLetterPageSize();
        std::vector<std::string> journal;
        if (c.firstItem < 0) report->addContent(block("opening", -c.firstItem));
        auto section = XJReportSectionContent::init();
        section->setTitleContent(block("title", 100));
        section->setContents({block("a", c.firstItem < 0 ? 200 : c.firstItem, -1, &journal), block("b", 100, -1, &journal),
                              block("c", 100, -1, &journal)});
        report->addContent(section);
        report->addContent(block("tail", 10, -1, &journal));
        // Runs the counting pass alone, which is why the expected entries say "dry".
        report->totalPages();
        journal.pop_back();  // the tail directly after c: no separator after the last item
        EXPECT_EQ(journal, c.expected);
    }
    // A section with a single item gets no separator: x covers 10 to 60 and the tail starts at 60,
    // not at 70.
    auto report = XJReport::reportWithLetterPageSize();
    std::vector<std::string> journal;
    auto section = XJReportSectionContent::init();
    section->setTitleContent(block("title", 10));
    section->setContents({block("x", 50, -1, &journal)});
    report->addContent(section);
    report->addContent(block("tail", 10, -1, &journal));
    report->totalPages();
    EXPECT_EQ(journal, (std::vector<std::string>{"x dry p0 y10", "tail dry p0 y60"}));
    // The hairline: from 50 in to the page's right edge, at the foot of the 10-point band.
    auto separator = XJReportSeparatorContent::init();
    EXPECT_EQ(separator->height(), 10);
    separator->view()->setFrame({0, 0, 612, 10});
    // No report draws this separator, so its layout is requested and carried out by hand before
    // the line's frame is read.
    separator->view()->setNeedsLayout();
    separator->view()->layoutIfNeeded();
    EXPECT_EQ(separator->view()->lineView()->frame(), (GRRect{50, 9.5, 592, 0.5}));
}

TEST_F(XJReportTest, LocationOfPointAndCursorValidityAtEachBoundary) {
    for (bool withFooter : {true, false}) {
        auto report = XJReport::reportWithLetterPageSize();
        report->pushHeaderContent(block("h", 50));
        if (withFooter) report->unshiftFooterContent(block("f", 40));
        // 792 less the 50-point header and the 40-point footer gives 702; without the footer it is
        // 742.
        const double content = withFooter ? 702 : 742;
        // The answers are 1 for the header, 2 for the content, 3 for the footer and 0 for none. An
        // edge belongs to the area below it: y 50 is content and y 752 is footer. Without a footer
        // the content runs up to 792, which is already outside. A negative y still counts as
        // header.
        struct Case {
            double y;
            int64_t location;
        } cases[] = {{-1, 1}, {0, 1}, {49.5, 1}, {50, 2}, {50 + content - 0.5, 2}, {50 + content, withFooter ? 3 : 0},
                     {791.5, withFooter ? 3 : 2}, {792, 0}, {900, 0}};
        for (const auto& c : cases) EXPECT_EQ(report->locationOfPoint({10, c.y}), c.location) << withFooter << " " << c.y;
    }
    auto report = XJReport::reportWithLetterPageSize();
    // Valid points run from 0 up to but not including 612 across and 792 down. setCursor accepts a
    // point outside the page, and isCursorValid is what tells the caller.
    struct Cursor {
        GRPoint point;
        bool valid;
    } cursors[] = {{{0, 0}, true}, {{611.5, 791.5}, true}, {{612, 10}, false}, {{10, 792}, false}, {{-1, 10}, false},
                   {{10, -0.5}, false}};
    for (const auto& c : cursors) {
        report->setCursor(c.point);
        EXPECT_EQ(report->isCursorValid(), c.valid) << c.point;
    }
    report->setCursor({0, 0});
    report->moveCursorDown(12);
    report->moveCursorRight(7);
    EXPECT_EQ(report->cursor(), (GRPoint{7, 12}));
}

TEST_F(XJReportTest, ColumnsShareTheWidthAndASpanningViewPushesTheNextBelowIt) {
    auto columns = XJReportColumnsContentView::initWithColumns(2);
    columns->setWidth(612);
    // The usable 532 points are 612 less 50 on the left and 30 on the right. With the starting
    // spacing of 18 a column gets (532 − 18) / 2 = 257, and with 30 it gets (532 − 30) / 2 = 251.
    EXPECT_DOUBLE_EQ(columns->widthOfColumn(0), 257);
    EXPECT_DOUBLE_EQ(columns->widthOfColumn(1), 257);
    EXPECT_DOUBLE_EQ(columns->widthFromColumnToColumn(0, 1), 532);
    columns->setSpacing(30);
    EXPECT_DOUBLE_EQ(columns->widthOfColumn(0), 251);
    columns->setSpacing(18);

    auto left = UXView::initWithFrame({0, 0, 10, 40});
    auto wide = UXView::initWithFrame({0, 0, 10, 25});
    auto next = UXView::initWithFrame({0, 0, 10, 15});
    columns->addViewOnColumn(left, 0);
    // A spanning view needs a top that is clear in both columns, so it starts at 40, below the
    // left view, although column 1 is still empty. It ends at 65, where the next view starts, and
    // 65 + 15 makes column 1 80 points high.
    columns->addViewOnColumnToColumn(wide, 0, 1);
    columns->addViewOnColumn(next, 1);
    columns->addSpacerOnColumn(0);
    columns->fitContents();
    // The frame is relative to the container, so x is 0 here and the 50-point margin shows in the
    // container's own frame. The width of 10 given at creation gives way to that of the two
    // columns, while the height of 25 is kept.
    EXPECT_EQ(wide->frame(), (GRRect{0, 40, 532, 25}));
    EXPECT_EQ(next->frame().origin.y, 65);
    EXPECT_DOUBLE_EQ(columns->heightOfColumn(1), 80);
    EXPECT_DOUBLE_EQ(columns->heightOfColumn(0), 73);  // the 8-point spacer under the wide view
    // One view was added to column 1 alone, yet it counts two: the spanning view takes an entry
    // there as well.
    EXPECT_EQ(columns->columnSubviews().at(columns->columnViews()[1].get()).size(), 2u);
    // The view hugs its tallest column inside the margins.
    EXPECT_DOUBLE_EQ(columns->frame().height(), 10 + 80);
    EXPECT_EQ(columns->columnContainerView()->frame(), (GRRect{50, 10, 532, 80}));
    EXPECT_DOUBLE_EQ(XJReportColumnsContentView::initWithColumns(3)->heightOfColumn(2), 0);
}

TEST_F(XJReportTest, TheTextHelpersLabelsJoinedGiveTheWholeString) {
    std::string text;
    // A line break replaces the space after each seventeenth word, so the labels have to keep both
    // kinds of white space at their edges for the joined text to match.
    for (int i = 0; i < 120; ++i) text += "word" + std::to_string(i) + (i % 17 == 16 ? "\n" : " ");
    text += "end";
    auto font = UXFont::systemFontOfSize(12);
    auto helper = XJReportTextHelper::initWithStringFont(text, font);
    EXPECT_FALSE(helper->allTextUsed());
    EXPECT_TRUE(helper->layoutManager()->allowsNonContiguousLayout());
    std::string joined;
    int labels = 0;
    // The limit of 50 turns a helper that makes no progress into a failed comparison instead of an
    // endless loop.
    while (!helper->allTextUsed() && labels < 50) {
        auto label = helper->labelWithSize({200, 100});
        joined += label->text().value_or("");
        EXPECT_LE(label->frame().width(), 200);
        EXPECT_LE(label->frame().height(), 100);
        EXPECT_EQ(label->frame().height(), std::ceil(label->frame().height()));
        EXPECT_EQ(label->numberOfLines(), 0);
        EXPECT_EQ(label->font(), font);
        ++labels;
    }
    EXPECT_EQ(joined, text);
    // Shows that the text was really split; one label holding everything would pass the join
    // without testing it.
    EXPECT_GT(labels, 2);
    EXPECT_EQ(helper->usedLength(), text.size());
    // An empty string and a missing one are treated alike: there is nothing to lay out, so a loop
    // on allTextUsed() ends before its first label.
    for (auto missing : {std::optional<std::string>(""), std::optional<std::string>()}) {
        auto empty = XJReportTextHelper::initWithStringFont(missing, font);
        EXPECT_TRUE(empty->allTextUsed());
        EXPECT_EQ(empty->string(), "");
    }
}

TEST_F(XJReportTest, FlowedTextIsDrawnWhereItWasLaidOutAndEveryWordExtracts) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "alpha" + std::to_string(i) + " ";
    auto report = XJReport::reportWithLetterPageSize();
    auto helper = XJReportTextHelper::initWithStringFont(text, UXFont::systemFontOfSize(11));
    auto flow = XJReportBlockContent::blockContentWithName("flow");
    // The content declares no height and does its own paging, so the page count is right only if
    // the handler reaches the same breaks with `draw` false as with `draw` true.
    flow->setRenderHandler([helper](XJReport& r, XJReportBlockContent&, bool draw) {
        // Each pass flows its own copy, so both lay out the same labels.
        auto pass = XJReportTextHelper::initWithStringFont(helper->string(), helper->font());
        while (!pass->allTextUsed()) {
            // In a very low strip a label might hold no line at all, and drawView refuses a view
            // of 0 height. Moving on below 30 points avoids that.
            if (r.remainingPageContentHeight() < 30) r.beginNextPage();
            auto label = pass->labelWithSize({532, r.remainingPageContentHeight()});
            (void)draw;
            // The loop relies on drawing to move the cursor down past the label; that is what
            // reduces the remaining height and leads to the next page.
            r.drawView(*label);
        }
    });
    report->addContent(flow);
    auto data = generate(report);
    const std::string path = writePDF(*data);
    const std::string all = run("pdftotext '" + path + "' - 2>/dev/null");
    // Every word, in order, and nothing else.
    auto words = [](const std::string& from) {
        // Splitting on white space makes the comparison independent of where lines wrapped and
        // pages ended.
        std::vector<std::string> out;
        std::istringstream stream(from);
        for (std::string word; stream >> word;) out.push_back(word);
        return out;
    };
    EXPECT_EQ(words(all), words(text));
    EXPECT_EQ(pdfPages(run("pdfinfo '" + path + "'")), report->totalPages());
    EXPECT_GE(report->totalPages(), 2);
}

TEST_F(XJReportTest, EveryRequirementRaisesWithItsMessage) {
    auto report = XJReport::reportWithLetterPageSize();
    auto flat = XJReportBlockContent::blockContentWithName("flat");
    auto columns = XJReportColumnsContentView::initWithColumns(2);
    auto view = UXView::initWithFrame({});
    const std::string name = view->description();
    // The cases share one report and one column view, so a refused call has to leave them
    // unchanged: the rejected header keeps the list empty for the pop after it. Some cases also
    // fix the order of the checks. Columns 2 to 1 are both out of range and reversed, and the
    // range message wins.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { report->pushHeaderContent(flat); }, "Header content must have a non-zero height"},
        {[&] { report->popHeaderContent(); }, "Can not pop, header contents is empty"},
        {[&] { report->unshiftFooterContent(flat); }, "Footer content must have a non-zero height"},
        {[&] { report->shiftFooterContent(); }, "Can not shift, footer contents is empty"},
        {[&] { report->context(); }, "Drawing operations can only occur while drawing"},
        {[&] { report->prepareToDrawHeight(793); }, "Can not draw content larger than the page"},
        {[&] { report->drawView(*UXView::initWithFrame({})); }, "Rendered views must never have 0 height"},
        {[&] { XJReportBlockContent::blockContentWithName("loose")->report(); }, "This report content's report was not set"},
        {[&] { columns->addViewOnColumn(view, 2); }, "Can not add view " + name + " to out of range column 2"},
        {[&] { columns->addViewOnColumnToColumn(view, 2, 3); }, "Can not add view " + name + " starting at out of range column 2"},
        {[&] { columns->addViewOnColumnToColumn(view, 0, 5); }, "Can not add view " + name + " ending at out of range column 5"},
        {[&] { columns->addViewOnColumnToColumn(view, 1, 1); }, "Starting column must be before ending column"},
        {[&] { columns->widthOfColumn(2); }, "Column index 2 is out of range"},
        {[&] { columns->heightOfColumn(3); }, "Column index 3 is out of range"},
        {[&] { columns->widthFromColumnToColumn(2, 1); }, "Start column 2 is out of range"},
        {[&] { columns->widthFromColumnToColumn(0, 2); }, "End column 2 is out of range"},
        {[&] { columns->widthFromColumnToColumn(1, 0); }, "Starting column must be before ending column"},
    };
    for (const auto& [action, message] : cases) EXPECT_EQ(expectRaises(action), message);
    // Generating closes the report to further content, and currentlyGenerating() stays true after
    // completion, so one report serves for one generation.
    generate(report);
    EXPECT_EQ(expectRaises([&] { report->addContent(block("late", 10)); }),
              "All content must be added before calling `createReportWithCompletionHandler:`");
    EXPECT_TRUE(report->currentlyGenerating());
    try {
        // The base class has no rendering of its own. The exception is told by its name and not
        // its reason, and ADD_FAILURE covers a call that returns normally.
        XJReportContent::init()->renderAndDraw(true);
        ADD_FAILURE();
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQAbstractMethodException);
    }
    // Document info goes in before drawing and is honoured.
    auto titled = XJReport::reportWithLetterPageSize();
    titled->setDocumentInfo(KQDictionary{{"Title", "Health Summary"}, {"Author", "Rivora"}});
    titled->addContent(block("body", 20));
    const std::string path = writePDF(*generate(titled));
    const std::string info = run("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Health Summary"), std::string::npos) << info;
    // The drawing flag is set by hand to reach the state in which document information is refused.
    // The raise leaves it on, so it is put back afterwards.
    EXPECT_EQ(expectRaises([&] {
                  titled->setIsDrawing(true);
                  titled->setDocumentInfo(std::nullopt);
              }),
              "Document info has already been applied to the PDF");
    titled->setIsDrawing(false);
}

TEST_F(XJReportTest, AFailedCountHandsOverTheEmptyBufferAndAFailedDrawingAPartialOne) {
    auto failing = [](bool whenDrawing) {
        auto content = XJReportBlockContent::blockContentWithName("broken");
        // Raises on page 1 of the chosen pass and otherwise moves to the next page. Of the two
        // such contents added below, the first runs on page 0 and moves on, and the second runs on
        // page 1 and raises, so the failure comes after one finished page.
        content->setRenderHandler([whenDrawing](XJReport& r, XJReportBlockContent&, bool draw) {
            if (draw == whenDrawing && r.currentPage() == 1) KQ_RAISE(KQGenericException, "content broke");
            r.beginNextPage();
        });
        return content;
    };
    for (bool whenDrawing : {false, true}) {
        log().clear();
        auto report = XJReport::reportWithLetterPageSize();
        report->addContent(block("before", 100));
        report->addContent(failing(whenDrawing));
        report->addContent(failing(whenDrawing));
        auto data = generate(report);
        // A failed generation still hands over a data object; the two failures differ in whether
        // it holds bytes.
        ASSERT_TRUE(data);
        const std::string expected = whenDrawing ? "[Report] Error during generation: content broke"
                                                 : "[Report] Error while determining total pages: content broke";
        bool found = false;
        for (const auto& line : log().lines())
            if (line.publicText == expected && line.level == KQLogLevel::Error) found = true;
        EXPECT_TRUE(found) << expected;
        if (!whenDrawing) {
            EXPECT_TRUE(data->empty());
        } else {
            ASSERT_FALSE(data->empty());
            const std::string path = writePDF(*data);
            // The first page was finished and the second was open when the content raised, and the
            // document can still be read with both.
            EXPECT_EQ(pdfPages(run("pdfinfo '" + path + "'")), 2);
            EXPECT_NE(pageText(path, 1).find("before"), std::string::npos);
        }
        // Both failure paths have to leave the drawing state and let go of the handler, which
        // would otherwise keep whatever it captured for as long as the report lives.
        EXPECT_FALSE(report->isDrawing());
        EXPECT_FALSE(report->completionHandler());
    }
    // Header and footer fill the page: one page without a dry run, and the first content fails to fit.
    log().clear();
    auto full = XJReport::reportWithLetterPageSize();
    // 700 + 92 takes up the full 792 points, so even a 1-point body is larger than the room
    // between header and footer. The header skips prepareToDrawHeight, and its text is already on
    // the page when the body fails.
    full->pushHeaderContent(block("head", 700, -1, nullptr, false));
    full->unshiftFooterContent(block("foot", 92));
    full->addContent(block("body", 1));
    auto data = generate(full);
    EXPECT_EQ(full->totalPages(), 1);
    EXPECT_TRUE(log().containsLine("[Report] Error during generation: Can not draw content larger than the page"));
    EXPECT_NE(pageText(writePDF(*data), 1).find("head"), std::string::npos);
}

// Header and footer prepare their height as any content does; the footer, with nothing left below it, breaks no page.
TEST_F(XJReportTest, AReportWithoutBodyContentsIsOnePageWithItsHeaderAndFooter) {
    auto report = XJReport::reportWithLetterPageSize();
    report->pushHeaderContent(block("TopLine", 30));
    report->unshiftFooterContent(block("BottomLine", 30));
    auto data = generate(report);
    EXPECT_EQ(report->totalPages(), 1);
    const std::string path = writePDF(*data);
    EXPECT_EQ(pdfPages(run("pdfinfo '" + path + "'")), 1);
    const std::string text = pageText(path, 1);
    ASSERT_NE(text.find("TopLine"), std::string::npos) << text;
    // Order in the extracted text stands for position on the page: the header's line has to come
    // out before the footer's.
    EXPECT_LT(text.find("TopLine"), text.find("BottomLine"));
}

}  // namespace
