// The station's 3D half on a bare engine: slot models made from skin templates, each with a mask copy that
// shares its stencil reference, their slide-in by slot, the flat look of locked skins, and the showcase that
// waits for its models to rest before it swaps them, with wagons following the locomotive's range.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LevelElement.h"
#include "SaveController.h"
#include "StationManager.h"
#include "StationPanel.h"
#include "TrainController.h"
#include "UI/UIStation.h"
#include "WagonController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "support/EngineFixture.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt {
namespace {

// The layers the tests expect: slot models and their masks on the first, showcase models on the
// second. The stencil and showcase tests compare against these numbers, so they must match the
// layers StationManager assigns.
constexpr int kUILayer = 5;
constexpr int kUICamLayer = 6;
// One engine frame at 60 frames a second. The showcase test uses it to work out how far a model
// has travelled after the single frame that Show() runs.
constexpr float kFrame = 1.0f / 60.0f;

// Builds a station from code instead of a shipped scene. MakeStation() prepares everything on a
// hidden panel, Show() activates it so StationManager builds its models, and the helpers below
// read the results. Save state a test needs, such as unlocked skins, is set before MakeStation(),
// and SlotModel() and the showcase helpers are for use after Show().
class StationModels : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        EngineFixture::SetUp();
        // Lit() and Mask() look their shaders up by name, so the shader assets have to be loaded
        // before a test builds its first template.
        ASSERT_EQ(engine::AssetDatabase::LoadDirectory(std::string(QH_ASSETS_DIR) + "/shaders"), 0);
        Engine().Start(-1);
        templates_ = engine::GameObject::Create("Templates");
        templates_->SetActive(false);  // what lives here never runs; its copies do
    }
    // Clears the save controller's static state and releases the preferences backend, so skins
    // unlocked or selected by one test, or one table case, do not reach the next.
    void TearDown() override {
        materials_.clear();
        EngineFixture::TearDown();
        GameTestHooks::ResetSaveController();
        engine::Preferences::ReleaseBackend();
        engine::Input::Reset();
    }
    // Gives each case of a table a new engine within one test. The test framework still runs its
    // own SetUp() before and TearDown() after, so the calls stay paired. Pointers such as
    // station_, ui_ and anchor_ are stale afterwards until MakeStation() sets them again.
    void Fresh() {
        TearDown();
        SetUp();
    }

    // Each call makes a separate material, even for a colour used before. The returned pointer
    // stays good when the vector grows, because growth moves the owning pointers and not the
    // materials themselves.
    engine::Material* Lit(const engine::Color& colour) {
        auto& m = materials_.emplace_back(std::make_unique<engine::Material>(engine::Shader::Find("Lit")));
        m->SetColor("_BaseColor", colour);
        return m.get();
    }
    engine::Material* Mask() {
        return materials_.emplace_back(std::make_unique<engine::Material>(engine::Shader::Find("Custom/URP_StencilMask"))).get();
    }
    // A box 0.5 units on each side, placed relative to its parent. ModelTemplate() spaces parts
    // 0.5 apart along z, so neighbours touch without overlapping.
    static engine::GameObject* Part(engine::GameObject* parent, engine::Material* material, engine::Vector3 at) {
        engine::GameObject* part = engine::GameObject::Create("Part");
        part->transform()->SetParent(parent->transform(), false);
        part->transform()->SetLocalPosition(at);
        part->AddComponent<engine::MeshFilter>()->size = engine::Vector3(0.5f);
        part->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        return part;
    }
    // A template of one part in `colour`, or of `parts` parts.
    engine::GameObject* ModelTemplate(const std::string& name, const engine::Color& colour, int parts = 1) {
        engine::GameObject* model = engine::GameObject::Create(name);
        model->transform()->SetParent(templates_->transform(), false);
        // Even parts get the skin's colour and odd parts white. Three parts come out as colour,
        // white, colour: three materials but only two distinct colours, which the palette test
        // counts on.
        for (int p = 0; p < parts; ++p) Part(model, Lit(p == 2 ? colour : (p % 2 ? engine::Color::White() : colour)), {0, 0, 0.5f * p});
        return model;
    }
    // Only red varies, in steps of 0.1, and it repeats every ten skins: skins 1 and 11 look the
    // same. Tests that tell skins apart by colour need indices less than ten apart.
    static engine::Color SkinColour(int i) { return {0.1f * static_cast<float>(i % 10), 0.5f, 0.2f, 1.0f}; }

    // The depth offset becomes the z of every skin's offsetPosition, which the station turns into
    // a sideways shift in the slot. The part count applies to locomotives only; wagons are always
    // a single part.
    StationManager* MakeStation(int skins, float depthOffset = 0.0f, int parts = 1) {
        catalogue_ = std::make_unique<LevelElement>();
        for (int i = 0; i < skins; ++i) {
            TrainSkinEntry entry{"skin" + std::to_string(i)};
            entry.modelPrefab = ModelTemplate("Loco_" + std::to_string(i), SkinColour(i), parts);
            entry.offsetPosition = {0.0f, 0.0f, depthOffset};
            catalogue_->trainSkins.push_back(entry);
        }
        wagons_ = std::make_unique<LevelElement>();
        for (int i = 0; i < skins; ++i) {
            engine::GameObject* wagon = ModelTemplate("Wagon_" + std::to_string(i), SkinColour(i));
            // The wagon templates carry a controller and a trigger collider like real cars, so the
            // test on showcase wagons has something that must be gone from the copies.
            wagon->AddComponent<WagonController>();
            wagon->AddComponent<engine::BoxCollider>()->SetIsTrigger(true);
            wagons_->wagonSkins.push_back(WagonSkinEntry{"skin" + std::to_string(i), wagon});
        }
        engine::GameObject* trainObject = engine::GameObject::Create("TrainTemplate");
        trainObject->transform()->SetParent(templates_->transform(), false);
        auto* train = trainObject->AddComponent<TrainController>();
        train->trainSkinData = catalogue_.get();
        train->wagonSkinData = wagons_.get();

        // The panel comes back inactive, so StationManager can be added and all its references
        // filled in before Show() wakes it.
        const station_test::StationPanel station = station_test::MakeStationPanel();
        engine::GameObject* panel = station.panel;
        engine::GameObject* slot = station.slot;
        ui_ = station.ui;
        anchor_ = engine::GameObject::Create("Train_Placeholder");
        anchor_->transform()->SetParent(slot->transform(), false);
        // The anchor's x of 30 and y of -50 are the base for the expected model positions: a
        // standing model with no depth offset would be at x 30, and each model keeps y at -50.
        anchor_->transform()->SetLocalPosition({30, -50, 0});
        anchor_->transform()->SetLocalScale(engine::Vector3(100.0f));
        ui_->uiTrainPlaceholder = anchor_;
        engine::GameObject* zone = engine::GameObject::Create("Train_Zone");
        zone->transform()->SetParent(panel->transform(), false);
        zone->AddComponent<engine::MeshFilter>();
        zone->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(Mask());
        ui_->trainZoneTemplate = zone;

        engine::GameObject* stage = engine::GameObject::Create("Showcase");
        stage->transform()->SetParent(panel->transform(), false);
        const auto placeholder = [&](const char* name, float z) {
            engine::GameObject* p = engine::GameObject::Create(name);
            p->transform()->SetParent(stage->transform(), false);
            p->transform()->SetLocalPosition({0, 0, z});
            return p;
        };
        station_ = panel->AddComponent<StationManager>();
        station_->trainPrefab = train;
        station_->uiStation = ui_;
        station_->trainPlaceholder.placeholder = placeholder("Loco", 0.0f);
        // The wagon's placeholder is one unit ahead of the locomotive's, so its whole range shifts
        // by one: -10 to 10 for the locomotive becomes -9 to 11 for the wagon.
        station_->wagonPlaceholders.push_back(PlaceholderSlot{placeholder("Wagon", 1.0f)});
        return station_;
    }
    // Runs one frame after activation, so whatever has no delay has already moved by one step when
    // this returns. Expectations on start positions have to allow for that.
    void Show() {
        station_->gameObject()->SetActive(true);
        Frames(1);
    }
    // Takes the same path as a click on a slot, but with no button passed. Callers unlock the skin
    // first.
    void Equip(int skin) { station_->OnSlotClicked(skin, nullptr); }

    // Indexes the station's list directly by skin number with no range check, so the station must
    // have been shown and the skin must exist.
    const UISlotModelData& SlotModel(int skin) const { return station_->SlotModels()[static_cast<size_t>(skin)]; }
    float SlotModelX(int skin) const { return SlotModel(skin).model->transform()->LocalPosition().x; }
    // The search includes inactive objects. Taking the first renderer is enough because a model's
    // parts are merged into one mesh with one material.
    engine::Material* SlotModelMaterial(int skin) const {
        return SlotModel(skin).model->GetComponentInChildren<engine::MeshRenderer>(true)->sharedMaterial();
    }
    engine::GameObject* ShowcaseLoco() const { return station_->trainPlaceholder.activeModel.Get(); }
    engine::GameObject* ShowcaseWagon() const { return station_->wagonPlaceholders[0].activeModel.Get(); }
    static float Z(const engine::GameObject* model) { return model->transform()->LocalPosition().z; }
    // Compares only the start of the name, so a suffix on the copy does not matter. "Loco_1" would
    // also match "Loco_10"; the tests that call this use at most three skins.
    bool ShowcaseShows(int skin) const {
        return ShowcaseLoco() && ShowcaseLoco()->Name().rfind("Loco_" + std::to_string(skin), 0) == 0;
    }
    // Runs frames until the locomotive is exactly at its finish and no request is waiting. The
    // second condition matters when a request arrives at rest and the swap has yet to happen. The
    // limit of 2000 frames, about 33 s, ends the loop without failing, so callers check the shown
    // skin afterwards. A locomotive must already be in the showcase.
    void RunUntilShowcaseRests() {
        for (int i = 0; i < 2000 && (std::abs(Z(ShowcaseLoco()) - station_->trainPlaceholder.finishZ) > 0.0f ||
                                     station_->HasPendingShowcaseUpdate());
             ++i)
            Frames(1);
    }

    engine::GameObject* templates_ = nullptr;
    std::vector<std::unique_ptr<engine::Material>> materials_;
    // The train template holds plain pointers to these catalogues, so they must outlive the engine
    // objects. They do, because TearDown() runs before the fixture's members are destroyed. A
    // second MakeStation() replaces them, which is why Fresh() comes first.
    std::unique_ptr<LevelElement> catalogue_, wagons_;
    UIStation* ui_ = nullptr;
    engine::GameObject* anchor_ = nullptr;
    StationManager* station_ = nullptr;
};

