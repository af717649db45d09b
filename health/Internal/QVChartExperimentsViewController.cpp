/*
 * Runs an internal screen for trying out health charts and builds single experiment charts by
 * name. A table section keeps the chart controllers it creates, shows their views in rows, and
 * offers actions that feed new samples to a heartbeat chart or switch a heart rate overlay. The
 * samples are text tables, parsed again on each update. The position in the tables and the state
 * of the switch are globals, so section instances share them and they outlast a section until they
 * are reset. Set-up must run before the rows have a chart to show.
 */
#include "health/Internal/QVChartExperimentsViewController.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "health/Internal/QVActivityQueryTestController.h"
#include "health/Internal/QVChartExperimentsCharts.h"
#include "health/Internal/QVChartExperimentsTachogram.h"
#include "health/Internal/QVStackedSeriesExperiment.h"
#include "health/InteractiveCharts/QVInteractiveChartHeartRateViewController.h"
#include "health/QVProfile.h"
#include "platform/core/KQString.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(QVChartExperimentsChartSection)
KQ_REGISTER_CLASS(QVChartExperimentsViewController)

namespace {

// A page for a graph controller whose view is the graph itself: the graph
// cannot keep its own axes clear of the bars, so the page lays it out in the
// part the bars leave open.
class QVChartExperimentsGraphPage : public UXViewController {
public:
    static std::shared_ptr<QVChartExperimentsGraphPage> initWithGraphControllerMinimumSize(std::shared_ptr<UXViewController> graph,
                                                                                          GRSize minimumSize) {
        std::shared_ptr<QVChartExperimentsGraphPage> page(new QVChartExperimentsGraphPage());
        page->graph_ = std::move(graph);
        page->minimumSize_ = minimumSize;
        return page;
    }
    // The graph's controller becomes a child before its view enters this page, and is told about
    // its parent last, which is the order view controller containment expects. shared_from_this
    // requires that a shared_ptr already owns the page, as the factory above ensures.
    void viewDidLoad() override {
        UXViewController::viewDidLoad();
        view()->setBackgroundColor(UXColor::whiteColor());
        addChildViewController(graph_);
        view()->addSubview(graph_->view());
        graph_->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    }
    // Sets the frame on each layout pass, so changed bounds or bars are picked up. With bounds of
    // 400 by 800, insets of 64 and 49 and a minimum height of 300, the graph gets y 64 and height
    // 687. If the minimum were 700, the height would be 700 and the graph would reach 13 points
    // into the bottom inset. The side insets are not applied.
    void viewWillLayoutSubviews() override {
        UXViewController::viewWillLayoutSubviews();
        const GRRect bounds = view()->bounds();
        const UXEdgeInsets safe = view()->safeAreaInsets();
        // The safe area, but never smaller than the graph asks to be drawn at.
        graph_->view()->setFrame({0, safe.top, std::max(bounds.width(), minimumSize_.width),
                                  std::max(bounds.height() - safe.top - safe.bottom, minimumSize_.height)});
    }

private:
    std::shared_ptr<UXViewController> graph_;
    GRSize minimumSize_{};
};

// Position of the next sample in each table, and whether the next heart rate update shows the
// overlay.
std::atomic<int64_t> indexA{0};
std::atomic<int64_t> indexB{0};
std::atomic<bool> overlay{true};

}  // namespace

