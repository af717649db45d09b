/*
 * Checks the wire form and the defaults of the remote camera messages, and the names of their
 * enumerations. Records are filled, encoded with data(), decoded with initWithData() and compared,
 * both as objects and as bytes. Where the exact encoding matters, the expected bytes are written
 * out by hand in the protocol buffer format, with a tag of field number times 8 plus wire type.
 * The tests share no state: fullState() builds a new record for each use, also when it is nested
 * in another message.
 */
#include "remote-camera/JORemoteCameraMessages.h"

#include "platform/testing/KQTestEnvironment.h"

namespace {

class JORemoteCameraMessagesTest : public KQTestEnvironment {};

KQData bytes(std::initializer_list<uint8_t> b) { return KQData(b); }

// Capturing and zoom support are set to false on purpose: a field that was set has to survive as
// present even when its value equals zero.
std::shared_ptr<JOCameraStateChangedRequest> fullState() {
    auto s = JOCameraStateChangedRequest::init();
    s->addSupportedCaptureModes(JOCaptureModePhoto);
    s->addSupportedCaptureModes(JOCaptureModePortrait);
    s->setCaptureStartDate(789000000.5);
    s->setCaptureMode(JOCaptureModeVideo);
    s->setFlashMode(JOCameraModeAuto);
    s->setFlashSupport(2);
    s->setHdrMode(JOCameraModeOn);
    s->setHdrSupport(3);
    s->setGlimraMode(JOCameraModeOff);
    s->setGlimraSupport(1);
    s->setOrientation(4);
    s->setShallowDepthOfFieldStatus(8);
    s->setZoomAmount(1.5f);
    s->setBurstSupport(true);
    s->setCapturing(false);
    s->setShowingLivePreview(true);
    s->setToggleCameraDeviceSupport(true);
    s->setZoomSupport(false);
    return s;
}

// The bytes are compared as well as the objects, so a decoded record must also encode to the same
// form again. ASSERT_TRUE leaves only this helper on failure, and the calling test goes on with
// its next record.
template <class T>
void expectRoundTrip(const std::shared_ptr<T>& message) {
    auto back = T::initWithData(message->data());
    ASSERT_TRUE(back) << message->className();
    EXPECT_TRUE(back->isEqual(*message)) << message->description();
    EXPECT_EQ(back->data(), message->data());
}

}  // namespace

TEST_F(JORemoteCameraMessagesTest, EveryRecordRoundTrips) {
    expectRoundTrip(fullState());
    auto open = JOOpenCameraRequest::init();
    open->addSupportedCaptureModes(JOCaptureModeSlomo);
    // 4 has no name in the capture mode table. It still has to come through as a plain number.
    open->addSupportedCaptureModes(4);
    expectRoundTrip(open);
    auto openResponse = JOOpenCameraResponse::init();
    openResponse->setOpenState(JOOpenStateOpen);
    openResponse->setInternalState(fullState());
    expectRoundTrip(openResponse);
    auto shutter = JOPressShutterRequest::init();
    // A negative countdown shows that the sign survives encoding.
    shutter->setCountdown(-3);
    expectRoundTrip(shutter);
    auto modeResponse = JOSetCaptureModeResponse::init();
    modeResponse->setCaptureMode(JOCaptureModePanorama);
    modeResponse->setSuccess(true);
    modeResponse->setInternalState(fullState());
    expectRoundTrip(modeResponse);
    auto thumbnail = JOUpdateThumbnailRequest::init();
    thumbnail->setJpegData(bytes({0xff, 0xd8, 0xff}));
    thumbnail->setCaptureDuration(2.25);
    thumbnail->setIsVideo(true);
    expectRoundTrip(thumbnail);
    auto stateChange = JOCameraOpenStateChangeRequest::init();
    stateChange->setOpenState(JOOpenStateOpen);
    stateChange->setInternalState(fullState());
    expectRoundTrip(stateChange);
    auto ack = JOCameraOpenStateChangeResponse::init();
    ack->setAcknowledge(true);
    expectRoundTrip(ack);
    auto zoom = JOSetZoomResponse::init();
    zoom->setZoomAmount(2.5f);
    expectRoundTrip(zoom);
    auto glimra = JOSetGlimraModeResponse::init();
    glimra->setGlimraMode(JOCameraModeAuto);
    expectRoundTrip(glimra);
    auto burst = JOEndBurstCaptureResponse::init();
    burst->setNumberOfPhotos(12);
    // An unset success reads as true in this response, so the false must really be written: if it
    // were dropped as a zero, it would come back as true.
    burst->setSuccess(false);
    expectRoundTrip(burst);
    for (const auto& [name, data] : std::vector<std::pair<const char*, KQData>>{
             {"JOStopCaptureRequest", JOStopCaptureRequest::init()->data()},
             {"JOBeginBurstCaptureRequest", JOBeginBurstCaptureRequest::init()->data()},
             {"JOEndBurstCaptureRequest", JOEndBurstCaptureRequest::init()->data()}})
        EXPECT_TRUE(data.empty()) << name;

    // The dictionary form shows enumerations by name, 0 as "Photo" and orientation 4 as
    // "LandscapeRight", while the wire carries the numbers.
    EXPECT_EQ(fullState()->dictionaryRepresentation().get(KQValue("supportedCaptureModes")),
              KQValue(KQArray{KQValue("Photo"), KQValue("Portrait")}));
    EXPECT_EQ(fullState()->dictionaryRepresentation().get(KQValue("orientation")), KQValue("LandscapeRight"));
}

