// A 50-page Letter report: sections with titles, separators between their
// items, a two-column block on every item and text flowed across labels, a
// page-number footer. Reports the whole generation and, as "dry run share",
// the share of it spent counting pages.

#include <benchmark/benchmark.h>

#include <chrono>

#include "health/Reports/XJReport.h"
#include "health/Reports/XJReportColumnsContentView.h"
#include "health/Reports/XJReportContent.h"
#include "health/Reports/XJReportTextHelper.h"

namespace {

// Builds a synthetic report from content blocks whose render handlers do the drawing, then times
// counting its pages and generating it. The handlers capture text, height and index by value,
// because they run long after the building functions have returned. The two timings use two
// separately built reports, so a page count kept by the first cannot shorten the second. Building
// stays outside both timed spans.
std::shared_ptr<XJReportBlockContent> labelled(const std::string& text, double height) {
    auto content = XJReportBlockContent::blockContentWithName(text);
    content->setHeight(height);
    content->setMinimumHeightNeeded(height);
    content->setRenderHandler([text, height](XJReport& report, XJReportBlockContent&, bool) {
        report.prepareToDrawHeight(height);
        auto label = XJReportLabel::initWithFrame({0, 0, 500, height});
        label->setText(text);
        report.drawView(*label);
    });
    return content;
}

std::shared_ptr<XJReportBlockContent> item(int index) {
    auto content = XJReportBlockContent::blockContentWithName("item");
    // Sixty is the least room the block asks for, not its full height: the columns and the flowed
    // note can need more, so the handler turns pages itself.
    content->setMinimumHeightNeeded(60);
    content->setRenderHandler([index](XJReport& report, XJReportBlockContent&, bool) {
        auto columns = XJReportColumnsContentView::initWithColumns(2);
        columns->setWidth(report.pageSize().width);
        auto left = XJReportLabel::initWithFrame({0, 0, 100, 20});
        left->setText("Reading " + std::to_string(index));
        auto right = XJReportLabel::initWithFrame({0, 0, 100, 20});
        right->setText(std::to_string(60 + index % 40) + " count/min");
        columns->addViewOnColumn(left, 0);
        columns->addViewOnColumn(right, 1);
        columns->fitContents();
        report.prepareToDrawView(*columns);
        report.drawView(*columns);
        std::string note;
        for (int w = 0; w < 60; ++w) note += "note" + std::to_string(w) + " ";
        auto helper = XJReportTextHelper::initWithStringFont(note, UXFont::systemFontOfSize(10));
        // Each pass hands the helper the rest of the page and draws the label it returns, until
        // the text is used up. The page is turned first when under 20 points remain, since a strip
        // too low for a line might take no text and the loop would not advance.
        while (!helper->allTextUsed()) {
            if (report.remainingPageContentHeight() < 20) report.beginNextPage();
            auto label = helper->labelWithSize({532, report.remainingPageContentHeight()});
            report.drawView(*label);
        }
    });
    return content;
}

std::shared_ptr<XJReport> makeReport() {
    auto report = XJReport::reportWithLetterPageSize();
    auto footer = XJReportBlockContent::blockContentWithName("footer");
    footer->setHeight(20);
    footer->setRenderHandler([](XJReport& r, XJReportBlockContent&, bool) {
        auto label = XJReportLabel::initWithFrame({0, 0, 200, 20});
        // The current page counts from 0, hence the 1 added. The total is asked for while a page
        // is being drawn, so the footer depends on the page count as well as on its own page.
        label->setText("Page " + std::to_string(r.currentPage() + 1) + " of " + std::to_string(r.totalPages()));
        r.drawView(*label);
    });
    report->unshiftFooterContent(footer);
    for (int s = 0; s < 57; ++s) {
        auto section = XJReportSectionContent::init();
        section->setTitleContent(labelled("Section " + std::to_string(s), 30));
        std::vector<std::shared_ptr<XJReportContent>> items;
        // Items are numbered through the whole report: item 3 of section 2 is 2 * 7 + 3 = 17, and
        // the last is 56 * 7 + 6 = 398.
        for (int i = 0; i < 7; ++i) items.push_back(item(s * 7 + i));
        section->setContents(items);
        report->addContent(section);
    }
    return report;
}

void BM_ReportOfFiftyPages(benchmark::State& state) {
    double total = 0, dry = 0;
    int64_t pages = 0;
    for (auto _ : state) {
        auto counting = makeReport();
        const auto a = std::chrono::steady_clock::now();
        pages = counting->totalPages();
        dry += std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
        auto report = makeReport();
        const auto b = std::chrono::steady_clock::now();
        report->createReportWithCompletionHandler([](const std::shared_ptr<KQData>& data) { benchmark::DoNotOptimize(data); });
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - b).count();
    }
    state.counters["pages"] = static_cast<double>(pages);
    // Both sums cover the same passes, so 20 ms of counting against 50 ms of generation gives 0.4.
    // A total of 0 gives 0 instead of a division by zero.
    state.counters["dry run share"] = total > 0 ? dry / total : 0;
}
BENCHMARK(BM_ReportOfFiftyPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