// Each string lists pairs of a time in seconds and a rate. The rate belongs to the interval since
// the previous time: from 1.018 to 1.728 is 0.71 s, and 60 / 0.71 is 84.51. A leading ! marks a
// pair that follows a gap. The pieces of a string are joined without a separator, so the space at
// the end of a piece matters: without it 84.27 and 7.407 would fuse into one token, the token
// count would turn odd and the parser would return no points.
const std::vector<std::string>& QVChartExperimentsChartSection::sampleTableA() {
    static const std::vector<std::string> table = {
        "1.018 110.7 1.728 84.51 2.436 84.75 3.162 82.64 3.871 84.63 4.569 85.96 5.279 84.51 5.989 84.51 6.701 84.27 "
        "7.407 84.99 8.101 86.46 8.814 84.15 9.547 81.86 10.26 84.15 10.98 83.33 11.69 84.51 12.42 82.19 13.15 82.19 "
        "13.87 83.33 14.6 82.19 15.31 84.51 16 86.96 16.71 84.51 17.44 82.19 18.17 82.19 18.88 84.51 19.59 84.51 "
        "20.31 83.33 21.04 82.19 21.79 80 22.55 78.95 23.3 80 24.05 80 24.81 78.95 25.58 77.92 26.35 77.92 27.12 77.92 "
        "27.89 77.92 28.68 75.95 29.44 78.95 30.2 78.95 30.94 81.08 31.7 78.95 32.43 82.19 33.14 84.51 33.87 82.19 "
        "34.6 82.19 35.32 83.33 36.03 84.51 36.72 86.96 37.42 85.71 38.11 86.96 38.79 88.24 39.48 86.96 40.17 86.96 "
        "40.85 88.24 41.52 89.55 42.19 89.55 42.86 89.55 43.55 86.96 44.26 84.51 44.95 86.96 45.65 85.71 46.36 84.51 "
        "47.07 84.51 47.77 85.71 48.47 85.71 49.17 85.71 49.88 84.51 50.59 84.51 51.28 86.96 51.98 85.71 52.68 85.71 "
        "53.38 85.71 54.1 83.33 54.84 81.08 55.57 82.19 56.28 84.51 56.98 85.71 57.69 84.51 58.41 83.33 59.13 83.33 "
        "59.83 85.71",
        "1.474 62 2.478 59.76 3.514 57.92 4.514 60 5.491 61.41 6.454 62.31 7.433 61.29 8.402 61.92 9.363 62.43 10.32 62.7 "
        "11.3 61.22 12.29 60.61 13.28 60.61 14.25 61.86 15.19 63.83 16.1 65.93 17.01 65.93 17.93 65.22 18.87 63.83 "
        "19.85 61.22 20.87 58.82 21.88 59.41 22.91 58.25 23.94 58.25 24.93 60.61 25.92 60.61 26.9 61.22 27.9 60 "
        "28.94 57.69 29.99 57.14 31.06 56.07 32.12 56.6 33.12 60 34.11 60.61 35.12 59.41 36.09 61.86 37.04 63.16 "
        "37.98 63.83 38.89 65.93 39.79 66.67 40.67 68.18 41.57 66.67 42.45 68.18 43.31 69.77 44.2 67.42 45.08 68.18 "
        "45.95 68.97 46.83 68.18 47.72 67.42 48.62 66.67 49.5 68.18 50.38 68.18 51.25 68.97 !56.35 67.51 57.22 68.97 "
        "58.1 68.18 58.98 68.18 59.85 68.97",
        "1.043 75 1.841 75.19 2.646 74.53 3.445 75.09 4.237 75.76 5.053 73.53 5.896 71.17 6.715 73.26 7.546 72.2 "
        "8.389 71.17 9.199 74.07 10.01 73.98 10.8 75.95 11.59 75.95 12.38 75.95 13.19 74.07 13.99 75 14.77 76.92 "
        "15.55 76.92 16.32 77.92 17.08 78.95 17.87 75.95 18.65 76.92 19.43 76.92 20.22 75.95 21.03 74.07 21.82 75.95 "
        "22.62 75 23.4 76.92 24.17 77.92 24.93 78.95 25.67 81.08 26.42 80 27.16 81.08 27.91 80 28.65 81.08 29.38 82.19 "
        "30.13 80 30.9 77.92 31.69 75.95 32.46 77.92 33.23 77.92 34 77.92 34.78 76.92 35.56 76.92 36.35 75.95 37.15 75 "
        "37.95 75 38.74 75.95 39.51 77.92 40.28 77.92 41.03 80 41.77 81.08 42.49 83.33 43.21 83.33 43.95 81.08 "
        "44.68 82.19 45.4 83.33 46.11 84.51 46.82 84.51 47.53 84.51 48.26 82.19 48.98 83.33 49.71 82.19 50.45 81.08 "
        "51.22 77.92 51.98 78.95 52.72 81.08 53.48 78.95 54.23 80 54.99 78.95 55.77 76.92 56.56 75.95 57.34 76.92 "
        "58.1 78.95 58.89 75.95 59.68 75.95",
        "1.042 44 2.476 41.84 3.92 41.55 5.287 43.89 6.608 45.42 7.896 46.58 9.231 44.94 10.56 45.15 !14.36 43.81 "
        "!18.33 41.86 19.69 44.12 21 45.8 22.27 47.24 23.51 48.39 24.8 46.51 !29.7 45.21 31 46.15 32.26 47.62 33.48 49.18 "
        "34.76 46.87 36.04 46.87 37.3 47.62 38.57 47.24 39.9 45.11 41.23 45.11 42.63 42.86 43.96 45.11 45.24 46.87 "
        "46.52 46.87 47.84 45.45 49.11 47.24 50.37 47.62 51.59 49.18 52.78 50.42 53.99 49.59 55.22 48.78 56.45 48.78 "
        "57.7 48 59.01 45.8",
        "1.274 55 2.341 56.23 3.383 57.58 4.391 59.52 5.387 60.24 6.357 61.86 7.377 58.82 8.407 58.25 9.405 60.12 "
        "10.4 60.3 11.37 61.86 12.38 59.41 13.4 58.82 14.78 51.55 15.84 56.44 !20.04 58.2 21.31 47.39 22.44 53.1 "
        "23.56 53.57 24.67 54.05 25.83 51.72 27.01 50.85 28.21 50 29.35 52.63 30.46 54.05 31.6 52.63 32.7 54.55 "
        "33.84 52.63 34.96 53.57 36.12 51.72 37.33 49.59 38.49 51.72 39.67 50.85 40.87 50 42.01 52.63 43.1 55.05 "
        "44.22 53.57 45.29 56.07 46.36 56.07 47.41 57.14 48.49 55.56 49.53 57.69 50.56 58.25 51.56 60 52.53 61.86 "
        "53.53 60 54.55 58.82 55.61 56.6 56.7 55.05 57.84 52.63 59 51.72",
        "1.376 92 2.037 90.77 2.716 88.37 3.386 89.55 4.055 89.69 4.713 91.19 5.375 90.63 6.026 92.17 6.685 91.05 "
        "7.333 92.59 7.973 93.75 8.617 93.17 9.261 93.17 9.899 94.04 10.55 92.17 11.2 92.31 11.84 93.75 12.49 92.31 "
        "13.13 93.75 13.76 95.24 14.38 96.77 15.01 95.24 15.66 92.31 16.3 93.75 16.93 95.24 17.56 95.24 18.21 92.31 "
        "18.87 90.91 19.52 92.31 20.18 90.91 20.82 93.75 21.46 93.75 22.11 92.31 22.76 92.31 23.41 92.31 24.05 93.75 "
        "24.68 95.24 25.31 95.24 25.94 95.24 26.56 96.77 27.17 98.36 27.77 100 28.39 96.77 29.02 95.24 !32.41 95.37 "
        "33.04 95.24 33.68 93.75 34.31 95.24 34.94 95.24 35.59 92.31 36.23 93.75 36.88 92.31 37.54 90.91 38.2 90.91 "
        "38.87 89.55 39.55 88.24 40.22 89.55 40.88 90.91 41.55 89.55 42.21 90.91 42.89 88.24 43.57 88.24 44.23 90.91 "
        "44.89 90.91 !48.5 90.21 49.17 89.55 49.85 88.24 50.51 90.91 51.18 89.55 51.86 88.24 52.52 90.91 53.19 89.55 "
        "53.84 92.31 54.5 90.91 55.14 93.75 55.77 95.24 56.39 96.77 57 98.36 57.62 96.77 58.23 98.36 58.84 98.36 "
        "59.45 98.36",
        "1.094 68 2.007 65.72 2.922 65.57 3.864 63.69 4.831 62.05 5.794 62.31 6.724 64.52 7.677 62.96 8.644 62.05 "
        "!13.96 63.31 !17.89 64.16 !20.91 66.93 21.78 68.97 22.67 67.42 !25.87 65.94 26.79 65.22 27.68 67.42 28.6 65.22 "
        "29.51 65.93 !33.33 67.08 !36.38 67.41 !39.81 65.27 40.71 66.67 41.62 65.93 42.54 65.22 43.45 65.93 44.36 65.93 "
        "45.28 65.22 46.17 67.42 47.05 68.18 47.95 66.67 48.84 67.42 49.73 67.42 50.59 69.77 51.44 70.59 52.31 68.97 "
        "53.15 71.43 54.02 68.97 54.89 68.97 55.75 69.77 56.63 68.18 57.51 68.18 58.42 65.93 59.32 66.67",
        "1.036 38 2.524 40.32 4.094 38.22 5.624 39.22 7.245 37.01 8.918 35.86 10.47 38.66 12.09 37.04 13.67 37.97 "
        "15.26 37.74 16.86 37.5 18.46 37.5 20.13 35.93 21.71 37.97 23.38 35.93 25.11 34.68 26.95 32.61 28.82 32.09 "
        "30.69 32.09 32.42 34.68 34.16 34.48 35.98 32.97 37.84 32.26 39.54 35.29 41.34 33.33 43.08 34.48 44.84 34.09 "
        "46.54 35.29 48.26 34.88 49.92 36.14 51.58 36.14 53.19 37.27 54.72 39.22 56.24 39.47 57.84 37.5 59.53 35.5",
    };
    return table;
}

