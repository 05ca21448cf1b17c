#pragma once
// The station shop: one slot per locomotive skin on pages of nine, swiped between; the buy button unlocks a
// random locked skin of the page shown for coins, with flashing slots; a click on an unlocked slot equips it on
// the train. Coins, the equipped skin and the unlocked skins live in the save store; the station reads them
// again each time it is shown and before each purchase, since the win screen and the coin counter pay into the
// store meanwhile.
//
// Its 3D half (StationManagerModels.cpp): a live model of each skin inside its slot, cut to the slot by a
// stencil mask and sliding in when the station opens, flat-tinted while locked; above the slots, a showcase of
// the equipped locomotive and its wagons that drives out and in again when another skin is equipped.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "MergedModelLooks.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"

namespace Velmor::Quenderholt {

class LevelElement;
class TrainController;
class UICoins;
class UIStation;

// One place of the showcase: its placeholder places the model, which drives from startZ to finishZ.
struct PlaceholderSlot {
    engine::Ref<engine::GameObject> placeholder;
    float startZ = -10.0f;
    float finishZ = 10.0f;
    engine::Ref<engine::GameObject> activeModel;

    void Fields(engine::FieldVisitor& v);
};

// A replaced showcase model driving on out of view until it is destroyed at targetZ.
struct ExitingShowcaseModel {
    engine::Ref<engine::GameObject> model;
    float targetZ = 0.0f;
    float moveSpeed = 0.0f;
};

// What a slot model's renderer had before its materials went over to the stencil shader.
struct RendererTextureData {
    engine::Ref<engine::MeshRenderer> renderer;
    std::vector<engine::Texture*> textures;
    std::vector<engine::Color> colors;
};

// One live model in a slot and its slide.
struct UISlotModelData {
    engine::Ref<engine::GameObject> model;
    float targetFinishX = 0.0f;
    float startX = 0.0f;
    float delayTimer = 0.0f;
    int skinIndex = 0;
    std::vector<RendererTextureData> renderersData;
};

// The saved skin state made safe to use: entries outside the catalogue set aside, at least the free first skin
// owned, and the equipped skin one that is owned. A skin count below 0 means the catalogue is unknown.
struct StationSkinState {
    std::vector<int> unlocked;
    std::vector<int> unknown;
    int selected = 0;

    static StationSkinState FromSaved(const std::vector<int>& saved, int selected, int skinCount);
};

class StationManager : public engine::Component {
public:
    // The saved equipped skin, or an owned one when the saved index is not owned.
    static int SavedEquippedSkin(int skinCount);

    static constexpr float SnapDuration = 0.25f;
    static constexpr float DragStartPixels = 10.0f;
    static constexpr int MinFlashes = 10;
    static constexpr int MaxFlashesExclusive = 15;
    static constexpr float FirstFlashDelay = 0.05f;
    static constexpr float FlashDelayStep = 0.015f;

    static constexpr int StencilReferenceBase = 100;
    static constexpr float ShowcaseRestTolerance = 0.05f;
    static constexpr float ExitDistance = 10.0f;
    static constexpr float SkinDepthToSlotShift = 80.0f;

    engine::Ref<TrainController> trainPrefab;
    LevelElement* trainSkinData = nullptr;
    engine::Shader* stencilSubjectShader = nullptr;
    engine::Ref<engine::Camera> bannerCamera;
    engine::Ref<engine::Camera> slotCamera;
    float showcaseMoveSpeed = 3.0f;
    float slotArrivalStaggerDelay = 0.12f;
    PlaceholderSlot trainPlaceholder;
    std::vector<PlaceholderSlot> wagonPlaceholders;
    engine::Ref<UICoins> uiCoins;
    engine::Ref<UIStation> uiStation;
    engine::Vector2 slotSpacing{270.0f, 220.0f};
    engine::Vector2 gridOffset{0.0f, 0.0f};
    std::vector<engine::Sprite*> skinIcons;
    float minSwipeDistance = 50.0f;
    float dotSpacingOffset = 30.0f;
    float pageWidth = 1200.0f;

    void OnSlotClicked(int skinIndex, engine::Button* button);
    void OnUnlockRandomClicked();
    void UnlockAllTrains();
    // Restarts the slots' slide-in and the showcase's drive-in from their start positions.
    void PlaySlotEntranceAnimations(bool playSound);

