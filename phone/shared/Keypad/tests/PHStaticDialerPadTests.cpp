/*
 * Tests the fixed-size keypad that is worked by moving focus and pressing, not by touching single
 * keys. Focus updates choose the highlighted key, and a press that begins types that key through
 * the delegate. The tests call layoutSubviews before using key views, then feed in focus contexts
 * and recogniser states by hand.
 */
#include <gtest/gtest.h>

#include "phone/shared/Keypad/PHStaticDialerPad.h"
#include "phone/shared/tests/PhoneTestBundle.h"

namespace {

struct TypedKeys : KJDialerKeypadDelegate {
    // Typed text accumulates over a whole test, so later expectations include the earlier presses.
    std::string typed;
    void phonePadAppendString(UXView&, const std::string& text) override { typed += text; }
};

// A recogniser put in a given state, as the key's long press would be.
class StateRecognizer : public UXGestureRecognizer {
public:
    static std::shared_ptr<StateRecognizer> make() { return std::shared_ptr<StateRecognizer>(new StateRecognizer()); }
    void force(UXGestureRecognizerState state) { setState(state); }
    // The touch handlers are empty so that the state changes solely through force.
    void touchesBeganWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesMovedWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesEndedWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesCancelledWithEvent(const UXTouchSet&, const UXEvent*) override {}
};

class StaticPadTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        // Origin and size differ from the pad's own on purpose, so a pad that used them would fail
        // the frame check.
        pad_ = PHStaticDialerPad::initWithFrame(GRRect(3, 3, 500, 500));
        keys_ = std::make_shared<TypedKeys>();
        pad_->setDelegate(keys_);
    }
    std::shared_ptr<PHStaticDialerPad> pad_;
    std::shared_ptr<TypedKeys> keys_;
};

TEST_F(StaticPadTest, AFrameMeansTheCarScreenPadOfFixedSize) {
    EXPECT_EQ(pad_->frame(), GRRect(0, 0, 147, 180));
    EXPECT_EQ(pad_->dialerType(), 1);
    EXPECT_TRUE(pad_->isOpaque());
    // The middle height counts twice because there are four rows: with rows of 45 points, 45 + 2 *
    // 45 + 45 = 180. Three columns of 49 points give 147.
    EXPECT_EQ(pad_->topHeight() + 2 * pad_->midHeight() + pad_->bottomHeight(), 180);
    EXPECT_EQ(pad_->leftWidth() + pad_->midWidth() + pad_->rightWidth(), 147);
    EXPECT_FALSE(pad_->canBecomeFocused());
    EXPECT_EQ(pad_->_yFudge(), 0);
}

TEST_F(StaticPadTest, LayoutMakesOneSetOfTwelveKeysInOneNonLoopingSequence) {
    pad_->layoutSubviews();
    pad_->layoutSubviews();
    ASSERT_EQ(pad_->keyViews().size(), 12u);
    EXPECT_EQ(pad_->subviews().size(), 12u) << "a second pass re-frames the keys, it adds none";
    for (int64_t i = 0; i < 12; ++i) {
        const auto& key = pad_->keyViews()[static_cast<size_t>(i)];
        EXPECT_EQ(key->keyIndex(), i);
        // Integer division gives the row and the remainder the column. Key 7 is in row 2, column
        // 1, so its origin is (49, 90).
        EXPECT_EQ(key->frame(), GRRect(49.0 * static_cast<double>(i % 3), 45.0 * static_cast<double>(i / 3), 49, 45));
        EXPECT_FALSE(key->isUserInteractionEnabled()) << "touches reach the pad";
    }
    const auto sequences = pad_->_linearFocusMovementSequences();
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_FALSE(sequences[0]->isLooping());
    ASSERT_EQ(sequences[0]->items().size(), 12u);
    EXPECT_EQ(sequences[0]->items()[11], pad_->keyViews()[11]);
}

TEST_F(StaticPadTest, PressStatesAndFocusMovesDriveTheHighlightedKey) {
    pad_->layoutSubviews();
    // The context holds the view losing focus, then the one gaining it. Index 4 is the middle key
    // of the second row, "5".
    pad_->didUpdateFocusInContext({nullptr, pad_->keyViews()[4]});
    EXPECT_EQ(pad_->highlightedKeyIndex(), 4);

    auto press = StateRecognizer::make();
    // Changed comes first to show that it does not start a press by itself. The two Began states
    // then type one "5" each, and ending or cancelling types nothing more.
    const std::vector<std::pair<UXGestureRecognizerState, bool>> states = {
        {UXGestureRecognizerState::Changed, false}, {UXGestureRecognizerState::Began, true},
        {UXGestureRecognizerState::Ended, false},  {UXGestureRecognizerState::Began, true},
        {UXGestureRecognizerState::Cancelled, false}};
    for (const auto& [state, pressing] : states) {
        press->force(state);
        pad_->keyPressed(*press);
        EXPECT_EQ(pad_->isPressingKey(), pressing) << static_cast<int>(state);
    }
    EXPECT_EQ(keys_->typed, "55");

    press->force(UXGestureRecognizerState::Began);
    pad_->keyPressed(*press);
    // The next focused view is the pad itself, which is not one of its keys, so no key stays
    // highlighted.
    pad_->didUpdateFocusInContext({pad_->keyViews()[4], pad_});
    EXPECT_FALSE(pad_->isPressingKey()) << "a focus move cancels the press";
    EXPECT_EQ(pad_->highlightedKeyIndex(), -1) << "focus left the keys";
    pad_->didUpdateFocusInContext({nullptr, pad_->keyViews()[10]});
    press->force(UXGestureRecognizerState::Began);
    pad_->keyPressed(*press);
    // Three presses began on "5" and one on key 10, the middle of the last row, which gives
    // "5550".
    EXPECT_EQ(keys_->typed, "5550") << "the cancelled press had typed its key; the next one types 0";
}

}  // namespace
