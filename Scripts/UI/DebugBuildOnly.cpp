/*
 * Switches its own object off in Awake unless the device reports a debug build.
 */
#include "UI/DebugBuildOnly.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Device.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(DebugBuildOnly);

void DebugBuildOnly::Awake() {
    if (!engine::Device::IsDebugBuild()) gameObject()->SetActive(false);
}

}  // namespace Velmor::Quenderholt