// Built on the first call and then kept, like the other table. It ends up with ten entries: eight
// written out and the first two again. updateTachogram wraps its index at ten, so a change in
// length has to be made there too.
const std::vector<std::string>& QVChartExperimentsChartSection::sampleTableB() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> b = {
            "1.171 78 1.937 78.33 2.683 80.43 3.433 80 4.185 79.79 4.934 80.11 5.7 78.33 6.466 78.33 7.226 78.95 7.973 80.32 "
            "8.742 78.02 9.521 77.02 10.32 75.09 11.1 76.92 11.87 77.92 12.66 75.95 13.43 77.92 14.17 81.08 14.91 81.08 "
            "15.65 81.08 16.41 78.95 17.19 76.92 17.97 76.92 18.77 75 19.58 74.07 20.4 73.17 21.24 71.43 22.08 71.43 "
            "22.91 72.29 23.72 74.07 24.52 75 25.31 75.95 26.1 75.95 26.88 76.92 27.66 76.92 28.45 75.95 29.21 78.95 "
            "29.95 81.08 30.68 82.19 31.4 83.33 32.14 81.08 32.89 80 33.65 78.95 34.44 75.95 35.21 77.92 35.99 76.92 "
            "36.75 78.95 37.51 78.95 38.25 81.08 38.98 82.19 39.74 78.95 40.51 77.92 41.26 80 42.02 78.95 42.75 82.19 "
            "43.49 81.08 44.26 77.92 45.02 78.95 45.77 80 46.53 78.95 47.31 76.92 48.1 75.95 48.86 78.95 49.61 80 50.38 77.92 "
            "51.16 76.92 51.96 75 52.78 73.17 53.58 75 54.4 73.17 55.21 74.07 56.02 74.07 56.84 73.17 57.64 75 58.46 73.17 "
            "59.27 74.07",
            "1.185 88 1.86 88.89 2.55 86.96 3.259 84.63 3.97 84.39 4.688 83.57 5.389 85.59 6.081 86.71 6.768 87.34 "
            "7.452 87.72 8.129 88.63 8.821 86.71 9.514 86.58 10.22 84.99 10.91 86.96 11.61 85.71 12.3 86.96 13.01 84.51 "
            "13.71 85.71 14.41 85.71 15.11 85.71 15.8 86.96 16.51 84.51 17.23 83.33 17.93 85.71 18.63 85.71 19.34 84.51 "
            "20.03 86.96 20.7 89.55 21.39 86.96 22.08 86.96 22.78 85.71 23.49 84.51 24.19 85.71 24.9 84.51 25.6 85.71 "
            "26.32 83.33 27.05 82.19 27.76 84.51 28.47 84.51 29.18 84.51 29.89 84.51 30.59 85.71 31.3 84.51 32.02 83.33 "
            "32.73 84.51 33.42 86.96 34.09 89.55 34.75 90.91 35.42 89.55 36.1 88.24 36.77 89.55 37.44 89.55 !40.71 88.04 "
            "41.4 86.96 42.09 86.96 42.76 89.55 43.43 89.55 44.12 86.96 44.8 88.24 45.48 88.24 46.16 88.24 46.85 86.96 "
            "47.54 86.96 48.24 85.71 48.93 86.96 49.63 85.71 50.33 85.71 51.04 84.51 51.74 85.71 52.46 83.33 53.18 83.33 "
            "53.9 83.33 54.61 84.51 55.34 82.19 56.07 82.19 56.8 82.19 57.54 81.08 58.27 82.19 58.98 84.51 59.69 84.51",
            "1.055 58 2.059 59.76 3.093 58.03 4.152 56.66 5.242 55.05 6.354 53.96 7.435 55.5 8.548 53.91 9.649 54.5 "
            "10.77 53.52 11.91 52.63 13.04 53.1 14.13 55.05 15.2 56.07 16.32 53.57 17.45 53.1 18.61 51.72 19.72 54.05 "
            "20.79 56.07 21.83 57.69 22.84 59.41 23.83 60.61 24.79 62.5 25.73 63.83 26.7 61.86 27.65 63.16 28.61 62.5 "
            "29.56 63.16 30.51 63.16 31.47 62.5 32.45 61.22 33.44 60.61 34.45 59.41 35.5 57.14 36.52 58.82 37.51 60.61 "
            "38.47 62.5 !42.81 63.06 !46.09 63.8 47.03 63.83 47.98 63.16 48.96 61.22 49.97 59.41 50.98 59.41 52.02 57.69 "
            "53.06 57.69 54.09 58.25 55.13 57.69 56.2 56.07 57.27 56.07 58.36 55.05 59.47 54.05",
            "0.964 101 1.565 99.83 2.159 101 2.748 101.9 3.343 100.8 3.933 101.7 4.526 101.2 5.111 102.6 5.708 100.5 "
            "6.313 99.17 6.905 101.4 7.502 100.5 8.105 99.5 8.698 101.2 9.288 101.7 9.888 100 10.49 99.67 11.08 101.7 "
            "11.68 100 12.28 100 12.89 98.36 13.5 98.36 14.12 96.77 14.75 95.24 15.36 98.36 15.97 98.36 16.57 100 17.17 100 "
            "17.76 101.7 18.34 103.4 18.92 103.4 !22.98 101.4 23.57 101.7 24.17 100 24.78 98.36 25.38 100 25.98 100 "
            "26.59 98.36 27.2 98.36 27.81 98.36 28.41 100 29.01 100 29.62 98.36 30.22 100 30.83 98.36 31.45 96.77 32.08 95.24 "
            "32.7 96.77 33.33 95.24 33.95 96.77 34.58 95.24 35.21 95.24 35.83 96.77 36.45 96.77 37.07 96.77 !40.77 97.67 "
            "!43.62 98.48 44.23 98.36 44.85 96.77 45.45 100 46.04 101.7 46.64 100 47.25 98.36 47.85 100 48.45 100 49.06 98.36 "
            "49.67 98.36 50.26 101.7 50.85 101.7 !54.87 100.2 55.46 101.7 56.05 101.7 56.65 100 57.26 98.36 57.86 100 "
            "58.46 100 59.07 98.36 59.68 98.36",
            "1.479 47 2.826 44.54 4.131 45.98 5.483 44.38 6.758 47.06 8.102 44.64 9.385 46.77 10.64 47.81 11.85 49.59 "
            "13.01 51.72 14.21 50 15.44 48.78 16.65 49.59 17.89 48.39 19.17 46.87 20.48 45.8 21.74 47.62 22.96 49.18 "
            "24.15 50.42 25.38 48.78 26.56 50.85 27.75 50.42 28.98 48.78 30.22 48.39 31.47 48 32.78 45.8 34.08 46.15 "
            "35.4 45.45 36.7 46.15 37.94 48.39 39.17 48.78 40.41 48.39 41.61 50 42.76 52.17 43.92 51.72 45.05 53.1 "
            "46.24 50.42 47.49 48 48.78 46.51 50.01 48.78 51.22 49.59 52.41 50.42 53.64 48.78 54.87 48.78 56.06 50.42 "
            "57.31 48 58.61 46.15 59.98 43.8",
            "1.117 70 1.989 68.81 2.851 69.61 3.744 67.19 4.647 66.45 5.556 66.01 6.485 64.59 7.389 66.37 8.301 65.79 "
            "9.188 67.64 10.04 70.42 10.91 68.97 11.76 70.59 12.59 72.29 13.41 73.17 14.26 70.59 15.12 69.77 15.97 70.59 "
            "16.83 69.77 17.71 68.18 18.6 67.42 19.5 66.67 20.38 68.18 21.27 67.42 22.16 67.42 23.04 68.18 23.89 70.59 "
            "24.75 69.77 25.64 67.42 !30.58 70.16 !34.73 71.59 !37.98 70.11 !42 69.12 !46.65 67.03 47.53 68.18 48.44 65.93 "
            "49.32 68.18 50.2 68.18 51.05 70.59 51.9 70.59 52.73 72.29 53.57 71.43 54.4 72.29 55.24 71.43 56.11 68.97 "
            "57 67.42 57.9 66.67 58.81 65.93 59.72 65.93",
            "1.213 64 2.118 66.3 3.041 65.01 3.947 66.23 4.842 67.04 5.73 67.57 6.65 65.22 7.606 62.76 8.569 62.31 "
            "9.511 63.69 10.47 62.57 11.43 62.5 12.4 61.86 13.34 63.83 14.25 65.93 15.17 65.22 16.06 67.42 16.98 65.22 "
            "17.88 66.67 18.76 68.18 19.67 65.93 20.57 66.67 21.47 66.67 22.34 68.97 23.24 66.67 24.14 66.67 25.02 68.18 "
            "25.89 68.97 26.78 67.42 27.7 65.22 28.6 66.67 29.5 66.67 30.37 68.97 31.27 66.67 32.15 68.18 33.02 68.97 "
            "33.87 70.59 34.76 67.42 35.66 66.67 36.6 63.83 37.52 65.22 38.45 64.52 39.35 66.67 40.26 65.93 41.16 66.67 "
            "42.04 68.18 42.94 66.67 43.84 66.67 44.71 68.97 !48.49 68.45 49.39 66.67 50.27 68.18 51.18 65.93 52.08 66.67 "
            "52.98 66.67 53.88 66.67 54.81 64.52 55.73 65.22 56.62 67.42 57.53 65.93 58.46 64.52 59.36 66.67",
            "1.009 33 2.914 31.5 4.813 31.6 6.706 31.7 8.597 31.73 10.49 31.7 12.45 30.61 14.48 29.56 16.42 30.93 18.4 30.3 "
            "20.31 31.41 !26.29 32.99 27.99 35.29 29.77 33.71 31.63 32.26 33.42 33.52 35.19 33.9 37.05 32.26 !43.04 33.24 "
            "44.76 34.88 46.56 33.33 48.42 32.26 50.43 29.85 52.27 32.61 54.19 31.25 56.04 32.43 57.87 32.79 59.67 33.33",
        };
        // Indexes 8 and 9 repeat 0 and 1. push_back may take an element of the same vector, even
        // when the vector has to grow.
        b.push_back(b[0]);
        b.push_back(b[1]);
        return b;
    }();
    return table;
}

