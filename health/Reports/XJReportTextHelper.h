#pragma once

// Flows one long text across labels of given sizes: each new label takes the
// text that did not fit the labels before it, until all of it is used.

#include <memory>
#include <optional>
#include <string>

#include "health/Reports/XJReportView.h"
#include "platform/core/KQObject.h"
#include "platform/ui/UXTextLayout.h"

class XJReportTextHelper : public KQObject {
    KQ_CLASS(XJReportTextHelper, KQObject)

public:
    // No string: the empty one.
    static std::shared_ptr<XJReportTextHelper> initWithStringFont(std::optional<std::string> string, UXFontRef font);
    // The next label: as large as the text it holds (its height rounded up to a whole point).
    std::shared_ptr<XJReportLabel> labelWithSize(GRSize size);
    bool allTextUsed() const;

    const std::string& string() const { return string_; }
    const UXFontRef& font() const { return font_; }
    const std::shared_ptr<UXLayoutManager>& layoutManager() const { return layoutManager_; }
    void setLayoutManager(std::shared_ptr<UXLayoutManager> manager) { layoutManager_ = std::move(manager); }
    const std::shared_ptr<UXTextStorage>& textStorage() const { return textStorage_; }
    void setTextStorage(std::shared_ptr<UXTextStorage> storage) { textStorage_ = std::move(storage); }
    // UTF-16 index just past the last character placed in a label.
    uint64_t usedLength() const { return usedLength_; }
    void setUsedLength(uint64_t length) { usedLength_ = length; }

protected:
    XJReportTextHelper() = default;

private:
    std::string string_;
    UXFontRef font_;
    std::shared_ptr<UXLayoutManager> layoutManager_;
    std::shared_ptr<UXTextStorage> textStorage_;
    uint64_t usedLength_ = 0;
};