    // Read-only views for the screens and tests.
    int SelectedSkinIndex() const { return selectedSkinIndex; }
    int CurrentPageIndex() const { return currentPageIndex; }
    int PageCount() const { return static_cast<int>(pages->size()); }
    bool IsAnimating() const { return isAnimating; }
    bool IsInitialized() const { return isInitialized; }
    const std::vector<int>& UnlockedSkins() const { return unlockedSkins; }
    engine::GameObject* Page(int index) const;
    engine::Button* SlotButton(int skinIndex) const;
    engine::Image* SlotBackground(int skinIndex) const;
    engine::Image* PageDot(int index) const;
    int GetNextUnlockPrice() const;
    bool HasLockedSkinsOnCurrentPage() const;
    const std::vector<UISlotModelData>& SlotModels() const { return *spawnedSlotModels; }
    const std::vector<ExitingShowcaseModel>& ExitingModels() const { return *exitingModels; }
    bool HasPendingShowcaseUpdate() const { return pendingShowcaseSkin_ >= 0; }

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    static constexpr int maxSlotsPerPage = 9;
    static constexpr int columns = 3;

    void LoadData();
    void SaveData();
    void RefreshCoinsFromStore();
    bool ResolveSkinData();
    int SkinCount() const;
    void InitializeStation();
    void BuildPage(int pageIndex, int pageCount, engine::Transform* pageParent);
    void UpdateUI();
    void HandleSwipeInput();
    float CanvasScale() const;
    // The pointer's sideways travel since the press began, in canvas units.
    float DragSinceStart() const;
    bool PressTurnsPage() const;
    static int PriceWithUnlocked(int unlockedCount);
    void PlacePagesAt(float dragOffset);
    engine::Routine SnapToPageRoutine();
    void UpdateDots();
    void RefreshAllSlotsVisuals();
    std::vector<int> LockedSkinsOnCurrentPage() const;
    bool IsUnlocked(int skinIndex) const;
    void EquipSkin(int skinIndex);
    void ApplyToTrains(int skinIndex, bool bounce);
    void NotifyAllLiveLocomotives(int skinIndex);
    engine::Routine RandomUnlockAnimationRoutine(std::vector<int> lockedSkins, int winner);
    void FinishReveal();
    void SetSlotSprite(int skinIndex, engine::Sprite* sprite);

    // The 3D half.
    void Spawn3DModelInSlot(int skinIndex, engine::GameObject* slot);
    // Models of one page arrive one after another, in slot order.
    float SlotArrivalDelay(int skinIndex) const {
        return slotArrivalStaggerDelay * static_cast<float>(skinIndex % maxSlotsPerPage);
    }
    engine::GameObject* MakeSlotMask(int skinIndex, engine::GameObject* slot);
    void SwitchToStencilShader(UISlotModelData& record, int ref);
    void RefreshSlot3DModelColors();
    void RequestShowcaseUpdate(int skinIndex, bool playSound);
    void AnimateShowcaseSkins();
    void AnimateExitingModels();
    void AnimateUISlotModels();
    void ResetShowcasePositions();
    engine::Routine ShowcaseTransitionRoutine(int skinIndex, bool playSound);
    bool IsShowcaseInMotion() const;
    void Update3DShowcase(int skinIndex, bool playSound);
    void SpawnModelOnSlot(PlaceholderSlot* slot, engine::GameObject* templateObject, engine::Vector3 offset, float zOff);
    void AnimateSlot(PlaceholderSlot* slot);

    engine::NonCopied<std::vector<engine::Ref<engine::GameObject>>> pages;
    engine::NonCopied<std::vector<engine::Ref<engine::Image>>> pageDots;
    int currentPageIndex = 0;
    engine::NonCopied<std::vector<engine::Ref<engine::Button>>> allSlotButtons;
    engine::NonCopied<std::vector<engine::Ref<engine::Image>>> allSlotBackgrounds;
    engine::NonCopied<std::vector<engine::Ref<engine::Image>>> allSlotIcons;
    int currentCoins = 0;
    int selectedSkinIndex = 0;
    std::vector<int> unlockedSkins;
    // Saved entries naming skins this build does not ship: never shown or counted, but written back as they
    // were, so a later catalogue that has them again finds them still bought.
    std::vector<int> unknownSavedSkins_;
    bool isAnimating = false;
    bool isDraggingPage = false;
    engine::Vector2 swipeStartPos{0.0f, 0.0f};
    engine::NonCopied<std::vector<ExitingShowcaseModel>> exitingModels;
    engine::RoutineHandle showcaseTransitionCoroutine{};
    engine::NonCopied<std::vector<UISlotModelData>> spawnedSlotModels;
    bool isInitialized = false;
    // The skin already granted and saved whose flashes still run; revealed at once if they are cut short.
    int pendingReveal_ = -1;
    engine::RoutineHandle unlockRoutine_{};
    // The showcase request a hidden station could not carry out yet; made again when it is shown.
    int pendingShowcaseSkin_ = -1;
    // One mesh and palette per skin template, so each live model draws in one call.
    engine::NonCopied<MergedModelLooks> mergedLooks_;
};

}  // namespace Velmor::Quenderholt