int64_t QVChartExperimentsChartSection::sampleIndexA() { return indexA; }
int64_t QVChartExperimentsChartSection::sampleIndexB() { return indexB; }
bool QVChartExperimentsChartSection::overlayFlag() { return overlay; }

// Restores the values the globals start with. Section objects do not hold this state, so creating
// a new section is not enough to start again from the first samples.
void QVChartExperimentsChartSection::_resetSharedState() {
    indexA = 0;
    indexB = 0;
    overlay = true;
}

// Expects the form 2017-07-15@14:00:00. The widths in the format are upper limits, so
// 2017-7-5@9:0:0 is read as well. The numbers are not range-checked here; they go to the calendar
// as read.
std::optional<KQDate> QVChartExperimentsChartSection::_localDateFromString(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    // The extra %c catches trailing text. A full match without a tail converts six items; an
    // ending of 14:00:00Z or 14:00:005 converts seven, and a date without a time converts three,
    // so these are refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d@%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6) return std::nullopt;
    KQDateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
}

// Turns pairs of time and rate tokens into points grouped by section. Empty text or an odd number
// of tokens gives a data object with no points rather than a partial one.
XJHeartbeatSequenceChartDataRef QVChartExperimentsChartSection::_buildHeartSequenceDataFromString(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream words(text);
    for (std::string token; words >> token;) tokens.push_back(token);
    auto data = XJHeartbeatSequenceChartData::init();
    if (tokens.empty() || tokens.size() % 2 != 0) return data;
    int64_t section = 0;
    for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
        std::string time = tokens[i], rate = tokens[i + 1];
        bool gap = false;
        // The mark may stand on either token of a pair. It has to be cut off before the
        // conversion, since atof would read !56.35 as 0.
        for (auto* token : {&time, &rate})
            if (!token->empty() && token->front() == '!') {
                token->erase(0, 1);
                gap = true;
            }
        // A pair with two marks still opens just one section. For 51.25 68.97 !56.35 67.51 57.22
        // 68.97 the sections are 0, 1, 1. Two marked pairs in a row, such as !42.81 63.06 !46.09
        // 63.8, leave the first alone in its section. A mark on the very first pair makes the
        // numbering start at 1.
        if (gap) ++section;
        // atof does not report errors: a token that is not a number becomes 0 and still yields a
        // point.
        data->addSequencePointSection(XJHeartbeatSequencePoint::initWithTimeIntervalBeatsPerMinute(std::atof(time.c_str()), std::atof(rate.c_str())),
                                      section);
    }
    return data;
}

