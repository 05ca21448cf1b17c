/*
 * Defines the version constant, filled in from a macro when compiled.
 */
#include "engine/core/Version.h"

namespace engine {

const std::string_view kEngineVersion = QH_ENGINE_VERSION;

}  // namespace engine
