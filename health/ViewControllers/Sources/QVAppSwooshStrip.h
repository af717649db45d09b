#pragma once

// The scrolling strip of the apps row, kept apart from the row because the
// table and collection toolkits cannot share a source file: the row sees
// only this face. Items are the provider's app records, at most 20.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/ui/UXView.h"

class QVAppSwooshStripSource;

class QVAppSwooshStrip : public KQObject {
    KQ_CLASS(QVAppSwooshStrip, KQObject)

public:
    using Selection = std::function<void(int64_t storeID)>;
    static constexpr size_t kMaximumItems = 20;

    static std::shared_ptr<QVAppSwooshStrip> initWithDisplayModeIconSize(uint64_t displayMode, GRSize iconSize, Selection selection);
    std::shared_ptr<UXView> view() const;
    const std::vector<KQDictionary>& items() const;
    // False for an equal list; else the first 20 kept, the strip reloaded and,
    // right to left, scrolled to its first item.
    bool setItems(std::vector<KQDictionary> items);
    void setSectionInsets(double left, double right);
    double height() const;
    void reloadData();
    // What a tap on the item does.
    void selectItemAtIndex(int64_t index);
    // What the strip's source is, for the collection side.
    const std::shared_ptr<QVAppSwooshStripSource>& source() const { return source_; }

protected:
    QVAppSwooshStrip() = default;

private:
    std::shared_ptr<QVAppSwooshStripSource> source_;
};
