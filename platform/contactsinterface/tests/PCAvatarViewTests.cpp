// The avatar view: which initials it draws for a contact, a contact fetched
// without its names, a favourite's own name, or nothing, and that a picture
// of it shows them on a disc.

#include <gtest/gtest.h>

#include "platform/contactsinterface/PCAvatarView.h"
#include "platform/contactsinterface/PCAvatarViewController.h"
#include "platform/stores/contacts/PCMonogrammer.h"
#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXPNGWriter.h"

namespace {

class PCAvatarViewTest : public KQTestEnvironment {};

// Either name may be nullopt, which leaves that name unset on the card; the mutable contact is
// returned through the general contact reference.
PCContactRef person(std::optional<std::string> given, std::optional<std::string> family) {
    auto contact = PCMutableContact::init();
    contact->setGivenName(std::move(given));
    contact->setFamilyName(std::move(family));
    return contact;
}

// Each case sets contact, fallback name and monogram switch on a fresh avatar, so no state passes
// from one case to the next. The initials and the presence of an image are checked separately,
// because a card with no name at all has empty initials yet still draws a disc, while no card and
// no name gives no image.
TEST_F(PCAvatarViewTest, TheInitialsComeFromTheContactsNamesElseTheFallbackName) {
    struct Case {
        const char* what;
        PCContactRef contact;
        std::string fallback;
        bool monograms;
        std::string initials;
        bool image;
    };
    // A fallback name gives the first letters of its first and last words: "Carl van Dunn" gives
    // CD, and the extra spaces in "  Gus   Hale " do not count. The escaped names are UTF-8, so a
    // capital is a change of code point: C3 A9 becomes C3 89.
    const std::vector<Case> cases{
        {"given and family name", person("ann", "Lee"), "Someone Else", true, "AL", true},
        {"given name only", person("Bo", std::nullopt), "", true, "B", true},
        {"lower-case letters of any script take their capitals", person("\xC3\xA9mile", "\xC3\xB8rsted"), "", true, "\xC3\x89\xC3\x98", true},
        {"a card without names: the favourite's name", person(std::nullopt, std::nullopt), "Carl van Dunn", true, "CD", true},
        {"names not fetched: the favourite's name", person("Ann", "Lee")->copyWithKeys({}), "Eva", true, "E", true},
        {"no card: the favourite's name", nullptr, "  Gus   Hale ", true, "GH", true},
        {"a card with no name at all: a plain disc", person(std::nullopt, std::nullopt), "", true, "", true},
        {"neither card nor name: nothing", nullptr, "", true, "", false},
        {"monograms off: nothing without a photo", person("Ann", "Lee"), "", false, "", false},
    };
    for (const auto& c : cases) {
        auto avatar = PCAvatarView::initWithFrame({0, 0, 28, 28});
        avatar->setContact(c.contact);
        avatar->setFallbackName(c.fallback);
        avatar->setAllowsMonograms(c.monograms);
        EXPECT_EQ(avatar->initials(), c.initials) << c.what;
        EXPECT_EQ(avatar->avatarImageOfSide(28) != nullptr, c.image) << c.what;
    }
}

TEST_F(PCAvatarViewTest, APictureShowsTheInitialsOnAGreyDiscAndTheControllersViewIsTheAvatar) {
    auto window = UXWindow::initWithFrame({0, 0, 60, 60});
    window->setBackgroundColor(UXColor::whiteColor());
    auto controller = PCAvatarViewController::initWithSettings(PCAvatarViewControllerSettings::defaultSettings());
    controller->setContacts({person("Ann", "Lee")});
    // The cast proves that the controller's view is the avatar itself; the assertion stops the
    // test before a null pointer is used.
    auto avatar = std::dynamic_pointer_cast<PCAvatarView>(controller->view());
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->initials(), "AL");
    // The disc fills this square, so its centre is (30, 30) and its radius 20; the sample points
    // below depend on these numbers.
    avatar->setFrame({10, 10, 40, 40});
    window->addSubview(avatar);
    auto picture = UXViewPictureImage(*window);
    ASSERT_TRUE(picture && picture->bitmap());
    const KQBitmap& bitmap = *picture->bitmap();
    // Finds a pixel's first byte, taking four bytes a pixel and rows without padding. The checks
    // read byte 1 of the pixel.
    auto at = [&](int x, int y) { return bitmap.pixels.data() + (size_t(y) * bitmap.width + size_t(x)) * 4; };
    // The disc's rim is grey, the corners of its square stay white, and white letters stand on the disc.
    EXPECT_NEAR(at(13, 30)[1], 153, 12) << "the disc";
    // The point (11, 11) lies inside the avatar's square but about 26 from the centre, beyond the
    // radius of 20, so the window's white must show there. The point (13, 30) is about 17 away and
    // falls on the disc.
    EXPECT_GT(at(11, 11)[1], 240) << "outside the disc";
    EXPECT_GT(KQInkPixels(bitmap, {20, 20, 20, 20}), 15) << "the initials";
    UXReleasePictureCaches();
}

}  // namespace
