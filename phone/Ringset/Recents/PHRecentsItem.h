#pragma once

// What one row of a recent-calls list shows: title, subtitle, the count of
// calls the row stands for, a glyph, the date and the line's short name.
// Immutable once built; the mutable form is used while building.

#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/ui/UXGraphics.h"

class PHMutableRecentsItem;

class PHRecentsItem : public KQObject, public KQSecureCoding {
    KQ_CLASS(PHRecentsItem, KQObject)

public:
    static std::shared_ptr<PHRecentsItem> init();
    static std::shared_ptr<PHRecentsItem> initWithItem(const PHRecentsItem& item);
    static std::shared_ptr<PHRecentsItem> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // A PHRecentsItem, and a PHMutableRecentsItem.
    std::shared_ptr<KQObject> copy() const override;
    std::shared_ptr<PHMutableRecentsItem> mutableCopy() const;

    const UXImageRef& image() const { return image_; }
    const std::optional<std::string>& localizedCount() const { return localizedCount_; }
    const std::optional<std::string>& localizedSubtitle() const { return localizedSubtitle_; }
    const std::string& localizedTitle() const { return localizedTitle_; }
    const KQDate& date() const { return date_; }
    const std::optional<std::string>& localizedSenderIdentityTitle() const { return localizedSenderIdentityTitle_; }

protected:
    PHRecentsItem() = default;
    void assign(const PHRecentsItem& item);

    UXImageRef image_;
    std::optional<std::string> localizedCount_, localizedSubtitle_;
    std::string localizedTitle_;
    KQDate date_;
    std::optional<std::string> localizedSenderIdentityTitle_;
};

class PHMutableRecentsItem : public PHRecentsItem {
    KQ_CLASS(PHMutableRecentsItem, PHRecentsItem)

public:
    static std::shared_ptr<PHMutableRecentsItem> init();
    static std::shared_ptr<PHMutableRecentsItem> initWithItem(const PHRecentsItem& item);
    void setImage(UXImageRef image) { image_ = std::move(image); }
    void setLocalizedCount(std::optional<std::string> text) { localizedCount_ = std::move(text); }
    void setLocalizedSubtitle(std::optional<std::string> text) { localizedSubtitle_ = std::move(text); }
    void setLocalizedTitle(std::string text) { localizedTitle_ = std::move(text); }
    void setDate(KQDate date) { date_ = date; }
    void setLocalizedSenderIdentityTitle(std::optional<std::string> text) { localizedSenderIdentityTitle_ = std::move(text); }

protected:
    PHMutableRecentsItem() = default;
};

// The glyph of a call: the TTY glyph of a relay or direct TTY call, else the
// outgoing video or audio glyph of an outgoing or cancelled call; none for
// incoming and missed calls.
UXImageRef PHRecentsItemImageForRecentCall(const QYRecentCall& call);
// "(<count>)" in the locale's digits for two or more occurrences, else none.
std::optional<std::string> PHRecentsItemLocalizedCount(int64_t numberOfOccurrences);
