// What a build of each shipped level leaves, down to the last bit: where every passenger stands, its turn, model
// and materials, its box and side; the rails each zone sees and picks up from; which rail pieces the duplicate
// pass switched off; what the physics world holds and touches after two steps. The random draws decide where
// passengers stand, so a change in how a zone searches for a spot, or in which duplicate goes, shows here.
// The levels are built one after the other on one builder, each build destroying the one before, as a reload.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "LevelBuilder.h"
#include "LevelDatabase.h"
#include "PassengerSpawnerZone.h"
#include "Rails.h"
#include "support/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace Velmor::Quenderholt {
namespace {

using engine::Vector3;

class Dump {
public:
    Dump& operator<<(const std::string& s) {
        text_ += s;
        return *this;
    }
    Dump& operator<<(const char* s) { return *this << std::string(s); }
    Dump& operator<<(float f) { return Printf("%a ", static_cast<double>(f)); }
    Dump& operator<<(int i) { return Printf("%d ", i); }
    Dump& operator<<(size_t i) { return Printf("%zu ", i); }
    Dump& operator<<(const Vector3& v) { return *this << v.x << v.y << v.z; }
    Dump& operator<<(const engine::Quaternion& q) { return *this << q.w << q.x << q.y << q.z; }

    const std::string& Text() const { return text_; }
    uint64_t Digest() const {
        uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : text_) h = (h ^ c) * 1099511628211ull;
        return h;
    }

private:
    template <class... A>
    Dump& Printf(const char* format, A... args) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, args...);
        text_ += buffer;
        return *this;
    }
    std::string text_;
};

void DumpPassenger(Dump& out, const PassengerSpawnerZone::ActivePassenger& ap) {
    engine::GameObject* go = ap.instance.Get();
    if (!go) {
        out << "  gone\n";
        return;
    }
    const engine::Transform* t = go->transform();
    out << "  " << go->Name() << " " << t->Position() << t->Rotation() << t->LocalScale()
        << static_cast<int>(ap.assignedSide) << ap.wanderWaitTimer << ap.spawnPosition;
    for (engine::MeshRenderer* r : go->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        for (engine::Material* m : r->sharedMaterials()) out << (m ? m->Name() : std::string("-")) << " ";
    }
    for (engine::BoxCollider* box : go->GetComponentsInChildren<engine::BoxCollider>(true))
        out << "box " << box->Center() << box->Size() << static_cast<int>(box->IgnoreGroup() != 0);
    out << "\n";
}

void DumpZone(Dump& out, PassengerSpawnerZone& zone) {
    out << zone.gameObject()->Name() << " " << zone.transform()->Position() << zone.CachedNearbyRails().size();
    for (auto side : zone.EligibleSides()) {
        out << "side " << static_cast<int>(side);
        for (const auto& rail : zone.SideRails(side)) out << (rail ? rail->DestinationPoint() : Vector3(-1.0f));
    }
    out << "\n";
    for (const auto& ap : zone.ActivePassengers()) DumpPassenger(out, ap);
}

class ShippedBuildFingerprint : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine().AddModule(std::make_unique<engine::PhysicsModule>());
        engine::LogCapture quiet;
        engine::AssetDatabase::LoadDirectory(QH_ASSETS_DIR);
        database_ = engine::AssetDatabase::Load<LevelDatabase>("LevelDatabase");
        ASSERT_NE(database_, nullptr);
        builder_ = engine::GameObject::Create("Builder")->AddComponent<LevelBuilder>();
    }

    Dump Build(LevelData* level) {
        engine::LogCapture quiet;
        PassengerSpawnerZone::ResetGlobalPassengerCount();
        builder_->BuildLevel(level);
        Dump out;
        out << level->Name() << "\n";
        // A switched-off piece is named with the tile it belongs to: two duplicates stand on one spot.
        for (Rails* r : builder_->gameObject()->GetComponentsInChildren<Rails>(true)) {
            if (r->gameObject()->ActiveInHierarchy()) continue;
            out << "off " << r->gameObject()->Name() << " " << r->DestinationPoint();
            for (const engine::Transform* t = r->transform()->Parent(); t && t != builder_->transform(); t = t->Parent())
                out << t->gameObject()->Name() << " " << t->Position();
            out << "\n";
        }
        for (PassengerSpawnerZone* zone : builder_->gameObject()->GetComponentsInChildren<PassengerSpawnerZone>(false))
            DumpZone(out, *zone);
        auto* physics = engine::PhysicsModule::Current();
        for (int step = 0; step < 2; ++step) physics->Step(1.0f / 60.0f);
        out << "physics " << physics->ColliderCount() << physics->ContactCount() << "\n";
        for (PassengerSpawnerZone* zone : builder_->gameObject()->GetComponentsInChildren<PassengerSpawnerZone>(false)) {
            for (const auto& ap : zone->ActivePassengers()) {
                if (!ap.instance) continue;
                for (engine::Collider* c : engine::Physics::OverlapSphere(ap.instance->transform()->Position(), 0.5f))
                    out << c->gameObject()->Name() << " ";
                out << "\n";
            }
        }
        return out;
    }

    LevelDatabase* database_ = nullptr;
    LevelBuilder* builder_ = nullptr;
};

// Recorded from the builds before the level-load work; a build that changes any of it must say so here.
constexpr uint64_t kExpected[] = {
    0x8de924d61f22379dull, 0x951e0d5765e2aa55ull, 0xfea0f5514d667bc8ull, 0x6e51712475df39a3ull, 0x83edb15aedd1547aull,
    0x49dc492d70c94c3eull, 0xcf19b6b12165d29aull, 0x458e43a4c4597f23ull, 0xc1d92e54bfd7584cull, 0x9ab7d5d1e4653ae6ull,
};

TEST_F(ShippedBuildFingerprint, EveryShippedLevelBuildsBitForBitAsRecorded) {
    ASSERT_EQ(database_->allLevels.size(), std::size(kExpected));
    for (size_t i = 0; i < database_->allLevels.size(); ++i) {
        const Dump dump = Build(database_->allLevels[i]);
        EXPECT_EQ(dump.Digest(), kExpected[i]) << "level " << i << " built differently (digest 0x" << std::hex
                                               << dump.Digest() << std::dec << "):\n" << dump.Text();
        if (i + 1 == database_->allLevels.size()) {
            EXPECT_NE(dump.Text().find("Passenger"), std::string::npos) << "the largest level spawned no passenger";
            EXPECT_NE(dump.Text().find("off "), std::string::npos) << "the largest level has no duplicate rail";
        }
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt
