#pragma once
// What the locomotive's front sensor touched lately. The trigger and the sweep both report the stretch the
// sensor travelled, and the sweep starts on the piece the train just left, so a rail piece acted on within
// RepeatTravel of travel is the same contact seen again. Also keeps the odometer and, when asked, the names of
// the pieces acted on in order (for checks of a run).
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt {

class ContactMemory {
public:
    static constexpr float RepeatTravel = 1.0f;

    bool IsRepeat(const engine::Transform* piece) const;
    // actedOn: the contact changed the train's course (it goes into the log).
    void Remember(engine::Transform* piece, bool actedOn);
    void Travel(float distance) { odometer_ += distance; }
    float Odometer() const { return odometer_; }

    void SetLogEnabled(bool enabled) { logEnabled_ = enabled; }
    const std::vector<std::string>& Log() const { return log_; }

private:
    struct Recent {
        engine::Ref<engine::Transform> piece;
        float odometer = 0.0f;
    };
    std::vector<Recent> recent_;
    float odometer_ = 0.0f;  // travel since start, speed x step
    bool logEnabled_ = false;
    std::vector<std::string> log_;
};

}  // namespace Velmor::Quenderholt
