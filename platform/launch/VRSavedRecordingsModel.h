#pragma once

// The voice recorder's recordings: audio files under the root's
// "/var/owner/Library/Recordings", each created new with mode 0600, and the
// list "Recordings.plist" there (name, date, file), newest last. Imports run
// on a queue of their own.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQRecordingsImport.h"

inline constexpr const char VRRecordingsDirectory[] = "/var/owner/Library/Recordings";

struct VRSavedRecording {
    std::string name;
    KQDate date;
    std::string file;  // the name of the file in the directory
};

class VRSavedRecordingsModel : public KQObject, public KQRecordingsImporting {
    KQ_CLASS(VRSavedRecordingsModel, KQObject)

public:
    static std::shared_ptr<VRSavedRecordingsModel> init();
    // Only a regular file (not through a link) is copied; its extension is kept.
    void importRecordingWithSourceAudioURLNameDateCompletionHandler(const KQURL& source, const std::string& name, KQDate date,
                                                                   Completion completion) override;
    // The list as stored.
    static std::vector<VRSavedRecording> savedRecordings();

protected:
    VRSavedRecordingsModel() = default;

private:
    KQQueueRef queue_;
};
