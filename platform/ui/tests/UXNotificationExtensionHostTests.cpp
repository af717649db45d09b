/*
 * Checks how a host settles the height of a notification content extension's view. The test
 * extension pins a label with constraints and may ask for a preferred height when the notification
 * is delivered. The host gives the view that height, or the height of its content when none was
 * asked for. One case asks a second time after delivery and calls fitHeight before the new height
 * is read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXNotificationExtensionHost.h"

namespace {

// A content extension whose label hangs 30 points below its top, and that asks for `asked` (0: nothing) on delivery.
class Extension : public UXViewController, public UXNotificationContentExtension {
    KQ_CLASS(Extension, UXViewController)

public:
    double asked = 0;
    std::shared_ptr<UXLabel> label = UXLabel::initWithFrame({});

    void viewDidLoad() override
    {
        label->setText("A new message");
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        view()->addSubview(label);
        UXLayoutConstraint::activateConstraints({label->topAnchor().constraintEqualToAnchor(view()->topAnchor(), 30),
                                                 label->leadingAnchor().constraintEqualToAnchor(view()->leadingAnchor(), 8)});
    }
    void didReceiveNotification(const UXNotification&) override { setPreferredContentSize({0, asked}); }
};

class UXNotificationExtensionHostTests : public KQTestEnvironment {};

TEST_F(UXNotificationExtensionHostTests, TheDeliveredViewGetsTheHeightItAsksForOrElseItsContentsHeight)
{
    struct Case {
        const char* name;
        double asked;
        double later;  // a preferred height asked after the delivery (0: none)
    };
    const Case cases[] = {{"asked for", 150, 0}, {"asked for, then asked again", 150, 90}, {"its content's", 0, 0}};
    for (const auto& c : cases) {
        auto extension = std::shared_ptr<Extension>(new Extension());
        extension->asked = c.asked;
        std::string error;
        auto host = UXNotificationExtensionHost::withController(extension, 320, &error);
        ASSERT_TRUE(host) << error;
        host->deliver({});
        const double content = 30 + extension->label->sizeThatFits({}).height;
        // With nothing asked, the label's 30-point offset is added to its measured height and
        // rounded up to a whole point: a label 20.3 high would give ceil(50.3) = 51.
        const double want = c.asked > 0 ? c.asked : std::ceil(content);
        EXPECT_EQ(host->height(), want) << c.name;
        EXPECT_EQ(extension->view()->frame(), (GRRect{0, 0, 320, want})) << c.name;
        EXPECT_EQ(extension->label->frame().minY(), 30) << c.name;
        if (!c.later) continue;
        // A later request is read back only after fitHeight: the view stands at 150 from the
        // delivery, then at 90.
        extension->setPreferredContentSize({0, c.later});
        host->fitHeight();
        EXPECT_EQ(extension->view()->frame().size.height, c.later) << c.name;
    }
}

}  // namespace
