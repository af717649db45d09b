#pragma once

// The raw text of one record as its provider delivered it, read-only; on
// internal installs it can be shared as a JSON file. That file holds personal
// health data: it is written owner-only into the app's own temporary folder,
// removed when the share sheet finishes, and leftovers go when a page loads.

#include <memory>
#include <string>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/ui/UXTextView.h"

class QVProfile;

// The app's own temporary folder name.
inline constexpr const char QVHealthAppBundleIdentifier[] = "com.orvane.Rivora";

class QVMedicalRecordSourceDataViewController : public XJViewController {
    KQ_CLASS(QVMedicalRecordSourceDataViewController, XJViewController)

public:
    static std::shared_ptr<QVMedicalRecordSourceDataViewController> initWithProfileMedicalRecord(std::shared_ptr<QVProfile> profile,
                                                                                                 XJMedicalRecordRef record);
    void loadView() override;
    void share();
    void viewWillAppear(bool animated) override;
    void _fetchAndDisplaySourceStringIfNecessary();
    void displaySourceString(const std::string& text);

    const XJMedicalRecordRef& medicalRecord() const { return record_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<UXTextView>& sourceView() const { return sourceView_; }
    bool hasFetchedSourceString() const { return hasFetched_; }
    void setHasFetchedSourceString(bool fetched) { hasFetched_ = fetched; }

    // "<yyyyMMdd'T'HHmmss> <record class>.json" for the time given.
    static std::string shareFileNameForRecordAtDate(const XJMedicalRecord& record, const KQDate& date);
    // Where share files go; made owner-only on first use.
    static std::string shareDirectory();

protected:
    QVMedicalRecordSourceDataViewController() = default;

private:
    XJMedicalRecordRef record_;
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<UXTextView> sourceView_;
    bool hasFetched_ = false;
};
