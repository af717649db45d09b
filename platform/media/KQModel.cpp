#include "platform/media/KQModel.h"

#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(KQMultiArray)
KQ_REGISTER_CLASS(KQFeatureValue)
KQ_REGISTER_CLASS(KQPredictionOptions)
KQ_REGISTER_CLASS(KQModel)

namespace {
KQErrorRef modelError(KQModelErrorCode code, const std::string& text) {
    return KQError::errorWithDomain(KQModelErrorDomain, int64_t(code), KQDictionary{{KQLocalizedDescriptionKey, text}});
}
void setError(KQErrorRef* out, KQErrorRef error) {
    if (out) *out = std::move(error);
}
}  // namespace

std::shared_ptr<KQMultiArray> KQMultiArray::initWithValues(std::vector<double> values) {
    auto array = std::shared_ptr<KQMultiArray>(new KQMultiArray());
    array->values_ = std::move(values);
    return array;
}

std::shared_ptr<KQFeatureValue> KQFeatureValue::featureValueWithPixelBuffer(GRPixelBufferRef buffer) {
    if (!buffer) return nullptr;
    auto value = std::shared_ptr<KQFeatureValue>(new KQFeatureValue());
    value->image_ = std::move(buffer);
    return value;
}
std::shared_ptr<KQFeatureValue> KQFeatureValue::featureValueWithMultiArray(KQMultiArrayRef array) {
    if (!array) return nullptr;
    auto value = std::shared_ptr<KQFeatureValue>(new KQFeatureValue());
    value->array_ = std::move(array);
    return value;
}

std::set<std::string> KQDictionaryFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& [name, value] : values_) names.insert(name);
    return names;
}
KQFeatureValueRef KQDictionaryFeatureProvider::featureValueForName(const std::string& name) const {
    auto found = values_.find(name);
    return found == values_.end() ? nullptr : found->second;
}

std::shared_ptr<KQPredictionOptions> KQPredictionOptions::init() {
    return std::shared_ptr<KQPredictionOptions>(new KQPredictionOptions());
}

std::shared_ptr<KQModel> KQModel::modelWithContentsOfURL(const KQURL& url, KQErrorRef* error) {
    if (!url.isFileURL()) {
        setError(error, modelError(KQModelErrorCode::IO, "not a file URL"));
        return nullptr;
    }
    const std::string path = url.path() + "/" + KQModelDescriptionFileName;
    KQErrorRef readError;
    const KQValue read = KQPlist::read(path, &readError);
    if (!read.isDictionary()) {
        setError(error, modelError(KQModelErrorCode::IO, "no compiled model at " + url.path()));
        return nullptr;
    }
    const KQDictionary description = read.dictionaryValue();
    const KQValue input = description["inputName"], output = description["outputName"];
    if (!input.isString() || !output.isString()) {
        setError(error, modelError(KQModelErrorCode::IO, "unreadable model description"));
        return nullptr;
    }
    auto model = std::shared_ptr<KQModel>(new KQModel());
    model->inputName_ = input.stringValue();
    model->outputName_ = output.stringValue();
    model->inputWidth_ = size_t(description["inputWidth"].unsignedValue());
    model->inputHeight_ = size_t(description["inputHeight"].unsignedValue());
    model->fails_ = description["fails"].boolValue();
    const KQArray scores = description["scores"].arrayValue();
    for (size_t i = 0; i < scores.count(); ++i) {
        std::vector<double> row;
        const KQArray values = scores[i].arrayValue();
        for (size_t j = 0; j < values.count(); ++j) row.push_back(values[j].doubleValue());
        model->scores_.push_back(std::move(row));
    }
    return model;
}

size_t KQModel::predictionCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
}

KQFeatureProviderRef KQModel::predictionFromFeatures(const KQFeatureProvider& input, const KQPredictionOptions&,
                                                     KQErrorRef* error) {
    std::map<std::string, KQFeatureValueRef> values;
    auto failed = [&](KQModelErrorCode code, const std::string& text) {
        setError(error, modelError(code, text));
        return std::make_shared<KQDictionaryFeatureProvider>(std::map<std::string, KQFeatureValueRef>{});
    };
    const KQFeatureValueRef image = input.featureValueForName(inputName_);
    if (!image || !image->imageBufferValue())
        return failed(KQModelErrorCode::FeatureType, "missing image input " + inputName_);
    const GRPixelBufferRef& buffer = image->imageBufferValue();
    if (buffer->pixelFormatType() != GRPixelFormat32BGRA ||
        (inputWidth_ && (buffer->width() != inputWidth_ || buffer->height() != inputHeight_)))
        return failed(KQModelErrorCode::FeatureType, "image input of the wrong size or format");
    size_t call;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        call = calls_++;
    }
    if (fails_ || scores_.empty()) return failed(KQModelErrorCode::Generic, "prediction failed");
    values[outputName_] = KQFeatureValue::featureValueWithMultiArray(KQMultiArray::initWithValues(scores_[call % scores_.size()]));
    return std::make_shared<KQDictionaryFeatureProvider>(std::move(values));
}

std::vector<KQFeatureProviderRef> KQModel::predictionsFromBatch(const std::vector<KQFeatureProviderRef>& inputs,
                                                                const KQPredictionOptions& options, KQErrorRef* error) {
    std::vector<KQFeatureProviderRef> results;
    for (const auto& input : inputs) {
        KQErrorRef one;
        results.push_back(predictionFromFeatures(*input, options, &one));
        if (one && error && !*error) *error = one;
    }
    return results;
}

#include <filesystem>

#include "platform/media/KQModelTesting.h"

bool KQModelWriteTestDirectory(const std::string& directory, const KQModelTestDescription& description) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return false;
    std::vector<KQValue> rows;
    for (const auto& row : description.scores) {
        std::vector<KQValue> values(row.begin(), row.end());
        rows.emplace_back(KQArray(values));
    }
    KQDictionary plist{{"inputName", description.inputName},
                       {"outputName", description.outputName},
                       {"inputWidth", uint64_t(description.inputWidth)},
                       {"inputHeight", uint64_t(description.inputHeight)},
                       {"scores", KQArray(rows)},
                       {"fails", description.fails}};
    return KQPlist::write(KQValue(plist), directory + "/" + KQModelDescriptionFileName);
}
