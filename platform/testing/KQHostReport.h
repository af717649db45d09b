#pragma once

// The JSON report a host tool writes after a session, and the label texts it shows.

#include <string>
#include <vector>

#include "platform/plist/KQJSON.h"
#include "platform/testing/KQToolProcess.h"

inline KQDictionary kqReadJSONReport(const std::string& path) {
    const std::string text = kqReadTextFile(path);
    return KQJSON::valueWithData(KQData(text.begin(), text.end())).dictionaryValue();
}

// The texts of the report's "labels" that were shown, in report order.
inline std::vector<std::string> kqShownLabelTexts(const KQDictionary& report) {
    std::vector<std::string> texts;
    for (const auto& label : report.get("labels").arrayValue())
        if (label.dictionaryValue().get("shown").boolValue()) texts.push_back(label.dictionaryValue().get("text").stringValue());
    return texts;
}
