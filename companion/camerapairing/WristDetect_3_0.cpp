/*
 * Loads a compiled model and runs it on single frames or batches, wrapping raw results in typed
 * objects. The single-frame calls funnel into one another: predictionFromInput__0 wraps the pixel
 * buffer and calls predictionFromFeatures, which adds default options and calls
 * predictionFromFeaturesOptions, the one that reaches the model. The batch call goes to the model
 * directly. An object is handed out only once its model has loaded, so the prediction methods use
 * model_ unchecked.
 */
#include "companion/camerapairing/WristDetect_3_0.h"

#include "platform/fs/KQBundle.h"

KQ_REGISTER_CLASS(WristDetect_3_0Input)
KQ_REGISTER_CLASS(WristDetect_3_0Output)
KQ_REGISTER_CLASS(WristDetect_3_0)

std::shared_ptr<WristDetect_3_0Input> WristDetect_3_0Input::initWithInput__0(GRPixelBufferRef input) {
    auto made = std::shared_ptr<WristDetect_3_0Input>(new WristDetect_3_0Input());
    made->input_ = std::move(input);
    return made;
}
KQFeatureValueRef WristDetect_3_0Input::featureValueForName(const std::string& name) const {
    return name == "input__0" ? KQFeatureValue::featureValueWithPixelBuffer(input_) : nullptr;
}

std::shared_ptr<WristDetect_3_0Output> WristDetect_3_0Output::initWithFinal_result__0(KQMultiArrayRef scores) {
    auto made = std::shared_ptr<WristDetect_3_0Output>(new WristDetect_3_0Output());
    made->scores_ = std::move(scores);
    return made;
}
KQFeatureValueRef WristDetect_3_0Output::featureValueForName(const std::string& name) const {
    return name == "final_result__0" ? KQFeatureValue::featureValueWithMultiArray(scores_) : nullptr;
}

std::shared_ptr<WristDetect_3_0> WristDetect_3_0::init() {
    auto bundle = KQBundle::bundleForClass(WristDetect_3_0::kqClass());
    if (!bundle) return nullptr;
    auto path = bundle->pathForResource("WristDetect_3_0", "compiledmodel");
    if (!path) return nullptr;
    // No error slot is passed, so a caller of init sees only null, whether the bundle, the
    // resource or the load failed.
    return initWithContentsOfURL(KQURL::fileURLWithPath(*path), nullptr);
}

std::shared_ptr<WristDetect_3_0> WristDetect_3_0::initWithContentsOfURL(const KQURL& url, KQErrorRef* error) {
    auto model = KQModel::modelWithContentsOfURL(url, error);
    if (!model) return nullptr;
    auto made = std::shared_ptr<WristDetect_3_0>(new WristDetect_3_0());
    made->model_ = std::move(model);
    return made;
}

WristDetect_3_0OutputRef WristDetect_3_0::predictionFromFeatures(const KQFeatureProvider& input, KQErrorRef* error) {
    // The temporary options object lives until this full expression ends, which covers the whole
    // call.
    return predictionFromFeaturesOptions(input, *KQPredictionOptions::init(), error);
}

WristDetect_3_0OutputRef WristDetect_3_0::predictionFromFeaturesOptions(const KQFeatureProvider& input,
                                                                        const KQPredictionOptions& options,
                                                                        KQErrorRef* error) {
    auto features = model_->predictionFromFeatures(input, options, error);
    auto value = features ? features->featureValueForName("final_result__0") : nullptr;
    // An output object comes back even when the run failed or the feature is absent; its scores
    // are then null, so callers have to test final_result__0() and not the returned pointer.
    return WristDetect_3_0Output::initWithFinal_result__0(value ? value->multiArrayValue() : nullptr);
}

WristDetect_3_0OutputRef WristDetect_3_0::predictionFromInput__0(const GRPixelBufferRef& input, KQErrorRef* error) {
    return predictionFromFeatures(*WristDetect_3_0Input::initWithInput__0(input), error);
}

std::vector<WristDetect_3_0OutputRef> WristDetect_3_0::predictionsFromInputsOptions(
    const std::vector<WristDetect_3_0InputRef>& inputs, const KQPredictionOptions& options, KQErrorRef* error) {
    // Copies the typed references into a vector of base provider references, the element type the
    // batch call takes.
    std::vector<KQFeatureProviderRef> providers(inputs.begin(), inputs.end());
    std::vector<WristDetect_3_0OutputRef> outputs;
    for (const auto& features : model_->predictionsFromBatch(providers, options, error)) {
        auto value = features ? features->featureValueForName("final_result__0") : nullptr;
        // A missing result still gets an entry with null scores, so positions keep matching the
        // order the model returned.
        outputs.push_back(WristDetect_3_0Output::initWithFinal_result__0(value ? value->multiArrayValue() : nullptr));
    }
    return outputs;
}
