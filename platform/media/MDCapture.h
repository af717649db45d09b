#pragma once

// Sound capture: a session with the voicemail-greeting preset, the default
// microphone and its input, and a movie-file output that records to a file
// on the virtual clock. The layer has no microphone hardware: the recording
// is silence of the recorded length, written as a 16-bit 8 kHz mono WAV
// file when the output stops (so the file is complete once `stopRecording`
// returns). The output file is created new, never over an existing file or
// through a symbolic link, with mode 0600; otherwise the recording finishes
// at once with MDErrorCode::FileAlreadyExists.
//
// The finish callback and the session notifications arrive on the capture
// queue, never on the caller's thread. The test face removes the microphone,
// refuses inputs, outputs or the preset, and interrupts or breaks running
// sessions.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/media/MDAssetExportSession.h"
#include "platform/media/MDTime.h"

inline constexpr const char MDMediaTypeAudio[] = "soun";
inline constexpr const char MDCaptureSessionPresetVoicemailGreeting[] = "MDCaptureSessionPresetVoicemailGreeting";
// Object: the session.
inline constexpr const char MDCaptureSessionWasInterruptedNotification[] = "MDCaptureSessionWasInterruptedNotification";
inline constexpr const char MDCaptureSessionRuntimeErrorNotification[] = "MDCaptureSessionRuntimeErrorNotification";
inline constexpr const char MDCaptureSessionErrorKey[] = "MDCaptureSessionErrorKey";

class MDCaptureDevice : public KQObject {
    KQ_CLASS(MDCaptureDevice, KQObject)

public:
    // The microphone for MDMediaTypeAudio; none for other types or without one.
    static std::shared_ptr<MDCaptureDevice> defaultDeviceWithMediaType(const std::string& mediaType);
    bool supportsMDCaptureSessionPreset(const std::string& preset) const;

protected:
    MDCaptureDevice() = default;
};
using MDCaptureDeviceRef = std::shared_ptr<MDCaptureDevice>;

class MDCaptureDeviceInput : public KQObject {
    KQ_CLASS(MDCaptureDeviceInput, KQObject)

public:
    // None with an error for no device.
    static std::shared_ptr<MDCaptureDeviceInput> deviceInputWithDeviceError(const MDCaptureDeviceRef& device,
                                                                          KQErrorRef* error = nullptr);
    const MDCaptureDeviceRef& device() const { return device_; }

protected:
    MDCaptureDeviceInput() = default;

private:
    MDCaptureDeviceRef device_;
};
using MDCaptureDeviceInputRef = std::shared_ptr<MDCaptureDeviceInput>;

class MDCaptureConnection : public KQObject {
    KQ_CLASS(MDCaptureConnection, KQObject)

public:
    const std::string& mediaType() const { return mediaType_; }

protected:
    MDCaptureConnection() = default;

private:
    friend class MDCaptureMovieFileOutput;
    std::string mediaType_;
};
using MDCaptureConnectionRef = std::shared_ptr<MDCaptureConnection>;

class MDCaptureMovieFileOutput;

class MDCaptureFileOutputRecordingDelegate {
public:
    virtual ~MDCaptureFileOutputRecordingDelegate() = default;
    virtual void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(
        MDCaptureMovieFileOutput& output, const KQURL& url, const std::vector<MDCaptureConnectionRef>& connections,
        KQErrorRef error) = 0;
};

class MDCaptureMovieFileOutput : public KQObject {
    KQ_CLASS(MDCaptureMovieFileOutput, KQObject)

public:
    static std::shared_ptr<MDCaptureMovieFileOutput> init();
    ~MDCaptureMovieFileOutput() override;

    MDCaptureConnectionRef connectionWithMediaType(const std::string& mediaType) const;
    // Whole seconds at a timescale of 1; invalid or zero: no limit.
    void setMaxRecordedDuration(MDTime duration);
    MDTime maxRecordedDuration() const;
    // Reaching the maximum finishes with MDErrorCode::MaximumDurationReached.
    // The delegate is held until the finish callback.
    void startRecordingToOutputFileURLRecordingDelegate(const KQURL& url,
                                                        std::shared_ptr<MDCaptureFileOutputRecordingDelegate> delegate);
    void stopRecording();
    bool isRecording() const;
    // On the clock while recording; the length of the last recording after it.
    MDTime recordedDuration() const;

protected:
    MDCaptureMovieFileOutput() = default;

private:
    struct State;
    void finish(KQErrorRef error, uint64_t generation);
    std::shared_ptr<State> state_;
};
using MDCaptureMovieFileOutputRef = std::shared_ptr<MDCaptureMovieFileOutput>;

class MDCaptureSession : public KQObject {
    KQ_CLASS(MDCaptureSession, KQObject)

public:
    static std::shared_ptr<MDCaptureSession> init();
    ~MDCaptureSession() override;

    const std::string& sessionPreset() const { return preset_; }
    void setSessionPreset(std::string preset) { preset_ = std::move(preset); }
    bool canAddInput(const MDCaptureDeviceInputRef& input) const;
    void addInput(MDCaptureDeviceInputRef input);
    bool canAddOutput(const MDCaptureMovieFileOutputRef& output) const;
    void addOutput(MDCaptureMovieFileOutputRef output);
    const std::vector<MDCaptureDeviceInputRef>& inputs() const { return inputs_; }
    const std::vector<MDCaptureMovieFileOutputRef>& outputs() const { return outputs_; }
    void startRunning();
    // Also stops a recording output.
    void stopRunning();
    bool isRunning() const;

protected:
    MDCaptureSession() = default;

private:
    std::string preset_;
    std::vector<MDCaptureDeviceInputRef> inputs_;
    std::vector<MDCaptureMovieFileOutputRef> outputs_;
};
using MDCaptureSessionRef = std::shared_ptr<MDCaptureSession>;

class MDCaptureTesting {
public:
    static void setMicrophonePresent(bool present);
    static void setPresetSupported(bool supported);
    static void setRefusesInputs(bool refuses);
    static void setRefusesOutputs(bool refuses);
    // Running sessions, each posting from the capture queue.
    static void interruptRunningSessions();
    static void failRunningSessions(KQErrorRef error);
    static size_t runningSessionCount();
    static void reset();
};
