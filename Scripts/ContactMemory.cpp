/*
 * Recognises repeated contacts by comparing odometer readings, so a standing train's contacts do
 * not age.
 */
#include "ContactMemory.h"

#include "engine/core/GameObject.h"

namespace Velmor::Quenderholt {

bool ContactMemory::IsRepeat(const engine::Transform* piece) const {
    for (const Recent& c : recent_) {
        if (c.piece.Get() == piece && odometer_ - c.odometer < RepeatTravel) return true;
    }
    return false;
}

void ContactMemory::Remember(engine::Transform* piece, bool actedOn) {
    // Dropping the piece's older entry first leaves one per piece. A piece remembered at 10.0
    // repeats at 10.9 but not at 11.0.
    std::erase_if(recent_, [this, piece](const Recent& c) {
        return !c.piece || c.piece.Get() == piece || odometer_ - c.odometer >= RepeatTravel;
    });
    recent_.push_back({piece, odometer_});
    if (actedOn && logEnabled_) log_.push_back(piece->gameObject()->Name());
}

}  // namespace Velmor::Quenderholt