TEST_F(StationModels, EachSlotModelAndItsMaskShareTheSlotsStencilReferenceOnTheUILayer) {
    MakeStation(12);
    Show();
    ASSERT_EQ(station_->SlotModels().size(), 12u);
    // The first slot, the ninth, and one on the second page. The last shows that references keep
    // counting across pages: skin 11 gets 111 and does not start over at 100.
    for (int skin : {0, 8, 11}) {
        SCOPED_TRACE(skin);
        engine::GameObject* slot = station_->SlotButton(skin)->gameObject();
        engine::GameObject* model = SlotModel(skin).model.Get();
        EXPECT_EQ(model->Name(), "UI_3D_Model_Skin_" + std::to_string(skin) + "_skin" + std::to_string(skin));
        EXPECT_EQ(model->transform()->Parent(), slot->transform()) << "beside the anchor, under the slot";
        EXPECT_EQ(model->Layer(), kUILayer);
        engine::Material* material = SlotModelMaterial(skin);
        EXPECT_EQ(material->shader()->Name(), "Custom/URP_StencilSubject");
        EXPECT_FLOAT_EQ(material->GetFloat("_RefValue"), 100.0f + skin);
        // Read as a float and as an integer, since both views of the property have to agree.
        EXPECT_EQ(material->GetInt("_RefValue"), 100 + skin);

        engine::Transform* mask = slot->transform()->Find("Train_Zone_" + std::to_string(skin));
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(mask->gameObject()->ActiveSelf());
        EXPECT_EQ(mask->gameObject()->Layer(), kUILayer);
        engine::Material* maskMaterial = mask->gameObject()->GetComponent<engine::MeshRenderer>()->sharedMaterial();
        EXPECT_FLOAT_EQ(maskMaterial->GetFloat("_RefValue"), 100.0f + skin);
        EXPECT_EQ(maskMaterial->GetInt("_RefValue"), 100 + skin);
        EXPECT_FALSE(slot->transform()->Find("Train_Placeholder")->gameObject()->ActiveSelf()) << "the anchor is hidden";
    }
    // Skin 8 is locked: its model is recoloured and switched to the stencil shader, on its own material.
    const engine::Material* templateMaterial =
        catalogue_->trainSkins[8].modelPrefab->GetComponentInChildren<engine::MeshRenderer>(true)->sharedMaterial();
    EXPECT_NE(SlotModelMaterial(8), templateMaterial) << "every model has materials of its own";
    EXPECT_EQ(templateMaterial->shader()->Name(), "Lit") << "the template keeps its material";
    EXPECT_EQ(templateMaterial->GetColor("_BaseColor"), SkinColour(8)) << "the template keeps its colour";
    // The originals stay hidden; only the copies made for each slot are active.
    EXPECT_FALSE(ui_->trainZoneTemplate->ActiveSelf());
    EXPECT_FALSE(ui_->uiTrainPlaceholder->ActiveSelf());
}

