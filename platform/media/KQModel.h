#pragma once
// The machine-learning model runtime: a compiled model directory loaded by
// URL, feature providers with image (pixel buffer) and multi-array values,
// single and batch predictions. No model is evaluated here: a model
// directory holds a description, "Model.plist":
//   inputName, outputName   feature names (text)
//   inputWidth, inputHeight the image input's size; another size is refused
//   scores                  array of arrays of numbers: call n answers scores[n % count]
//   fails                   true: every prediction fails with an error and no output value
// A directory without a readable description does not load.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/graphics/GRPixelBuffer.h"

inline constexpr const char KQModelErrorDomain[] = "com.orvane.modelruntime";
enum class KQModelErrorCode : int64_t { Generic = 0, FeatureType = 1, IO = 3, CustomLayer = 4 };
inline constexpr const char KQModelDescriptionFileName[] = "Model.plist";

class KQMultiArray : public KQObject {
    KQ_CLASS(KQMultiArray, KQObject)

public:
    static std::shared_ptr<KQMultiArray> initWithValues(std::vector<double> values);
    size_t count() const { return values_.size(); }
    double objectAtIndexedSubscript(size_t index) const { return index < values_.size() ? values_[index] : 0; }
    const std::vector<double>& values() const { return values_; }

protected:
    KQMultiArray() = default;

private:
    std::vector<double> values_;
};
using KQMultiArrayRef = std::shared_ptr<KQMultiArray>;

class KQFeatureValue : public KQObject {
    KQ_CLASS(KQFeatureValue, KQObject)

public:
    static std::shared_ptr<KQFeatureValue> featureValueWithPixelBuffer(GRPixelBufferRef buffer);
    static std::shared_ptr<KQFeatureValue> featureValueWithMultiArray(KQMultiArrayRef array);
    const GRPixelBufferRef& imageBufferValue() const { return image_; }
    const KQMultiArrayRef& multiArrayValue() const { return array_; }

protected:
    KQFeatureValue() = default;

private:
    GRPixelBufferRef image_;
    KQMultiArrayRef array_;
};
using KQFeatureValueRef = std::shared_ptr<KQFeatureValue>;

class KQFeatureProvider {
public:
    virtual ~KQFeatureProvider() = default;
    virtual std::set<std::string> featureNames() const = 0;
    virtual KQFeatureValueRef featureValueForName(const std::string& name) const = 0;
};
using KQFeatureProviderRef = std::shared_ptr<KQFeatureProvider>;

// A plain provider of named values.
class KQDictionaryFeatureProvider : public KQFeatureProvider {
public:
    explicit KQDictionaryFeatureProvider(std::map<std::string, KQFeatureValueRef> values) : values_(std::move(values)) {}
    std::set<std::string> featureNames() const override;
    KQFeatureValueRef featureValueForName(const std::string& name) const override;

private:
    std::map<std::string, KQFeatureValueRef> values_;
};

class KQPredictionOptions : public KQObject {
    KQ_CLASS(KQPredictionOptions, KQObject)

public:
    static std::shared_ptr<KQPredictionOptions> init();
    bool usesCPUOnly() const { return cpuOnly_; }
    void setUsesCPUOnly(bool value) { cpuOnly_ = value; }

protected:
    KQPredictionOptions() = default;

private:
    bool cpuOnly_ = false;
};
using KQPredictionOptionsRef = std::shared_ptr<KQPredictionOptions>;

class KQModel : public KQObject {
    KQ_CLASS(KQModel, KQObject)

public:
    // Nil with an error when the directory or its description cannot be read.
    static std::shared_ptr<KQModel> modelWithContentsOfURL(const KQURL& url, KQErrorRef* error);

    // The output features; a failed prediction answers a provider without
    // the output value and sets the error.
    KQFeatureProviderRef predictionFromFeatures(const KQFeatureProvider& input, const KQPredictionOptions& options,
                                                KQErrorRef* error);
    // One result per input, in order; the first failure sets the error.
    std::vector<KQFeatureProviderRef> predictionsFromBatch(const std::vector<KQFeatureProviderRef>& inputs,
                                                           const KQPredictionOptions& options, KQErrorRef* error);
    size_t predictionCount() const;
    const std::string& inputName() const { return inputName_; }
    const std::string& outputName() const { return outputName_; }

protected:
    KQModel() = default;

private:
    std::string inputName_, outputName_;
    size_t inputWidth_ = 0, inputHeight_ = 0;
    std::vector<std::vector<double>> scores_;
    bool fails_ = false;
    mutable std::mutex mutex_;
    size_t calls_ = 0;
};
using KQModelRef = std::shared_ptr<KQModel>;
