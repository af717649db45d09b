/*
 * Declares cells and views that are obtained from static factory functions and filled by a
 * separate configuring call. The default constructors are protected, so callers receive a shared
 * pointer from init or initWithStyleReuseIdentifier. The search, location and gateway rows take a
 * model object together with a QVClinicalSourcesDataProvider, and prepareForReuse stands between
 * one model and the next. Text size changes have their own methods, apart from the configuring
 * calls, so a row can be restyled without being handed its data again.
 */
#pragma once

// The small views of provider onboarding: the typed words highlighted in a
// search result row, the provider location rows, the location-services-off
// view, the learn-more page, the gateway row of the provider page and the
// message row of a new account whose records are being fetched. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/Views/Clinical/QVMedicalRecordBrandCells.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJClinicalProvider.h"

// The text in `baseFont`; with one empty term the base colour throughout;
// otherwise the highlighting base colour, and each case-insensitive match of
// each non-empty term in the highlight font and colour.
std::shared_ptr<UXMutableAttributedString> qv_stringWithStringHighlightingStringsBaseColorBaseFontHighlightingBaseColorHighlightColorHighlightFont(
    const std::string& text, const std::vector<std::string>& terms, const UXColorRef& baseColor, const UXFontRef& baseFont,
    const UXColorRef& highlightingBaseColor, const UXColorRef& highlightColor, const UXFontRef& highlightFont);

// "locality, area" by the location format, either one alone, or nil.
std::optional<std::string> QVClinicalOnboardingLocationString(const std::optional<std::string>& locality,
                                                              const std::optional<std::string>& administrativeArea);

// A brand row that also remembers the search result and the typed terms it was given. It adds no
// field for the data provider, which it receives in the same call.
class QVClinicalOnboardingSearchResultCell : public QVMedicalRecordBrandCell {
    // Takes the class and its direct base. The second argument repeats the base named in the class
    // declaration, so a change of base has to be made in both places.
    KQ_CLASS(QVClinicalOnboardingSearchResultCell, QVMedicalRecordBrandCell)

public:
    static std::string defaultReuseIdentifier() { return "QVClinicalOnboardingSearchResultCell"; }
    static std::shared_ptr<QVClinicalOnboardingSearchResultCell> init();
    void prepareForReuse() override;
    // Result and terms arrive in one call because the highlighting depends on both: a new set of
    // terms for the same result still needs a new call.
    void setSearchResultDataProviderSearchTerms(std::shared_ptr<const XJClinicalProviderSearchResult> result,
                                                std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider, std::vector<std::string> terms);
    void _updateLabelVisibility() override;
    void _updateForContentSizeCategory(const std::string& category) override;
    // Static, so the location text can be worked out from a result without a cell. An empty
    // optional means there is no location to show, which is different from an empty string.
    static std::optional<std::string> _locationStringForSearchResult(const std::shared_ptr<const XJClinicalProviderSearchResult>& result);
    // Returns a reference to the cell's own field, which changes once the cell is given another
    // result. Copy the pointer to hold on to this result.
    const std::shared_ptr<const XJClinicalProviderSearchResult>& searchResult() const { return searchResult_; }
    const std::vector<std::string>& searchTerms() const { return searchTerms_; }

protected:
    QVClinicalOnboardingSearchResultCell() = default;
    // Lets the base class reach the protected constructor. Friendship is not inherited, so a
    // subclass that is to be constructed from there has to repeat this line, as
    // QVClinicalOnboardingGatewayCell does.
    friend class QVMedicalRecordGroupableCell;

private:
    // Takes no arguments, so the result and terms have to be in their fields before it is called.
    void _updateContentWithSearchResultDataProviderSearchTerms();
    std::shared_ptr<const XJClinicalProviderSearchResult> searchResult_;
    std::vector<std::string> searchTerms_;
};

// A location row for any brandable. Its fields are private with read-only getters: a subclass can
// change a label's text through titleLabel(), but cannot put another label in its place or swap
// the brandable without going through setBrandableDataProvider.
class QVClinicalLocationCell : public UXTableViewCell {
    KQ_CLASS(QVClinicalLocationCell, UXTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "QVClinicalLocationCell"; }
    static std::shared_ptr<QVClinicalLocationCell> init();
    virtual void setBrandableDataProvider(XJClinicalBrandableRef brandable, std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider);
    // The step a subclass replaces to show its own texts. It is handed the brandable and data
    // provider as arguments, so an override need not read them back from the getters.
    virtual void _updateContentWithBrandableDataProvider(const XJClinicalBrandableRef& brandable,
                                                         const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider);
    void _updateForCurrentSizeCategory() override;
    // Does nothing here; a subclass with styling that depends on the category overrides it. The
    // cast to void only keeps the compiler quiet about the unused parameter.
    virtual void _updateForContentSizeCategory(const std::string& category) { (void)category; }
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    void prepareForReuse() override;
    // Each label hidden while its text is empty.
    virtual void willDisplay();