TEST_F(StationModels, ModelsSlideInBySlotFromTheStartToTheFinishShiftedByTheSkinsDepth) {
    struct Case {
        float depthOffset;
        bool animate;
        float startX, finishX;
    } cases[] = {
        {0.0f, true, -215.0f, 26.0f},
        {0.5f, true, -175.0f, 66.0f},
        {0.5f, false, 70.0f, 70.0f},  // at the anchor's x (30) plus 40, and staying there
        {-1.0f, false, -50.0f, -50.0f},
    };
    // The shift is 80 units of x per unit of depth. An offset of 0.5 adds 40: the start goes from
    // -215 to -175, the finish from 26 to 66, and a standing model from 30 to 70.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depthOffset << (c.animate ? " sliding" : " standing"));
        Fresh();
        MakeStation(3, c.depthOffset);
        ui_->animateSlotModels = c.animate;
        Show();
        // Checks the recorded start and not the position, because slot 0 has no delay and has
        // already moved during Show().
        EXPECT_FLOAT_EQ(SlotModel(0).startX, c.startX);
        // The slide's finish is recorded even for standing models: with an offset of 0.5 it is 66,
        // while the model stays at 70.
        EXPECT_FLOAT_EQ(SlotModel(0).targetFinishX, c.depthOffset * 80.0f + 26.0f);
        EXPECT_FLOAT_EQ(SlotModel(0).model->transform()->LocalPosition().y, -50.0f);
        RunFor(2.0);
        for (int skin = 0; skin < 3; ++skin) EXPECT_FLOAT_EQ(SlotModelX(skin), c.finishX) << skin;
        // Showing the station again starts the slide over; standing models stay where they stand.
        station_->gameObject()->SetActive(false);
        Show();
        // Skin 1 is used here because its delay keeps it at the start through the first frame,
        // which makes the restart visible.
        EXPECT_NEAR(SlotModelX(1), c.startX, 1e-3f);
        RunFor(2.0);
        EXPECT_FLOAT_EQ(SlotModelX(1), c.finishX);
    }
}

