/*
 * Works out where the keyboard sits from the main screen's bounds and announces its coming and
 * going with its frames as plain numbers. Both posting functions pack a frame with frameValue, and
 * UXKeyboardFrameFromUserInfo unpacks the same four-number layout for a listener.
 */
#include "platform/ui/UXKeyboard.h"

#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXScreen.h"

namespace {

KQArray frameValue(GRRect r) { return KQArray{r.origin.x, r.origin.y, r.size.width, r.size.height}; }

GRRect onScreen() {
    const GRRect screen = UXScreen::mainScreen()->bounds();
    return GRRect(0, screen.size.height - UXKeyboardHeight, screen.size.width, UXKeyboardHeight);
}

GRRect offScreen() {
    const GRRect screen = UXScreen::mainScreen()->bounds();
    return GRRect(0, screen.size.height, screen.size.width, UXKeyboardHeight);
}

}  // namespace

std::optional<GRRect> UXKeyboardFrameFromUserInfo(const KQDictionary& userInfo, const char* key) {
    const KQValue value = userInfo.get(key);
    // Settles the count before the indexing below, which reads parts 0 to 3.
    if (!value.isArray() || value.arrayValue().count() != 4) return std::nullopt;
    const KQArray parts = value.arrayValue();
    for (const KQValue& part : parts)
        if (!part.isNumber()) return std::nullopt;
    return GRRect(parts[0].doubleValue(), parts[1].doubleValue(), parts[2].doubleValue(), parts[3].doubleValue());
}

void UXKeyboardPostDidShow(const KQObject* field) {
    KQNotificationCenter::defaultCenter().postNotificationName(
        UXKeyboardDidShowNotification, field,
        KQDictionary{{UXKeyboardFrameBeginUserInfoKey, frameValue(onScreen())}, {UXKeyboardFrameEndUserInfoKey, frameValue(onScreen())}});
}

// The end frame lies one keyboard height lower: on a screen 800 points tall, y goes from 540 to
// 800 while the size stays the same.
void UXKeyboardPostWillHide(const KQObject* field) {
    KQNotificationCenter::defaultCenter().postNotificationName(
        UXKeyboardWillHideNotification, field,
        KQDictionary{{UXKeyboardFrameBeginUserInfoKey, frameValue(onScreen())}, {UXKeyboardFrameEndUserInfoKey, frameValue(offScreen())}});
}