// Can run again: the old charts are dropped from the list first, so rows do not pile up. A missing
// controller or profile leads to a factory with a null health store. If a date cannot be read or
// the factory returns no chart, the list stays empty.
void QVChartExperimentsChartSection::setUpWithTableViewController(const std::shared_ptr<QVTableViewController>& controller) {
    QVTableViewSection::setUpWithTableViewController(controller);
    viewControllers.clear();
    auto profile = controller ? controller->profile() : nullptr;
    healthChartFactory = XJHealthChartFactory::initWithHealthStore(profile ? profile->healthStore() : nullptr);
    // A fixed window of two days, 18 hours and 15 minutes, given as calendar fields, so the same
    // wall clock times apply in any time zone.
    const auto start = _localDateFromString("2017-07-15@14:00:00");
    const auto end = _localDateFromString("2017-07-18@08:15:00");
    if (!start || !end) return;
    auto chart = healthChartFactory->chartForTypeIdentifierDateRangeMinimumSize(
        XJQuantityTypeIdentifierBodyMass, XJValueRange::valueRangeWithMinValueMaxValue(KQValue(*start), KQValue(*end)), {1, 400});
    if (!chart) return;
    if (auto owner = delegate()) owner->sectionAddedChildViewController(chart);
    viewControllers.push_back(chart);
}