TEST_F(StationModels, SlotsOfEveryPageStartTheirSlideWithTheSameStagger) {
    MakeStation(18);
    Show();
    // Nine slots make a page, so skin 9 must wait as long as skin 0, and skin 17 as long as skin
    // 8. Without this, later pages would wait longer and longer.
    for (int skin = 9; skin < 18; ++skin) EXPECT_FLOAT_EQ(SlotModel(skin).delayTimer, SlotModel(skin - 9).delayTimer) << skin;
    // The first slot of a page moves at once; the ninth waits 0.96 s.
    EXPECT_GT(SlotModelX(0), -215.0f);
    EXPECT_GT(SlotModelX(9), -215.0f);
    EXPECT_FLOAT_EQ(SlotModelX(1), -215.0f);
    // With the frame from Show() this makes about 0.92 s, just short of the ninth slot's 0.96 s.
    // The next 0.2 s takes it past that.
    RunFor(0.9);
    EXPECT_FLOAT_EQ(SlotModelX(8), -215.0f);
    EXPECT_GT(SlotModelX(7), -215.0f);
    RunFor(0.2);
    EXPECT_GT(SlotModelX(8), -215.0f);
    EXPECT_GT(SlotModelX(17), -215.0f);
}

TEST_F(StationModels, LockedModelsAreFlatInTheLockedColourAndGetTheirOwnColourBackWhenUnlocked) {
    SaveController::SetUnlockedSkins({0});
    MakeStation(3);
    Show();
    // The pointer is kept across the unlock on purpose: the same material must change in place, so
    // a station that swapped in a new material would fail here.
    engine::Material* locked = SlotModelMaterial(1);
    EXPECT_FLOAT_EQ(locked->GetFloat("_UseTexture"), 0.0f);
    EXPECT_EQ(locked->GetColor("_BaseColor"), ui_->lockedColor);
    EXPECT_FLOAT_EQ(SlotModelMaterial(0)->GetFloat("_UseTexture"), 1.0f);
    EXPECT_EQ(SlotModelMaterial(0)->GetColor("_BaseColor"), SkinColour(0));

    station_->UnlockAllTrains();
    EXPECT_FLOAT_EQ(locked->GetFloat("_UseTexture"), 1.0f);
    EXPECT_EQ(locked->GetColor("_BaseColor"), SkinColour(1));
}

