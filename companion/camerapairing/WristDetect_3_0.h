/*
 * Declares two feature providers, one for the input image and one for the scores, and the model
 * class that turns the first into the second. Each provider holds one reference and offers it both
 * through a typed accessor and by name, the form the model runtime reads. The constructors are
 * protected, so callers get instances from the static init functions.
 */
#pragma once
// The wrist and crown model's wrapper: image input "input__0", class scores
// "final_result__0", thin calls on the model runtime.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQURL.h"
#include "platform/media/KQModel.h"

class WristDetect_3_0Input : public KQObject, public KQFeatureProvider {
    KQ_CLASS(WristDetect_3_0Input, KQObject)

public:
    static std::shared_ptr<WristDetect_3_0Input> initWithInput__0(GRPixelBufferRef input);
    const GRPixelBufferRef& input__0() const { return input_; }
    void setInput__0(GRPixelBufferRef input) { input_ = std::move(input); }
    // Has to agree with the name tested in featureValueForName and with the model's own input
    // name.
    std::set<std::string> featureNames() const override { return {"input__0"}; }
    KQFeatureValueRef featureValueForName(const std::string& name) const override;

protected:
    WristDetect_3_0Input() = default;

private:
    GRPixelBufferRef input_;
};
using WristDetect_3_0InputRef = std::shared_ptr<WristDetect_3_0Input>;

class WristDetect_3_0Output : public KQObject, public KQFeatureProvider {
    KQ_CLASS(WristDetect_3_0Output, KQObject)

public:
    static std::shared_ptr<WristDetect_3_0Output> initWithFinal_result__0(KQMultiArrayRef scores);
    // Null when the prediction that made this object yielded no scores.
    const KQMultiArrayRef& final_result__0() const { return scores_; }
    void setFinal_result__0(KQMultiArrayRef scores) { scores_ = std::move(scores); }
    std::set<std::string> featureNames() const override { return {"final_result__0"}; }
    KQFeatureValueRef featureValueForName(const std::string& name) const override;

protected:
    WristDetect_3_0Output() = default;

private:
    KQMultiArrayRef scores_;
};
using WristDetect_3_0OutputRef = std::shared_ptr<WristDetect_3_0Output>;

class WristDetect_3_0 : public KQObject {
    KQ_CLASS(WristDetect_3_0, KQObject)

public:
    // The "WristDetect_3_0" "compiledmodel" resource of the wrapper's bundle; nil when missing or not loadable.
    static std::shared_ptr<WristDetect_3_0> init();
    static std::shared_ptr<WristDetect_3_0> initWithContentsOfURL(const KQURL& url, KQErrorRef* error);

    // Same as predictionFromFeaturesOptions with freshly made default options.
    WristDetect_3_0OutputRef predictionFromFeatures(const KQFeatureProvider& input, KQErrorRef* error);
    WristDetect_3_0OutputRef predictionFromFeaturesOptions(const KQFeatureProvider& input,
                                                           const KQPredictionOptions& options, KQErrorRef* error);
    WristDetect_3_0OutputRef predictionFromInput__0(const GRPixelBufferRef& input, KQErrorRef* error);
    // The caller checks each output's scores, since no entry of the vector is a null pointer.
    std::vector<WristDetect_3_0OutputRef> predictionsFromInputsOptions(const std::vector<WristDetect_3_0InputRef>& inputs,
                                                                      const KQPredictionOptions& options,
                                                                      KQErrorRef* error);
    const KQModelRef& model() const { return model_; }

protected:
    WristDetect_3_0() = default;

private:
    // Set by initWithContentsOfURL before the object is handed out; the prediction methods
    // dereference it without a check.
    KQModelRef model_;
};
using WristDetect_3_0Ref = std::shared_ptr<WristDetect_3_0>;
