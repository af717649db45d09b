#pragma once

// A vertical list of feature rows (image, title, body) filled from a data
// source. Rows are at least rowHeight() tall; a taller row is followed by 6
// extra points.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/setup/ZEBSetupFlowPreferences.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class ZEBFeatureHighlightRowView : public UXView {
    KQ_CLASS(ZEBFeatureHighlightRowView, UXView)

public:
    static std::shared_ptr<ZEBFeatureHighlightRowView> initWithFrame(GRRect frame);
    const std::shared_ptr<UXImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UXLabel>& title() const { return title_; }
    const std::shared_ptr<UXLabel>& body() const { return body_; }

    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

protected:
    ZEBFeatureHighlightRowView() = default;

private:
    GRSize _sizeThatFits(GRSize size, bool doLayout) const;
    std::shared_ptr<UXImageView> imageView_;
    std::shared_ptr<UXLabel> title_;
    std::shared_ptr<UXLabel> body_;
};

class ZEBFeatureHighlightView : public UXView {
    KQ_CLASS(ZEBFeatureHighlightView, UXView)

public:
    static std::shared_ptr<ZEBFeatureHighlightView> initWithFrame(GRRect frame);

    // The same data source again only lays out again.
    void showFeaturesForDataSource(const std::shared_ptr<ZEBFeatureHighlightDataSource>& dataSource);
    void setFlattenImages(bool flatten) { flattenImages_ = flatten; }
    bool flattenImages() const { return flattenImages_; }
    const std::vector<std::shared_ptr<ZEBFeatureHighlightRowView>>& features() const { return features_; }

    // The base has no string table.
    virtual std::optional<std::string> localizedStringForString(const std::string& key) const;
    virtual double rowHeight() const { return 90; }
    // The image of a feature's "i" name; none without one.
    virtual UXImageRef imageNamed(const std::string& name) const;

    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

protected:
    ZEBFeatureHighlightView() = default;
    template <class T>
    static std::shared_ptr<T> make(GRRect frame) {
        auto view = std::shared_ptr<T>(new T());
        view->setFrame(frame);
        view->setUserInteractionEnabled(false);
        return view;
    }

private:
    GRSize _sizeThatFits(GRSize size, bool doLayout) const;
    std::vector<std::shared_ptr<ZEBFeatureHighlightRowView>> features_;
    bool flattenImages_ = false;
    std::weak_ptr<ZEBFeatureHighlightDataSource> dataSource_;
};

// The finished page's features, texts from table "SetupFeatures".
class ZEBSetupFinishedFeatureView : public ZEBFeatureHighlightView {
    KQ_CLASS(ZEBSetupFinishedFeatureView, ZEBFeatureHighlightView)

public:
    static std::shared_ptr<ZEBSetupFinishedFeatureView> initWithFrame(GRRect frame) {
        return make<ZEBSetupFinishedFeatureView>(frame);
    }
    std::optional<std::string> localizedStringForString(const std::string& key) const override;

protected:
    ZEBSetupFinishedFeatureView() = default;
    friend class ZEBFeatureHighlightView;
};
