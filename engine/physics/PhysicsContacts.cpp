// Trigger contacts: which pairs touch after a step, which pairs are ignored, and the delivery of
// OnTriggerEnter/Stay/Exit in the order the module's header states.
#include <algorithm>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using namespace physics_world;

namespace {

bool Touching(const ColliderRecord& a, const ColliderRecord& b) {
    bool still = a.motion == Vector3(0.0f) && b.motion == Vector3(0.0f);
    if (still) return geometry::Overlap(a.shape, b.shape);
    Shape startA = a.shape, startB = b.shape;
    startA.center -= a.motion;
    startB.center -= b.motion;
    std::optional<float> t = geometry::SweepTime(startA, a.motion, startB, b.motion);
    if (!t) return false;
    // Touching at the start and apart at the end is a separation, not a contact of this step.
    return *t > 0.0f || geometry::Overlap(a.shape, b.shape);
}

}  // namespace

bool PhysicsModule::World::PairMayTouch(const ColliderRecord& a, const ColliderRecord& b) const {
    if (a.body && a.body == b.body) return false;
    if (!a.body && !b.body) return false;
    if (!a.collider->IsTrigger() && !b.collider->IsTrigger()) return false;
    if (SameIgnoreGroup(*a.collider, *b.collider)) return false;
    if (a.hasIgnoredPairs && b.hasIgnoredPairs && ignoredPairs.contains(MakePair(KeyOf(a.handle), KeyOf(b.handle))))
        return false;
    return true;
}

// Contacts between colliders that did not change since the last step stand as they were; every changed
// collider looks for its contacts again: one on a body in both trees, a static one among the bodies only.
// A pair of two changed colliders may be found from both sides; any other pair only once.
void PhysicsModule::World::FindContacts(std::vector<Contact>& out) {
    pairs.clear();
    found.clear();
    for (int slot : changedSlots) {
        ColliderRecord& rec = colliders[slot];
        if (!rec.collider || !rec.leaf) continue;
        Vector3 extents = rec.shape.AabbExtents() + 0.5f * glm::abs(rec.motion);
        Vector3 center = rec.shape.center - 0.5f * rec.motion;
        broadPhase.Query(center, extents, rec.body != nullptr, colliders, candidates);
        for (int other : candidates) {
            if (other == slot) continue;
            const ColliderRecord& o = colliders[other];
            bool first = rec.serial < o.serial;
            Contact pair{first ? slot : other,         first ? other : slot,       first ? rec.serial : o.serial,
                         first ? o.serial : rec.serial, first ? rec.handle : o.handle, first ? o.handle : rec.handle};
            if (o.changed) pairs.push_back(pair);
            else if (PairMayTouch(rec, o) && Touching(rec, o)) found.push_back(pair);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const Contact& x, const Contact& y) { return x.SamePair(y); }),
                pairs.end());
    for (const Contact& p : pairs) {
        const ColliderRecord& a = colliders[p.slotA];
        const ColliderRecord& b = colliders[p.slotB];
        if (PairMayTouch(a, b) && Touching(a, b)) found.push_back(p);
    }
    // The standing contacts are sorted already: only the few new ones are, then the two lists merge.
    std::sort(found.begin(), found.end());
    out.clear();
    out.reserve(contacts.size() + found.size());
    auto kept = contacts.begin();
    for (const Contact& c : found) {
        for (; kept != contacts.end() && *kept < c; ++kept) {
            if (!colliders[kept->slotA].changed && !colliders[kept->slotB].changed) out.push_back(*kept);
        }
        out.push_back(c);
    }
    for (; kept != contacts.end(); ++kept) {
        if (!colliders[kept->slotA].changed && !colliders[kept->slotB].changed) out.push_back(*kept);
    }
    for (int slot : changedSlots) colliders[slot].changed = false;
    changedSlots.clear();
}

void PhysicsModule::World::DropContactsOf(int slot) {
    std::erase_if(contacts, [slot](const Contact& c) { return c.slotA == slot || c.slotB == slot; });
}

void PhysicsModule::World::Deliver(TriggerEvent kind, const Contact& contact) {
    if (!DeliverSide(kind, contact.slotA, contact.handleA, contact.slotB, contact.handleB)) return;
    DeliverSide(kind, contact.slotB, contact.handleB, contact.slotA, contact.handleA);
}

