#pragma once

// Icons of the apps that recorded workouts: the watch app's round icon for
// watch workouts, the phone app's rounded square otherwise. Looked for in
// memory (10 icons), then from the platform (the watch-app icon service, the
// installed app's own icon), then from the store, whose downloads are kept
// on disk for 15 days and shared by concurrent requests. Completions run on
// the main queue, except a memory hit, which answers at once on the caller's
// thread. A missing icon is no image; the error is always none.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/ui/UXGraphics.h"

class QYIconParameters : public KQObject {
    KQ_CLASS(QYIconParameters, KQObject)

public:
    static std::shared_ptr<QYIconParameters> init();
    const std::string& bundleID() const { return bundleID_; }
    void setBundleID(std::string bundleID) { bundleID_ = std::move(bundleID); }
    // In pixels; picks the store image and is part of the cache ID.
    double preferredBazaroIconWidth() const { return width_; }
    void setPreferredBazaroIconWidth(double width) { width_ = width; }
    bool needsWatchIcon() const { return needsWatchIcon_; }
    void setNeedsWatchIcon(bool needs) { needsWatchIcon_ = needs; }

protected:
    QYIconParameters() = default;

private:
    std::string bundleID_;
    double width_ = 0;
    bool needsWatchIcon_ = false;
};

class QYWatchIconParameters : public QYIconParameters {
    KQ_CLASS(QYWatchIconParameters, QYIconParameters)

public:
    static std::shared_ptr<QYWatchIconParameters> init();
    int32_t iconVariant2x() const { return variant2x_; }
    void setIconVariant2x(int32_t variant) { variant2x_ = variant; }
    int32_t iconVariant3x() const { return variant3x_; }
    void setIconVariant3x(int32_t variant) { variant3x_ = variant; }

protected:
    QYWatchIconParameters() = default;

private:
    int32_t variant2x_ = 0, variant3x_ = 0;
};

class QYPhoneIconParameters : public QYIconParameters {
    KQ_CLASS(QYPhoneIconParameters, QYIconParameters)

public:
    static std::shared_ptr<QYPhoneIconParameters> init();
    int32_t appIconFormat() const { return format_; }
    void setAppIconFormat(int32_t format) { format_ = format; }

protected:
    QYPhoneIconParameters() = default;

private:
    int32_t format_ = 0;
};

// "<bundle ID>_<watch|phone>_<width with two decimals>".
std::string QYIconCacheIDForParameters(const QYIconParameters& parameters);

using QYIconCompletion = std::function<void(UXImageRef image, KQErrorRef error)>;

class QYIconCache {
public:
    static void fetchWatchIconWithParametersCompletion(std::shared_ptr<QYWatchIconParameters> parameters, QYIconCompletion completion);
    static void fetchPhoneIconWithParametersCompletion(std::shared_ptr<QYPhoneIconParameters> parameters, QYIconCompletion completion);

    // The platform step, then the store; global-queue threads only.
    static void _fetchRoundIconWithParametersCompletion(const std::shared_ptr<QYWatchIconParameters>& parameters, QYIconCompletion completion);
    static void _fetchChicletWithParametersCompletion(const std::shared_ptr<QYPhoneIconParameters>& parameters, QYIconCompletion completion);
    // Waits up to 20 s for the watch app's identifier, then up to 20 s for its icon.
    static void _fetchIconFromZUKWithParametersCompletion(const std::shared_ptr<QYWatchIconParameters>& parameters,
                                                          std::function<void(UXImageRef)> completion);
    // Asks the main queue for the installed app's icon and waits for it.
    static void _fetchIconFromKestraneWithParametersCompletion(const std::shared_ptr<QYPhoneIconParameters>& parameters,
                                                               std::function<void(UXImageRef)> completion);
};

class QYIconCacheStoreLookup {
public:
    // A file fresher than 15 days answers alone; an older one answers at once
    // and again after the download. Concurrent requests for one icon share
    // one download and are answered in request order; a download without an
    // image answers every waiting request with none and lets the next
    // request download again.
    static void fetchIconWithQYIconParametersWithCompletion(std::shared_ptr<QYIconParameters> parameters, QYIconCompletion completion);

    // The folder of the icon files and their list ("IconTTL.plist").
    static std::string cacheFolder();
    // The file of a cache ID: named by the digest of the ID, because the ID
    // carries a bundle identifier that another app chose.
    static std::string iconFilePathForCacheID(const std::string& cacheID);
};

namespace QYIconCacheTesting {
// Empties the memory cache and forgets the folder's creation.
void reset();
}  // namespace QYIconCacheTesting