    const XJClinicalBrandableRef& brandable() const { return brandable_; }
    const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider() const { return dataProvider_; }
    const std::shared_ptr<QVBrandLogoView>& logoView() const { return logoView_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<UXStackView>& stackView() const { return stackView_; }

protected:
    QVClinicalLocationCell() = default;
    // Set-up shared with subclasses, each passing its own reuse identifier. It is kept out of the
    // constructor because _setupSubviews is virtual: called during base construction, it would run
    // this class's version and miss the subclass's override.
    void _initLocationCell(std::string reuseIdentifier);
    virtual void _setupSubviews();
    void _setUpConstraints();

private:
    XJClinicalBrandableRef brandable_;
    std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider_;
    std::shared_ptr<QVBrandLogoView> logoView_;
    std::shared_ptr<UXLabel> titleLabel_, subtitleLabel_, detailLabel_;
    std::shared_ptr<UXStackView> stackView_;
};

// Narrows the location row to an XJClinicalProvider, kept in a field of its own beside the
// inherited brandable, so both have to describe the same place.
class QVClinicalOnboardingLocationCell : public QVClinicalLocationCell {
    KQ_CLASS(QVClinicalOnboardingLocationCell, QVClinicalLocationCell)

public:
    static std::string defaultReuseIdentifier() { return "QVClinicalOnboardingLocationCell"; }
    static std::shared_ptr<QVClinicalOnboardingLocationCell> init();
    // The entry point for this row. The inherited setBrandableDataProvider is still callable, but
    // its argument is typed as a brandable and not as the provider that provider() returns.
    void setProviderDataProvider(std::shared_ptr<const XJClinicalProvider> provider, std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider);
    void _updateContentWithBrandableDataProvider(const XJClinicalBrandableRef& brandable,
                                                 const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider) override;
    // Takes a reference, so a null provider has to be ruled out before the call. The search row's
    // counterpart takes the shared pointer itself.
    static std::optional<std::string> _locationStringForProvider(const XJClinicalProvider& provider);
    void _updateForContentSizeCategory(const std::string& category) override;
    void prepareForReuse() override;
    const std::shared_ptr<const XJClinicalProvider>& provider() const { return provider_; }

protected:
    QVClinicalOnboardingLocationCell() = default;
    void _setupSubviews() override;

private:
    std::shared_ptr<const XJClinicalProvider> provider_;
};

// Shown as the search page's background while location services are off.
class QVClinicalOnboardingNoGeoView : public UXView {
    KQ_CLASS(QVClinicalOnboardingNoGeoView, UXView)

public:
    static std::shared_ptr<QVClinicalOnboardingNoGeoView> init();
    void layoutSubviews() override;
    void _tappedLocationServices(UXControl& sender);
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    void _updateForCurrentSizeCategory();
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UXButton>& locationServicesButton() const { return button_; }
    const UXLayoutConstraintRef& subtitleBaselineConstraint() const { return subtitleBaseline_; }
    const UXLayoutConstraintRef& locationServicesButtonBaselineConstraint() const { return buttonBaseline_; }
    const UXLayoutConstraintRef& containerCenterYConstraint() const { return containerCenterY_; }
    const std::shared_ptr<UXLayoutGuide>& containerLayoutGuide() const { return guide_; }

protected:
    QVClinicalOnboardingNoGeoView() = default;

private:
    void _setupSubviews();
    void _setupConstraints();
    std::shared_ptr<UXLabel> titleLabel_, subtitleLabel_;
    std::shared_ptr<UXButton> button_;
    // Held as fields so that their constants can be adjusted in place after set-up, without
    // building the layout again.
    UXLayoutConstraintRef subtitleBaseline_, buttonBaseline_, containerCenterY_;
    std::shared_ptr<UXLayoutGuide> guide_;
};

// The path goes from the Privacy root to LOCATION and then to one app's identifier, which is fixed
// in the text, so it has to change if that identifier does. Being inline, the array is one object
// shared by all files that include this header.
inline constexpr const char QVClinicalOnboardingLocationSettingsURL[] = "settingshost:root=Privacy&path=LOCATION/com.orvane.Rivora";

// Adds no fields, so anything built in viewDidLoad is reachable afterwards only through the base
// class or whatever holds it.
class QVClinicalOnboardingLearnMoreViewController : public XJViewController {
    KQ_CLASS(QVClinicalOnboardingLearnMoreViewController, XJViewController)

public:
    static std::shared_ptr<QVClinicalOnboardingLearnMoreViewController> init();
    void viewDidLoad() override;
    void done();

protected:
    QVClinicalOnboardingLearnMoreViewController() = default;
};

// Derives from the groupable cell and not from the brand cell, so it declares its own logo, labels
// and container.
class QVClinicalOnboardingGatewayCell : public QVMedicalRecordGroupableCell {
    KQ_CLASS(QVClinicalOnboardingGatewayCell, QVMedicalRecordGroupableCell)

public:
    static std::string defaultReuseIdentifier() { return "QVClinicalOnboardingGatewayCell"; }
    // A single pill, all corners rounded.
    static std::shared_ptr<QVClinicalOnboardingGatewayCell> init();
    void setupSubviews() override;
    void setUpConstraints() override;
    void prepareForReuse() override;
    // Neither argument has a field in this class. The chevron is not part of this call either, so
    // a list that mixes rows with and without it sets setShowDisclosureIndicator for each row as
    // well.
    void configureWithGatewayDataProvider(XJClinicalGatewayRef gateway, std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider);
    void _updateLabelVisibility();
    void _updateForContentSizeCategory(const std::string& category) override;
    void _updateBasedOnAccessibilityCategory(bool accessibility) override;
    const std::shared_ptr<QVBrandLogoView>& logoView() const { return logoView_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<QVHISpecContainerView>& verticalSpecContainerView() const { return container_; }
    const std::shared_ptr<UXLayoutGuide>& centerLogoInTitlesLayoutGuide() const { return guide_; }
    // The logo's vertical constraints of the current label visibility.
    const std::vector<UXLayoutConstraintRef>& _logoVerticalConstraints() const { return logoVertical_; }
    // A chevron at the card's trailing side, the texts ending before it; hidden at first.
    bool showDisclosureIndicator() const { return !chevron_->isHidden(); }
    // The chevron view's hidden flag is the only record of this state; there is no separate bool
    // to keep in step. The getter dereferences chevron_, so it may be called only once that view
    // exists.
    void setShowDisclosureIndicator(bool show);
    const std::shared_ptr<UXImageView>& disclosureChevronView() const { return chevron_; }

protected:
    QVClinicalOnboardingGatewayCell() = default;
    friend class QVMedicalRecordGroupableCell;

private:
    // Has to follow a change in which labels are visible, since the constraints in logoVertical_
    // suit one visibility only. If the old set stayed active beside the new one, both would act on
    // the logo at once.
    void _positionLogoViewVertically();
    std::shared_ptr<QVBrandLogoView> logoView_;
    std::shared_ptr<UXLabel> titleLabel_, subtitleLabel_, detailLabel_;
    std::shared_ptr<QVHISpecContainerView> container_;
    std::shared_ptr<UXLayoutGuide> guide_;
    std::vector<UXLayoutConstraintRef> logoVertical_;
    std::shared_ptr<UXImageView> chevron_;
    // Two alternative ends for the texts: the margin while the chevron is hidden, the chevron
    // while it is shown. They are meant to take turns, so turn one off before turning the other
    // on.
    UXLayoutConstraintRef trailingAtMargin_, trailingBeforeChevron_;
};

class QVClinicalOnboardingRetrievingRecordsMessageCell : public UXTableViewCell {
    KQ_CLASS(QVClinicalOnboardingRetrievingRecordsMessageCell, UXTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "QVClinicalOnboardingRetrievingRecordsMessageCell"; }
    static std::shared_ptr<QVClinicalOnboardingRetrievingRecordsMessageCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                          std::string reuseIdentifier);
    // Reads the constraint's constant directly, so bottom_ must have been created first.
    double bottomPadding() const { return bottom_->constant(); }
    // The value is passed on with no clamping or change of sign: after setBottomPadding(16) the
    // constant is 16 and bottomPadding() returns 16. The constraint therefore has to be built in
    // the direction where a positive constant adds space. This class does not override
    // prepareForReuse, so a padding set for one row stays until it is set again.
    void setBottomPadding(double padding) { bottom_->setConstant(padding); }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& messageLabel() const { return messageLabel_; }
    const UXLayoutConstraintRef& bottomLayoutConstraint() const { return bottom_; }
    const std::vector<UXLayoutConstraintRef>& _setupConstraintsList() const { return constraints_; }

protected:
    QVClinicalOnboardingRetrievingRecordsMessageCell() = default;

private:
    std::shared_ptr<UXLabel> titleLabel_, messageLabel_;
    UXLayoutConstraintRef bottom_;
    std::vector<UXLayoutConstraintRef> constraints_;
};
