#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"

namespace {

class KJViewTest : public KQTestEnvironment {};

class RecordingView : public KJView {
    KQ_CLASS(RecordingView, KJView)

public:
    static std::shared_ptr<RecordingView> init()
    {
        auto view = std::shared_ptr<RecordingView>(new RecordingView());
        view->_initWithFrame({0, 0, 100, 40});
        return view;
    }
    std::vector<std::string> calls;
    void commonInit() override
    {
        KJView::commonInit();
        calls.push_back("commonInit");
    }
    void loadConstraints() override
    {
        calls.push_back("loadConstraints");
        KJView::loadConstraints();
    }
    void updateConstraintsConstants() override { calls.push_back("updateConstraintsConstants"); }
    void updateFonts() override { calls.push_back("updateFonts"); }

protected:
    RecordingView() = default;
};

using Calls = std::vector<std::string>;

TEST_F(KJViewTest, HooksRunInTheirOrderAndConstraintsLoadOnceUntilUnloaded)
{
    auto view = RecordingView::init();
    EXPECT_EQ(view->calls, Calls{"commonInit"});
    EXPECT_FALSE(view->constraintsLoaded()) << "nothing before the first layout pass";
    view->layoutIfNeeded();
    EXPECT_EQ(view->calls, (Calls{"commonInit", "loadConstraints", "updateConstraintsConstants"}));
    view->setNeedsUpdateConstraints();
    view->layoutIfNeeded();
    EXPECT_EQ(view->calls.size(), 3u) << "loaded once";
    view->unloadConstraints();
    view->layoutIfNeeded();
    EXPECT_EQ(view->calls, (Calls{"commonInit", "loadConstraints", "updateConstraintsConstants", "loadConstraints",
                                  "updateConstraintsConstants"}));
}

TEST_F(KJViewTest, TextSizeChangesUpdateFontsAndConstantsAndTheAccessibilityAnswer)
{
    auto view = RecordingView::init();
    view->layoutIfNeeded();
    view->calls.clear();
    EXPECT_FALSE(view->isAccessiblityConstraintsEnabled());
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityLarge);
    runUntilQuiet(1);
    EXPECT_EQ(view->calls, (Calls{"updateFonts", "updateConstraintsConstants"}));
    EXPECT_TRUE(view->needsUpdateConstraints());
    EXPECT_TRUE(view->isAccessiblityConstraintsEnabled());
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
}

TEST_F(KJViewTest, KitFontsFollowTheTextSizeAndTheActionButtonHasAFixedSize)
{
    auto before = KJFonts::shortBodyFont();
    EXPECT_EQ(before->fontDescriptor().symbolicTraits & UXFontDescriptorTraitTightLeading,
              UXFontDescriptorTraitTightLeading);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraExtraLarge);
    EXPECT_GT(KJFonts::shortBodyFont()->pointSize(), before->pointSize());
    EXPECT_GT(KJFonts::shortBodyFont()->_scaledValueForValue(20), 20);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
    auto button = KJActionButton::button();
    EXPECT_EQ(button->sizeThatFits({500, 500}), (GRSize{28, 28}));
}

}  // namespace
