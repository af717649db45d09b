#include "phone/incall/WXRoute+UI.h"

#include "phone/shared/PHDevice.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "platform/kits/telephonyviews/KJAudioRouteGlyphs.h"
#include "platform/media/MDSystemController.h"
#include "platform/ui/UXImageFlat.h"

namespace WXRouteUI {

UXImageRef speakerAudioRouteGlyph() { return UXImageCallwrightAdditions::phImageNamed("in-call-button-speaker"); }

bool isAuxiliary(const WXRoute& route) {
    if (route.isSpeaker() || route.isReceiver()) return false;
    return !route.isDefaultRoute();
}

UXImageRef audioRouteGlyph(const WXRoute& route) {
    using namespace KJAudioRouteGlyphs;
    UXImageRef glyph = routeGlyphForDeviceType(route.deviceType());
    if (!glyph && route.isCarAudio()) glyph = carAudioGlyph();
    if (!glyph && route.isPreferred()) glyph = routeGlyphForDeviceType(1);
    if (!glyph && route.isBluetooth()) glyph = bluetoothGlyph();
    if (!glyph && route.isReceiver()) glyph = routeGlyphNamed(PHDevice::currentDevice()->audioRouteGlyphImage());
    if (!glyph && route.isSpeaker()) glyph = speakerGlyph();
    if (!glyph && MDSystemController::sharedInstance()->attributeForKey(MDSystemController_HeadphoneJackIsConnectedAttribute).boolValue())
        glyph = headphonesGlyph();
    if (!glyph && route.isBluetoothLE()) glyph = headphonesGlyph();
    return UXImageFlatImageWithColor(glyph, UXColor::whiteColor());
}

UXImageRef audioControlsGlyph(const WXRoute& route) {
    if (auto glyph = KJAudioRouteGlyphs::audioControlsGlyphForDeviceType(route.deviceType())) return glyph;
    if (route.isSpeaker()) return speakerAudioRouteGlyph();
    if (isAuxiliary(route)) return KJAudioRouteGlyphs::bluetoothAudioControlGlyph();
    return nullptr;
}

}  // namespace WXRouteUI