// Uses the height the chart view has at the moment. Before layout that may be 0, and then, as for
// a row without a chart, the base estimate is used.
double QVChartExperimentsChartSection::estimatedHeightForRow(uint64_t row) {
    const double height = row < viewControllers.size() ? viewControllers[row]->view()->frame().size.height : 0;
    return height > 0 ? height : QVTableViewSection::estimatedHeightForRow(row);
}

// Rows and viewControllers share their index. A row past the end gives a null cell, so the row
// count must not exceed the number of charts. A new cell is made on each call, and it is given the
// controller's own view.
std::shared_ptr<UXTableViewCell> QVChartExperimentsChartSection::cellForRowTable(uint64_t row, UXTableView&) {
    if (row >= viewControllers.size()) return nullptr;
    auto cell = XJViewTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kReuseIdentifier);
    cell->setHostedView(viewControllers[row]->view());
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    return cell;
}

// Adds the current entry of each table to the heartbeat chart, then moves both indexes on. They
// wrap at 8 and 10, so the same pairing returns after 40 updates. Counted from a reset, update 9
// combines entry 0 of the first table with entry 8 of the second.
void QVChartExperimentsChartSection::updateTachogram(const std::shared_ptr<KQObject>&) {
    const int64_t a = indexA, b = indexB;
    if (heartbeatSequenceForUpdate) {
        heartbeatSequenceForUpdate->addSequenceDataColorLineWidthMarkerRadiusDashStyleAnnotate(
            _buildHeartSequenceDataFromString(sampleTableA()[size_t(a)]), XJHealthKeyColor(), 5, 6, 0, true);
        heartbeatSequenceForUpdate->addSequenceDataColorLineWidthMarkerRadiusDashStyleAnnotate(
            _buildHeartSequenceDataFromString(sampleTableB()[size_t(b)]), XJHealthKeyColor(), 3, 4, 1, false);
    }
    // The divisors must equal the table sizes. With a larger one, operator[] would be given an
    // index past the end; with a smaller one, the last entries would not be reached. The indexes
    // move on even when no heartbeat chart is set.
    indexA = (a + 1) % 8;
    indexB = (b + 1) % 10;
}