TEST_F(JORemoteCameraMessagesTest, UnsetFieldsReadTheirTableDefaultsAndWriteNothing) {
    // The default is not the zero value here: 0 is "Open" and "Closed" is 2, so a reader that
    // filled missing fields with zero would report an open camera.
    EXPECT_EQ(JOOpenCameraResponse::init()->openState(), JOOpenStateClosed);
    EXPECT_EQ(JOCameraOpenStateChangeRequest::init()->openState(), JOOpenStateClosed);
    EXPECT_TRUE(JOOpenCameraResponse::init()->data().empty());
    EXPECT_TRUE(JOCameraOpenStateChangeRequest::init()->data().empty());
    // The default of success depends on the message: true for the shutter and burst responses,
    // false for starting and stopping a capture and for the mode change.
    EXPECT_TRUE(JOPressShutterResponse::init()->success());
    EXPECT_TRUE(JOBeginBurstCaptureResponse::init()->success());
    EXPECT_TRUE(JOEndBurstCaptureResponse::init()->success());
    EXPECT_FALSE(JOStartCaptureResponse::init()->success());
    EXPECT_FALSE(JOStopCaptureResponse::init()->success());
    EXPECT_FALSE(JOSetCaptureModeResponse::init()->success());
    // Read from a body without the field: still the default, still absent.
    auto read = JOPressShutterResponse::initWithData({});
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->success());
    EXPECT_FALSE(read->hasSuccess());
    EXPECT_EQ(JOCameraStateChangedRequest::init()->shallowDepthOfFieldStatus(), 0);

    auto capturing = JOCameraStateChangedRequest::init();
    capturing->setCapturing(false);
    // 0x78 is field 15 as a varint (15 * 8 + 0) and 0x00 is false. Having been set is what gets a
    // field written, not differing from its default.
    EXPECT_EQ(capturing->data(), bytes({0x78, 0x00}));
}

