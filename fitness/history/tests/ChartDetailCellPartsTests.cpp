/*
 * Checks two parts of the chart detail cells: a key and value label pair with its divider, and a
 * timer target that does not keep its receiver alive. The first test lays out one row by hand in
 * both writing directions and compares frames. The second runs a repeating timer on the test clock
 * and releases the receiver while the timer is still going.
 */
#include <gtest/gtest.h>

#include "fitness/history/ChartDetailCellParts.h"
#include "platform/core/KQSelector.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

class TickCounter : public KQObject {
    KQ_CLASS(TickCounter, KQObject)

public:
    int ticks = 0;
};

class ChartDetailPartsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
    }
};

TEST_F(ChartDetailPartsTest, PairedLabelsSitOnTheSecondPageLeftToRightAndInsideRightToLeft) {
    struct Case {
        const char* locale;
        double dividerX, keyX;
        bool valueAtLeadingMargin;
    };
    // The row is 375 wide but lays out over two pages, 750 in all. Left to right the second page
    // starts at 375, so divider and key begin at 375 + 16 = 391. Right to left it is the left
    // half: the divider spans 0 to 359, and the key, half a page wide, ends there too, at x = 359
    // - 187.5 = 171.5.
    for (const auto& c : {Case{"en_US", 391, 391, false}, Case{"ar_EG", 0, 171.5, true}}) {
        SCOPED_TRACE(c.locale);
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        auto row = _PairedLabels::init();
        ASSERT_EQ(row->subviews().size(), 3u);
        EXPECT_EQ(row->subviews()[0], row->topDivider());
        EXPECT_EQ(row->subviews()[1], row->keyLabel());
        row->keyLabel()->setText("Active Energy");
        row->valueLabel()->setText("312 KCAL");
        row->setFrame({{0, 0}, {375, 44}});
        row->layoutSubviews();
        EXPECT_EQ(row->topDivider()->frame(), (GRRect{{c.dividerX, 10}, {359, 0.5}}));
        EXPECT_DOUBLE_EQ(row->keyLabel()->frame().origin.x, c.keyX);
        EXPECT_DOUBLE_EQ(row->keyLabel()->frame().size.width, 187.5);
        const GRRect value = row->valueLabel()->frame();
        EXPECT_DOUBLE_EQ(value.origin.x, c.valueAtLeadingMargin ? 16 : 750 - 16 - value.size.width);
        // Both labels share their last baseline; the taller one centres 20 below the divider.
        EXPECT_DOUBLE_EQ(row->keyLabel()->frame().origin.y + row->keyLabel()->lastLineBaseline(),
                         value.origin.y + row->valueLabel()->lastLineBaseline());
        const GRRect taller = row->keyLabel()->frame().size.height > value.size.height ? row->keyLabel()->frame() : value;
        EXPECT_DOUBLE_EQ(taller.midY(), 10.5 + 20);
    }
}

TEST_F(ChartDetailPartsTest, WeakTimerTargetForwardsTicksAndKeepsNoReleasedTargetAlive) {
    KQSelectors::addMethod<TickCounter>("onTick:", [](TickCounter& self, const KQArray&) { ++self.ticks; });
    auto counter = std::make_shared<TickCounter>();
    std::weak_ptr<TickCounter> watch = counter;
    auto target = _WeakTimerTarget::init();
    target->setTarget(counter);
    // The closure owns the forwarding target but not the counter, so the running timer cannot keep
    // the counter alive.
    auto timer = KQTimer::scheduledTimer(50, true, [target](const KQTimerRef& t) { target->onTick(t); });
    advance(120);
    // Firings at 50 and 100 fall within the 120 seconds; the next is due at 150.
    EXPECT_EQ(counter->ticks, 2);
    counter.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(target->target(), nullptr);
    advance(100);  // ticks into nothing
    timer->invalidate();
}

}  // namespace

KQ_REGISTER_CLASS(TickCounter)
