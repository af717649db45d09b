#pragma once

// Brand rows: the logo view that fetches a provider, gateway or account logo
// through the clinical sources data provider (one fetch at a time, cancelled
// by reuse or the next fetch), the logo cell that stacks it beside content,
// the brand cell with title, subtitle and detail, and the connected-provider
// row. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "health/Utilities/QVCancellationToken.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/Views/Clinical/QVMedicalRecordGroupableCell.h"
#include "health/Views/QVHISpecContainerView.h"
#include "platform/ui/UXPageViewController.h"

using XJClinicalBrandableRef = std::shared_ptr<const XJClinicalBrandable>;

// The title and subtitle of a brand item (account, gateway, provider or search result).
std::optional<std::string> QVBrandableTitle(const XJClinicalBrandableRef& brandable);
std::optional<std::string> QVBrandableSubtitle(const XJClinicalBrandableRef& brandable);

class QVBrandLogoView : public UXImageView {
    KQ_CLASS(QVBrandLogoView, UXImageView)

public:
    static std::shared_ptr<QVBrandLogoView> initWithFrame(GRRect frame);
    GRSize intrinsicContentSize() const { return {size_, size_}; }
    GRSize sizeThatFits(GRSize) const override { return intrinsicContentSize(); }
    // Constraints place the logo at its size, with or without an image yet.
    std::optional<GRSize> _layoutContentSize() const override { return intrinsicContentSize(); }
    void fetchBrandableDataProvider(const XJClinicalBrandableRef& brandable, const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider);
    void prepareForReuse();
    double size() const { return size_; }
    // Fails "size > 0" for no size.
    void setSize(double size);
    const QVCancellationTokenRef& cancellationToken() const { return token_; }
    void setCancellationToken(QVCancellationTokenRef token) { token_ = std::move(token); }

protected:
    QVBrandLogoView() = default;

private:
    double size_ = 60;
    QVCancellationTokenRef token_;
};

class QVMedicalRecordBrandLogoCell : public QVMedicalRecordGroupableCell {
    KQ_CLASS(QVMedicalRecordBrandLogoCell, QVMedicalRecordGroupableCell)

public:
    static std::string defaultReuseIdentifier() { return "QVMedicalRecordBrandLogoCell"; }
    static std::shared_ptr<QVMedicalRecordBrandLogoCell> init() { return make<QVMedicalRecordBrandLogoCell>(defaultReuseIdentifier()); }
    void setupSubviews() override;
    void setUpConstraints() override;
    void prepareForReuse() override;
    void updateConstraints() override;
    bool showsDisclosureChevron() const { return showDisclosureChevron_; }
    void setShowDisclosureChevron(bool show);
    const std::shared_ptr<UXLayoutGuide>& _contentViewMarginsGuide() const { return pillBackgroundView()->layoutMarginsGuide(); }
    virtual void _updateContentWithBrandableDataProvider(const XJClinicalBrandableRef& brandable,
                                                         const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider);
    void _updateBasedOnAccessibilityCategory(bool accessibility) override;
    virtual void setBrandableDataProvider(XJClinicalBrandableRef brandable, std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider);
    double logoSize() const { return logoView_->size(); }
    void setLogoSize(double size) { logoView_->setSize(size); }

    const XJClinicalBrandableRef& brandable() const { return brandable_; }
    const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider() const { return dataProvider_; }
    const std::shared_ptr<UXView>& logoAlignedContentView() const { return logoAlignedContentView_; }
    const std::shared_ptr<UXImageView>& disclosureChevronView() const { return chevron_; }
    const std::shared_ptr<QVBrandLogoView>& logoView() const { return logoView_; }
    const std::shared_ptr<UXStackView>& stackView() const { return stackView_; }

protected:
    QVMedicalRecordBrandLogoCell() = default;
    friend class QVMedicalRecordGroupableCell;

private:
    bool showDisclosureChevron_ = false;
    std::shared_ptr<UXStackView> stackView_;
    XJClinicalBrandableRef brandable_;
    std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider_;
    std::shared_ptr<UXView> logoAlignedContentView_;
    std::shared_ptr<UXImageView> chevron_;
    std::shared_ptr<QVBrandLogoView> logoView_;
    std::vector<UXLayoutConstraintRef> chevronConstraints_;
    // The stack's own hold on the trailing margin, which the chevron's chain takes over while it shows.
    UXLayoutConstraintRef stackTrailing_;
};

class QVMedicalRecordBrandCell : public QVMedicalRecordBrandLogoCell {
    KQ_CLASS(QVMedicalRecordBrandCell, QVMedicalRecordBrandLogoCell)

public:
    static std::string defaultReuseIdentifier() { return "QVMedicalRecordBrandCell"; }
    static std::shared_ptr<QVMedicalRecordBrandCell> init() { return make<QVMedicalRecordBrandCell>(defaultReuseIdentifier()); }
    void setupSubviews() override;
    void setUpConstraints() override;
    // The labels are filled only while empty, so a reused row empties them first.
    void prepareForReuse() override;
    virtual void _updateLabelVisibility();
    void setBrandableDataProvider(XJClinicalBrandableRef brandable, std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider) override;
    void _updateContentWithBrandableDataProvider(const XJClinicalBrandableRef& brandable,
                                                 const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider) override;
    void _updateForContentSizeCategory(const std::string& category) override;
    void _updateBasedOnAccessibilityCategory(bool accessibility) override;

    const std::shared_ptr<UXLabel>& brandTitleLabel() const { return brandTitleLabel_; }
    const std::shared_ptr<UXLabel>& brandSubtitleLabel() const { return brandSubtitleLabel_; }
    const std::shared_ptr<UXLabel>& brandDetailLabel() const { return brandDetailLabel_; }
    const std::shared_ptr<QVHISpecContainerView>& verticalSpecContainerView() const { return container_; }

protected:
    QVMedicalRecordBrandCell() = default;
    friend class QVMedicalRecordGroupableCell;

private:
    std::shared_ptr<UXLabel> brandTitleLabel_, brandSubtitleLabel_, brandDetailLabel_;
    std::shared_ptr<QVHISpecContainerView> container_;
};

// The connected provider of the account education page.
class QVMedicalRecordConnectedBrandCell : public QVMedicalRecordBrandCell {
    KQ_CLASS(QVMedicalRecordConnectedBrandCell, QVMedicalRecordBrandCell)

public:
    static std::string defaultReuseIdentifier() { return "QVMedicalRecordConnectedBrandCell"; }
    static std::shared_ptr<QVMedicalRecordConnectedBrandCell> init();
    void setupSubviews() override;

protected:
    QVMedicalRecordConnectedBrandCell() = default;
    friend class QVMedicalRecordGroupableCell;
};
