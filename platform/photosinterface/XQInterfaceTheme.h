#pragma once

// The photos interface's look: a theme answers colours and styles the
// album list's labels and decorations. The interface manager holds the
// current theme; installing another one changes what every album list
// asks from then on.

#include <cstdint>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

// The frame drawn around a photo of the album list's stacked thumbnails.
class XQStackViewPhotoDecoration : public UXView {
    KQ_CLASS(XQStackViewPhotoDecoration, UXView)

public:
    static std::shared_ptr<XQStackViewPhotoDecoration> init();
    const UXColorRef& borderColor() const { return borderColor_; }
    void setBorderColor(UXColorRef color) { borderColor_ = std::move(color); }
    // Pictures: the frame, one point wide along the bounds.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    XQStackViewPhotoDecoration() = default;

private:
    UXColorRef borderColor_;
};

// The theme protocol; the base answers the interface's own (default) look.
class XQInterfaceTheme : public KQObject {
    KQ_CLASS(XQInterfaceTheme, KQObject)

public:
    static std::shared_ptr<XQInterfaceTheme> init();

    virtual UXColorRef photoCollectionViewBackgroundColor();
    virtual int64_t photoCollectionViewBackgroundColorValue();
    virtual UXColorRef emptyPlaceholderViewBackgroundColor();
    virtual int64_t emptyPlaceholderStyle();
    virtual UXColorRef albumListBackgroundColor();
    virtual UXColorRef albumListSeparatorColor();
    virtual double albumListRowHeight();
    virtual void configureAlbumListTitleTextFieldAsOpaque(UXTextField& field, bool opaque);
    virtual void configureAlbumListTitleLabelAsOpaque(UXLabel& label, bool opaque);
    virtual void configureAlbumListSubtitleLabelAsOpaque(UXLabel& label, bool opaque);
    virtual void configureAlbumListStackViewPhonePhotoDecoration(XQStackViewPhotoDecoration& decoration);

protected:
    XQInterfaceTheme() = default;
};
using XQInterfaceThemeRef = std::shared_ptr<XQInterfaceTheme>;

class XQInterfaceManager {
public:
    // The installed theme, else the interface's own.
    static XQInterfaceThemeRef currentTheme();
    static void setCurrentTheme(XQInterfaceThemeRef theme);
};