// Sends the event to the components of `self`'s object and of its body's object; false once either
// collider has left the world.
bool PhysicsModule::World::DeliverSide(TriggerEvent kind, int self, ObjectHandle selfHandle, int other,
                                      ObjectHandle otherHandle) {
    if (!IsLive(self, selfHandle) || !IsLive(other, otherHandle)) return false;
    // Only components that override the callback get it; the others would do nothing with it.
    const uint32_t callback = kind == TriggerEvent::Enter  ? kCallsTriggerEnter
                              : kind == TriggerEvent::Stay ? kCallsTriggerStay
                                                           : kCallsTriggerExit;
    auto collect = [&](const GameObject& go) {
        for (auto& c : go.Components()) {
            if (!c->Type() || (c->Type()->callbacks & callback)) receivers.emplace_back(c.get());
        }
    };
    receivers.clear();
    GameObject* selfObject = colliders[self].collider->gameObject();
    collect(*selfObject);
    if (Rigidbody* body = colliders[self].body; body && body->gameObject() != selfObject) collect(*body->gameObject());
    if (receivers.empty()) return true;
    for (Ref<Component>& receiver : receivers) {
        if (!IsLive(self, selfHandle) || !IsLive(other, otherHandle)) return false;
        Component* component = receiver.Get();
        if (!component) continue;
        Collider& otherCollider = *colliders[other].collider;
        switch (kind) {
            case TriggerEvent::Enter: component->OnTriggerEnter(otherCollider); break;
            case TriggerEvent::Stay: component->OnTriggerStay(otherCollider); break;
            case TriggerEvent::Exit: component->OnTriggerExit(otherCollider); break;
        }
    }
    return IsLive(self, selfHandle) && IsLive(other, otherHandle);
}

void PhysicsModule::World::UpdateContactsAndNotify() {
    std::vector<Contact> current;
    FindContacts(current);
    std::vector<Contact> exits, enters, stays;
    size_t i = 0, j = 0;
    while (i < contacts.size() || j < current.size()) {
        if (j == current.size() || (i < contacts.size() && contacts[i] < current[j])) {
            exits.push_back(contacts[i++]);
        } else if (i == contacts.size() || current[j] < contacts[i]) {
            enters.push_back(current[j++]);
        } else {
            stays.push_back(current[j]);
            ++i, ++j;
        }
    }
    contacts = std::move(current);
    // Leaving before arriving: a sensor that moves from one trigger to the next is never inside both.
    for (const Contact& c : exits) Deliver(TriggerEvent::Exit, c);
    for (const Contact& c : enters) Deliver(TriggerEvent::Enter, c);
    for (const Contact& c : stays) Deliver(TriggerEvent::Stay, c);
}

void PhysicsModule::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    if (&a == &b) return;
    uint64_t ka = KeyOf(a.Handle()), kb = KeyOf(b.Handle());
    PairKey key = MakePair(ka, kb);
    World& w = *world_;
    for (const Collider* c : {&a, &b}) {
        if (ColliderRecord* rec = w.RecordOf(*c)) {
            if (ignore) rec->hasIgnoredPairs = true;
            w.MarkChanged(w.SlotOf(*rec));
        }
    }
    if (ignore) {
        if (!w.ignoredPairs.insert(key).second) return;
        w.ignoredPartners[ka].push_back(kb);
        w.ignoredPartners[kb].push_back(ka);
    } else {
        if (!w.ignoredPairs.erase(key)) return;
        std::erase(w.ignoredPartners[ka], kb);
        std::erase(w.ignoredPartners[kb], ka);
    }
}

bool PhysicsModule::GetIgnoreCollision(const Collider& a, const Collider& b) const {
    if (SameIgnoreGroup(a, b)) return true;
    return world_->ignoredPairs.contains(MakePair(KeyOf(a.Handle()), KeyOf(b.Handle())));
}

void PhysicsModule::Forget(Collider& collider) {
    World& w = *world_;
    uint64_t key = KeyOf(collider.Handle());
    auto it = w.ignoredPartners.find(key);
    if (it == w.ignoredPartners.end()) return;
    for (uint64_t partner : it->second) {
        w.ignoredPairs.erase(MakePair(key, partner));
        auto p = w.ignoredPartners.find(partner);
        if (p == w.ignoredPartners.end()) continue;
        // A partner list has no order: the last entry fills the gap (a train's cars leave together).
        auto& list = p->second;
        auto at = std::find(list.begin(), list.end(), key);
        if (at == list.end()) continue;
        *at = list.back();
        list.pop_back();
    }
    w.ignoredPartners.erase(it);
}

size_t PhysicsModule::ContactCount() const { return world_->contacts.size(); }

}  // namespace engine