void QVChartExperimentsChartSection::activityQueryTest(const std::shared_ptr<KQObject>&) {
    if (activityQueryTestController) activityQueryTestController->runTest();
}

// Works as a switch: the flag starts as true, so the first call passes context 3 in green, the
// second context 0 and the third context 3 again. The flag describes the next call, not what is on
// screen, and it flips even without a heart rate controller.
void QVChartExperimentsChartSection::updateHeartRate(const std::shared_ptr<KQObject>&) {
    const bool show = overlay;
    if (heartRateController) {
        if (show)
            heartRateController->overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(
                3, XJTimeScopeHour, KQDate(), KQDate(), UXColor::colorWithRedGreenBlueAlpha(0, 0.77, 0.18, 1));
        else
            heartRateController->overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(0, XJTimeScopeHour, KQDate(), KQDate(),
                                                                                             UXColor::colorWithRedGreenBlueAlpha(0, 0, 0, 1));
    }
    overlay = !show;
}

std::shared_ptr<QVChartExperimentsViewController> QVChartExperimentsViewController::initWithStyleProfile(UXTableViewStyle style,
                                                                                                        std::shared_ptr<QVProfile> profile) {
    auto screen = std::shared_ptr<QVChartExperimentsViewController>(new QVChartExperimentsViewController());
    screen->_initWithStyleProfile(style, std::move(profile));
    screen->setTabBarItem(UXTabBarItem::initWithTabBarSystemItemTag(0, 42));
    screen->navigationItem()->setTitle("Chart Testing");
    return screen;
}

