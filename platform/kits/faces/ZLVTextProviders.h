#pragma once

// The complication framework's text providers (a fixed text, a time of day,
// the time from or to a date) and the day helpers. A provider keeps what it
// was made from; `dictionaryRepresentation` is how it travels to the watch
// and how hosts show it.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class ZLVTextProvider : public KQObject {
    KQ_CLASS(ZLVTextProvider, KQObject)

public:
    // The text as shown at `now`.
    virtual std::string textAtDate(const KQDate& now) const = 0;
    virtual KQDictionary dictionaryRepresentation() const = 0;

protected:
    ZLVTextProvider() = default;
};

using ZLVTextProviderRef = std::shared_ptr<const ZLVTextProvider>;

class ZLVSimpleTextProvider : public ZLVTextProvider {
    KQ_CLASS(ZLVSimpleTextProvider, ZLVTextProvider)

public:
    static std::shared_ptr<ZLVSimpleTextProvider> textProviderWithText(std::string text);
    const std::string& text() const { return text_; }
    std::string textAtDate(const KQDate&) const override { return text_; }
    KQDictionary dictionaryRepresentation() const override;

protected:
    ZLVSimpleTextProvider() = default;

private:
    std::string text_;
};

// The date's local time of day, "HH:mm".
class ZLVTimeTextProvider : public ZLVTextProvider {
    KQ_CLASS(ZLVTimeTextProvider, ZLVTextProvider)

public:
    static std::shared_ptr<ZLVTimeTextProvider> textProviderWithDate(const KQDate& date);
    const KQDate& date() const { return date_; }
    std::string textAtDate(const KQDate&) const override;
    KQDictionary dictionaryRepresentation() const override;

protected:
    ZLVTimeTextProvider() = default;

private:
    KQDate date_;
};

// Relative date styles and calendar units (the calendar's unit bits).
inline constexpr int64_t ZLVRelativeDateStyleNatural = 0;
inline constexpr int64_t ZLVRelativeDateStyleOffset = 1;
inline constexpr int64_t ZLVRelativeDateStyleTimer = 2;

// The distance between now and the date in the given units, largest first;
// the timer style as "H:MM:SS".
class ZLVRelativeDateTextProvider : public ZLVTextProvider {
    KQ_CLASS(ZLVRelativeDateTextProvider, ZLVTextProvider)

public:
    static std::shared_ptr<ZLVRelativeDateTextProvider> textProviderWithDateStyleUnits(const KQDate& date, int64_t style,
                                                                                      uint32_t units);
    const KQDate& date() const { return date_; }
    int64_t style() const { return style_; }
    uint32_t units() const { return units_; }
    std::string textAtDate(const KQDate& now) const override;
    KQDictionary dictionaryRepresentation() const override;

protected:
    ZLVRelativeDateTextProvider() = default;

private:
    KQDate date_;
    int64_t style_ = 0;
    uint32_t units_ = 0;
};

// The first moment of the date's local day, and the last moment before the next one.
KQDate ZLVStartOfDayForDate(const KQDate& date);
KQDate ZLVEndOfDayForDate(const KQDate& date);