TEST_F(JORemoteCameraMessagesTest, RepeatedFieldsReadBothFormsAndWriteOne) {
    auto modes = JOCameraStateChangedRequest::init();
    modes->addSupportedCaptureModes(JOCaptureModePhoto);
    modes->addSupportedCaptureModes(JOCaptureModeVideo);
    // Unpacked form: each entry repeats its tag, 0x70, which is field 14 as a varint (14 * 8 + 0).
    EXPECT_EQ(modes->data(), bytes({0x70, 0x00, 0x70, 0x01}));
    // Packed form of the same list: 0x72 is field 14 with a length (14 * 8 + 2), then two bytes of
    // content holding the entries 0 and 1.
    auto packed = JOCameraStateChangedRequest::initWithData(bytes({0x72, 0x02, 0x00, 0x01}));
    ASSERT_TRUE(packed);
    EXPECT_TRUE(packed->isEqual(*modes));

    auto focus = JOSetFocusPointRequest::init();
    focus->addPoint(0.5f);
    focus->addPoint(0.25f);
    // Points are written packed, unlike the modes. 0x0A is field 1 with a length, 0x08 the size of
    // two floats, and the floats are little-endian: 0x3F000000 is 0.5 and 0x3E800000 is 0.25.
    const KQData packedFocus = bytes({0x0A, 0x08, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E});
    EXPECT_EQ(focus->data(), packedFocus);
    // The unpacked form has the tag 0x0D (1 * 8 + 5, a 32-bit value) before each float. It is
    // accepted on reading, but written back packed.
    auto single = JOSetFocusPointRequest::initWithData(bytes({0x0D, 0x00, 0x00, 0x00, 0x3F, 0x0D, 0x00, 0x00, 0x80, 0x3E}));
    ASSERT_TRUE(single);
    // Both numbers are powers of two and so exact in a float, which makes comparing with == sound.
    EXPECT_EQ(single->points(), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(single->data(), packedFocus);

    // The count setters replace the whole list with exactly the given entries.
    const int32_t givenModes[] = {JOCaptureModeVideo, JOCaptureModePhoto};
    auto open = JOOpenCameraRequest::init();
    // This entry must be gone after the count setter; if the setter appended, the list would have
    // three entries.
    open->addSupportedCaptureModes(JOCaptureModeSquare);
    open->setSupportedCaptureModesCount(givenModes, 2);
    EXPECT_EQ(open->supportedCaptureModes(), (std::vector<int32_t>{JOCaptureModeVideo, JOCaptureModePhoto}));
    auto counted = JOCameraStateChangedRequest::init();
    // Starts at the second array element and takes one, so the list is just Photo. The add after
    // it appends Video, which gives the same list as `modes`.
    counted->setSupportedCaptureModesCount(givenModes + 1, 1);
    counted->addSupportedCaptureModes(JOCaptureModeVideo);
    EXPECT_TRUE(counted->isEqual(*modes));
    const float givenPoints[] = {0.5f, 0.25f};
    auto countedFocus = JOSetFocusPointRequest::init();
    countedFocus->addPoint(0.75f);
    countedFocus->setPointsCount(givenPoints, 2);
    EXPECT_EQ(countedFocus->data(), packedFocus);

    // Field 2 of the camera state is unused: skipped, and not written back.
    auto skipped = JOCameraStateChangedRequest::initWithData(bytes({0x10, 0x05, 0x78, 0x01}));
    ASSERT_TRUE(skipped);
    EXPECT_TRUE(skipped->capturing());
    EXPECT_EQ(skipped->data(), bytes({0x78, 0x01}));

    try {
        // With two points the valid indexes are 0 and 1, so 2 is the first one that must throw.
        focus->pointAtIndex(2);
        ADD_FAILURE() << "no range error";
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQRangeException);
        EXPECT_EQ(e.reason(), "idx (2) is out of range (2)");
    }
}

TEST_F(JORemoteCameraMessagesTest, EveryEnumerationHasItsNames) {
    struct Case {
        JOEnum which;
        std::vector<const char*> names;  // by value from 0; nullptr: no name
    };
    const std::vector<Case> cases{
        {JOEnum::OpenState, {"Open", "Opening", "Closed"}},
        {JOEnum::CaptureMode, {"Photo", "Video", nullptr, "Square", nullptr, "Timelapse", nullptr, "Portrait", "Slomo", "Panorama"}},
        {JOEnum::CameraMode, {"Off", "On", "Auto"}},
        {JOEnum::FlashSupport, {"None", "OnOff", "AutoOnOff"}},
        {JOEnum::HDRSupport, {"None", "OnOff", "AutoOff", "AutoOnOff"}},
        {JOEnum::GlimraSupport, {"None", "OnOff", "AutoOnOff"}},
        {JOEnum::Orientation, {"Unknown", "Portrait", "PortraitUpsideDown", "LandscapeLeft", "LandscapeRight"}},
        {JOEnum::ShallowDepthOfFieldStatus,
         {"Unsupported", "Enabled", "LensOccluded", "SubjectTooFar", "SubjectTooClose", "NotEnoughLight", "DeviceTooHot",
          "TooMuchLight", "BackgroundTooFar"}},
    };
    for (const auto& c : cases) {
        // Each named value is checked in both directions, so a name moved to another value fails
        // here.
        for (int32_t v = 0; v < static_cast<int32_t>(c.names.size()); ++v) {
            if (!c.names[v]) {
                EXPECT_EQ(JOEnumName(c.which, v), KQFormat("(unknown: %i)", v));
                // A gap has no name to look up, so the reverse check is skipped.
                continue;
            }
            EXPECT_EQ(JOEnumName(c.which, v), c.names[v]);
            EXPECT_EQ(JOEnumValue(c.which, c.names[v]), v);
        }
        EXPECT_EQ(JOEnumName(c.which, 99), "(unknown: 99)");
        // An unknown name gives 0, which is also the value of each table's first name, so a caller
        // can't tell the two apart from the result.
        EXPECT_EQ(JOEnumValue(c.which, "Nonsense"), 0);
    }
    EXPECT_EQ(JOCameraStateChangedRequest::captureModeAsString(4), "(unknown: 4)");
    EXPECT_EQ(JOSetHDRModeRequest::StringAsHdrMode("Auto"), 2);
    EXPECT_EQ(JOOpenCameraRequest::StringAsSupportedCaptureModes("Slomo"), 8);
}