TEST_F(StationModels, AModelOfManyPartsDrawsAsOneMeshWithItsColoursInAPalette) {
    MakeStation(2, 0.0f, 3);
    Show();
    engine::GameObject* model = SlotModel(0).model.Get();
    const auto renderers = model->GetComponentsInChildren<engine::MeshRenderer>(true);
    ASSERT_EQ(renderers.size(), 1u);
    const engine::Mesh* box = engine::Mesh::Primitive(engine::PrimitiveShape::Box, engine::Vector3(0.5f), 16).get();
    // Merging keeps every part's vertices, with none shared or dropped, so three boxes give three
    // times the count of one.
    EXPECT_EQ(renderers[0]->mesh()->vertices.size(), 3 * box->vertices.size());
    // The part centres are at z 0, 0.5 and 1, and each reaches 0.25 either way. The mesh therefore
    // spans -0.25 to 1.25, which is 1.5 long and 0.75 in half extent.
    EXPECT_NEAR(renderers[0]->mesh()->bounds().extents.z, 0.75f, 1e-4f) << "the parts keep their places";
    engine::Texture* palette = SlotModelMaterial(0)->GetTexture("_BaseMap");
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->width(), 2) << "two colours among three parts";
}

TEST_F(StationModels, TheShowcaseSwapsOnlyAtRestAndOnlyToTheLatestRequest) {
    SaveController::SetUnlockedSkins({0, 1, 2});
    MakeStation(3);
    Show();
    ASSERT_TRUE(ShowcaseShows(0));
    EXPECT_EQ(ShowcaseLoco()->Layer(), kUICamLayer);
    EXPECT_EQ(ShowcaseWagon()->Layer(), kUICamLayer);
    // One frame at 3 units a second has passed since the start at -10, so the model is 0.05
    // further on.
    EXPECT_NEAR(Z(ShowcaseLoco()), -10.0f + 3.0f * kFrame, 1e-4f);
    EXPECT_NEAR(Z(ShowcaseWagon()), -9.0f + 3.0f * kFrame, 1e-4f) << "a wagon one unit ahead travels -9 to 11";
    EXPECT_FLOAT_EQ(station_->wagonPlaceholders[0].finishZ, 11.0f);

    // Both requests arrive while the first train is still driving in. The second replaces the
    // first, so skin 1 must never be what the swap brings.
    Equip(1);
    Equip(2);
    // The choice is saved at once; only the showcase lags behind it.
    EXPECT_EQ(SaveController::SelectedSkin(), 2);
    RunFor(6.5);  // 20 units at 3 a second take 6.67 s
    EXPECT_TRUE(ShowcaseShows(0)) << "nothing changes while the showcase is still arriving";
    RunFor(0.3);
    ASSERT_TRUE(ShowcaseShows(2)) << "only the latest request is carried out";
    EXPECT_EQ(station_->ExitingModels().size(), 2u) << "the old locomotive and wagon drive on";
    EXPECT_FALSE(station_->HasPendingShowcaseUpdate());
    EXPECT_FALSE(station_->trainPlaceholder.placeholder->ActiveSelf());
}