// Names are compared exactly, including case, and an unknown one gives null, so the caller has to
// check. The profile is moved in the branch that matches, and since that branch returns, no later
// one sees the emptied pointer. Each call builds a new controller.
std::shared_ptr<UXViewController> QVChartExperimentsViewController::experimentChartNamedProfile(const std::string& name,
                                                                                              std::shared_ptr<QVProfile> profile) {
    const auto range = [](double low, double high) { return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(low), KQValue(high)); };
    if (name == "QVStackedSeriesExperiment")
    {
        auto experiment = QVStackedSeriesExperiment::initWithProfile(std::move(profile));
        // The size has to be read before the call below, since the pointer is moved there and
        // function arguments have no fixed order of evaluation.
        const GRSize minimumSize = experiment->minimumSize();
        return QVChartExperimentsGraphPage::initWithGraphControllerMinimumSize(std::move(experiment), minimumSize);
    }
    // The largest x is 8 and the largest y 118, so the computed axis ends at 8 and both lines are
    // scaled from 0 to 118. The normal set skips 4 and 5, where the irregular beats lie.
    if (name == "QVChartExperimentsTachogram")
        // Seconds against beats per minute, two irregular beats among regular ones.
        return QVChartExperimentsTachogram::initWithIrregularBeatDataNormalDataVisibleRangeProfile(
            {{4, 118}, {5, 52}}, {{0, 62}, {1, 63}, {2, 61}, {3, 64}, {6, 62}, {7, 60}, {8, 63}}, range(0, 8), std::move(profile));
    // The dates use the relative form, days before today and then the hour: 5:9 is five days ago
    // at 09:00 and 0:8 is today at 08:00. The samples thus stay recent whenever the chart is
    // opened.
    if (name == "QVChartExperimentsDoctorAppointments")
        return QVChartExperimentsDoctorAppointments::initWithSpecificationsProfileColor(
            {"5:9|Dr. Amsel", "4:14|Dr. Brandt", "2:10|Dr. Amsel", "0:8|Dr. Corvi"}, std::move(profile), UXColor::systemGreenColor());
    // Start, end and dose, with the same relative dates: 4:8|4:20|200 covers four days ago from
    // 08:00 to 20:00 with 200 mg. Three days ago has no entry, so the samples include a day
    // without a dose.
    if (name == "QVChartExperimentsMedicationDosage")
        return QVChartExperimentsMedicationDosage::initMedicationNameSpecificationsProfileColor(
            "Sample Medication", {"5:8|5:20|400", "4:8|4:20|200", "2:8|2:20|600", "1:8|1:20|400", "0:7|0:11|300"}, std::move(profile),
            UXColor::systemOrangeColor());
    // The bars stand at x 1 to 6 on an axis from 0 to 7, which leaves one unit free at each end.
    // The highest value, 9, fits the y range of 0 to 10.
    if (name == "QVChartExperimentsScalarBarChart")
        return QVChartExperimentsScalarBarChart::initWithTitleUnitForYAxisDataAxisRangeVisibleRangeMinimumYAxisRangeColorProfile(
            "Sample Bars", "count", {{1, 3}, {2, 7}, {3, 5}, {4, 9}, {5, 4}, {6, 6}}, range(0, 7), range(0, 7), range(0, 10),
            UXColor::systemBlueColor(), std::move(profile));
    if (name == "QVChartExperimentsGoalLineController") return QVChartExperimentsGoalLineController::initWithProfile(std::move(profile));
    return nullptr;
}

// The inset is set before the base class runs, so its set-up already finds the table with 20
// points of space at the top.
void QVChartExperimentsViewController::viewDidLoad() {
    tableView()->setContentInset({20, 0, 0, 0});
    QVHealthTableViewController::viewDidLoad();
}

// The activity's contents are ignored and the screen names itself as the responder. The cast goes
// down to the concrete class first, because shared_from_this yields a pointer to a base type, and
// the return then converts it to the responder interface.
std::shared_ptr<QVUserActivityResponder> QVChartExperimentsViewController::applyTransitionActivity(const KQDictionary&) {
    return std::static_pointer_cast<QVChartExperimentsViewController>(shared_from_this());
}
