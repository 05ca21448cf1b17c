/*
 * Compares the first material's colour with the last one seen on each Update, and rewrites the
 * other materials only when it has changed.
 */
#include "AutoDegrade.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(AutoDegrade);

namespace {
float SquaredDifference(const engine::Color& a, const engine::Color& b) {
    const engine::Vector4 d = a.ToVector() - b.ToVector();
    return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
}
}  // namespace

void AutoDegrade::Fields(engine::FieldVisitor& v) {
    v("materials", materials);
    v("maxFade", maxFade);
}

void AutoDegrade::Update() {
    if (materials.empty() || !materials.front()) return;
    const engine::Material* source = materials.front();
    // The property found on the source is also the one written on the derived materials.
    const char* property = source->HasProperty("_BaseColor") ? "_BaseColor" : "_Color";
    const engine::Color colour = source->GetColor(property);
    if (SquaredDifference(colour, lastKnownColor) < 1e-10f) return;
    lastKnownColor = colour;
    const size_t n = materials.size();
    if (n < 2) return;
    const engine::Vector4 from = colour.ToVector();
    const engine::Vector4 white = engine::Color::White().ToVector();
    for (size_t i = 1; i < n; ++i) {
        engine::Material* derived = materials[i];
        if (!derived) continue;
        // With three materials and a maxFade of 0.61, the second gets 0.305 and the third 0.61.
        // The return for n < 2 above keeps the divisor from being zero.
        const float amount = std::clamp(maxFade * static_cast<float>(i) / static_cast<float>(n - 1), 0.0f, 1.0f);
        derived->SetColor(property, engine::Color::FromVector(from + (white - from) * amount));
    }
}

}  // namespace Velmor::Quenderholt