TEST_F(StationModels, AnOldModelLeavesUndisturbedWhileANewRequestWaitsOnlyForTheArrivingOnes) {
    SaveController::SetUnlockedSkins({0, 1, 2});
    MakeStation(3);
    // Set while the panel is still hidden, before the station places its first models. The finish
    // stays at 10, so each arrival is short while a departure from 10 to 20 still takes 3.33 s.
    // That gap lets a second swap happen with the first pair still leaving.
    station_->trainPlaceholder.startZ = 9.0f;  // a short drive in: 1/3 s
    Show();
    RunUntilShowcaseRests();
    Equip(1);
    RunUntilShowcaseRests();
    ASSERT_TRUE(ShowcaseShows(1));
    ASSERT_EQ(station_->ExitingModels().size(), 2u);
    engine::GameObject* leaving = station_->ExitingModels()[0].model.Get();
    const float targetZ = station_->ExitingModels()[0].targetZ;
    EXPECT_FLOAT_EQ(targetZ, 20.0f);

    Equip(2);
    RunUntilShowcaseRests();
    EXPECT_TRUE(ShowcaseShows(2)) << "the leaving models do not hold the request back";
    ASSERT_TRUE(leaving) << "still on its way out";
    EXPECT_LT(Z(leaving), targetZ);
    // The first pair keeps its place at the front of the list after the second swap adds its own
    // models.
    EXPECT_EQ(station_->ExitingModels()[0].model.Get(), leaving);
    EXPECT_EQ(station_->ExitingModels()[0].targetZ, targetZ) << "its course is its own";
    // Longer than the 3.33 s a departure takes, so the pair from the second swap is gone as well.
    RunFor(4.0);
    EXPECT_TRUE(station_->ExitingModels().empty()) << "10 units at 3 a second";
}

TEST_F(StationModels, AShowcaseChangeAskedForBeforeTheStationWasHiddenIsMadeWhenItIsShownAgain) {
    SaveController::SetUnlockedSkins({0, 1});
    MakeStation(2);
    Show();
    Equip(1);  // waits for the arriving showcase
    station_->gameObject()->SetActive(false);
    // Time passes while the panel is hidden, and the waiting request has to survive both that and
    // the reactivation.
    RunFor(1.0);
    Show();
    RunUntilShowcaseRests();
    EXPECT_TRUE(ShowcaseShows(1));
}

TEST_F(StationModels, ShowcaseWagonsAreLooksThatTheLevelDoesNotTakeForCars) {
    MakeStation(2);
    Show();
    ASSERT_NE(ShowcaseWagon(), nullptr);
    EXPECT_EQ(ShowcaseWagon()->GetComponent<WagonController>(), nullptr);
    EXPECT_EQ(ShowcaseWagon()->GetComponent<engine::BoxCollider>(), nullptr);
    // The search includes inactive objects, so it also finds the wagon templates. Those have no
    // StationManager above them; a controller found under the station would be one left on a
    // showcase copy.
    for (WagonController* wagon : engine::FindObjectsOfType<WagonController>(true)) {
        EXPECT_NE(wagon->GetComponentInParent<StationManager>(true), station_) << "only the templates hold cars";
    }
    // Removing the car components must leave the visible part in place. This search skips inactive
    // objects, so the renderer has to be active too.
    EXPECT_NE(ShowcaseWagon()->GetComponentInChildren<engine::MeshRenderer>(), nullptr);
}

}  // namespace
}  // namespace Velmor::Quenderholt
