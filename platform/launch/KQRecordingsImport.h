#pragma once

// What the voice recorder's recordings model offers other apps, which find
// the model by its class name ("VRSavedRecordingsModel") at run time and
// never link it: importing an audio file as a new recording.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQURL.h"

class KQRecordingsImporting {
public:
    using Completion = std::function<void(bool imported, KQErrorRef error)>;
    virtual ~KQRecordingsImporting() = default;
    // Copies the file at `source` as a recording named `name`, made at `date`. The completion runs
    // once, on any thread.
    virtual void importRecordingWithSourceAudioURLNameDateCompletionHandler(const KQURL& source, const std::string& name,
                                                                           KQDate date, Completion completion) = 0;
};

// A new model of the class registered under that name, when there is one that imports.
std::shared_ptr<KQRecordingsImporting> KQRecordingsImporterNamed(const std::string& className);
