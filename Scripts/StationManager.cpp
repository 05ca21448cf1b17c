/*
 * Runs the station screen, where skins are laid out in pages of slots, owned ones are equipped and
 * a random locked one is bought with coins. Start loads the saved state, builds the pages and then
 * draws them; later showings reload and redraw only. A purchase or an equip changes the lists in
 * memory, writes them with SaveData and refreshes the slots, the showcase and the trains. The slot
 * lists run in skin order, so a skin number is also its position in them. While a draw plays,
 * isAnimating holds back swipes and presses, and pendingReveal_ carries the granted skin until
 * FinishReveal shows it.
 */
#include "StationManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "AudioManager.h"
#include "GameSetting.h"
#include "HapticManager.h"
#include "LevelElement.h"
#include "ProjectSetting.h"
#include "SaveController.h"
#include "TrainController.h"
#include "UI/UICoins.h"
#include "UI/UIManager.h"
#include "UI/UIStation.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(StationManager);

namespace {

// These stand in for the settings when there is no GameSetting instance.
constexpr int FallbackStartingCoins = 1000;
constexpr int FallbackBasePrice = 250;
constexpr int FallbackPriceIncrement = 250;

// Gives null for a null object as well as for one whose transform is not a RectTransform.
engine::RectTransform* Rect(engine::GameObject* object) {
    return object ? dynamic_cast<engine::RectTransform*>(object->transform()) : nullptr;
}

// While this holds, trains keep the skin they wear: set-up and ApplyToTrains both leave them
// alone.
bool OpenedFromWin() {
    UIManager* ui = UIManager::Instance();
    return ui && ui->IsStationOpenedFromWin();
}

void PlayClick01() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayUIClick01();
}

void PlayClick02() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayUIClick02();
}

}  // namespace

// Sorts the saved skins into those the current data has and those it lacks, then settles which one
// is equipped. With saved 0, 7, 2, five skins and 7 selected, unlocked is 0, 2, unknown is 7 and
// the selection falls back to 0.
StationSkinState StationSkinState::FromSaved(const std::vector<int>& saved, int selected, int skinCount) {
    StationSkinState state;
    for (int skin : saved) {
        // A negative count means that the number of skins is not known; every saved skin then
        // counts as unlocked, so none is set aside by mistake.
        const bool known = skinCount < 0 || (skin >= 0 && skin < skinCount);
        (known ? state.unlocked : state.unknown).push_back(skin);
    }
    // Nothing usable left: the player still owns the free first skin.
    if (state.unlocked.empty() && skinCount != 0) state.unlocked.push_back(0);
    // With a skin count of 0 the unlocked list stays empty and the selection passes through
    // unchanged.
    const bool equippedOwned = std::find(state.unlocked.begin(), state.unlocked.end(), selected) != state.unlocked.end();
    state.selected = equippedOwned || state.unlocked.empty() ? selected : state.unlocked.front();
    return state;
}

// Answers straight from the store by the rules LoadData uses, without changing the station's own
// lists.
int StationManager::SavedEquippedSkin(int skinCount) {
    return StationSkinState::FromSaved(SaveController::GetUnlockedSkins(), SaveController::SelectedSkin(), skinCount)
        .selected;
}

void StationManager::Fields(engine::FieldVisitor& v) {
    v("trainPrefab", trainPrefab);
    v("trainSkinData", trainSkinData);
    v("stencilSubjectShader", stencilSubjectShader);
    v("bannerCamera", bannerCamera);
    v("slotCamera", slotCamera);
    v("showcaseMoveSpeed", showcaseMoveSpeed);
    v("slotArrivalStaggerDelay", slotArrivalStaggerDelay);
    v("trainPlaceholder", trainPlaceholder);
    v("wagonPlaceholders", wagonPlaceholders);
    v("uiCoins", uiCoins);
    v("uiStation", uiStation);
    v("slotSpacing", slotSpacing);
    v("gridOffset", gridOffset);
    v("skinIcons", skinIcons);
    v("minSwipeDistance", minSwipeDistance);
    v("dotSpacingOffset", dotSpacingOffset);
    v("pageWidth", pageWidth);
}

// --- lifecycle ---------------------------------------------------------------------------------------

void StationManager::Start() {
    if (UIStation* station = uiStation.Get(); station && station->unlockRandomButton) {
        station->unlockRandomButton->onClick.AddListener([this] { OnUnlockRandomClicked(); });
    }
    // The order matters: building the slots needs the unlocked and selected skins, and the unlock
    // button's state needs the slots.
    LoadData();
    InitializeStation();
    UpdateUI();
}

void StationManager::OnEnable() {
    PlaySlotEntranceAnimations(true);
    // A showcase change asked for while the station was hidden.
    if (pendingShowcaseSkin_ >= 0) RequestShowcaseUpdate(pendingShowcaseSkin_, false);
    // Until set-up has succeeded there are no slots to refresh; for the first showing Start does
    // the loading and drawing.
    if (!isInitialized) return;
    // The win screen and the coin counter may have paid in while the station was away.
    LoadData();
    RefreshAllSlotsVisuals();
    UpdateUI();
}

void StationManager::OnDisable() {
    // The flashes are cut short: the skin was granted and saved already; show it as the outcome at once.
    if (unlockRoutine_) StopRoutine(unlockRoutine_);
    unlockRoutine_ = {};
    if (pendingReveal_ >= 0) FinishReveal();
    isAnimating = false;
    // A press cut short by the hiding, or a snap stopped with the routines: the pages go back in place.
    isDraggingPage = false;
    // A page turn changes currentPageIndex before its snap starts, so a snap cut short ends on the
    // page it was heading for.
    PlacePagesAt(0.0f);
    // The showcase routine stops too (switching the component off alone would leave it running); its request
    // stays pending for the next showing.
    if (showcaseTransitionCoroutine) StopRoutine(showcaseTransitionCoroutine);
    showcaseTransitionCoroutine = {};
}

void StationManager::Update() {
    HandleSwipeInput();
    AnimateShowcaseSkins();
    AnimateExitingModels();
    AnimateUISlotModels();
}

// --- saved state --------------------------------------------------------------------------------------

bool StationManager::ResolveSkinData() {
    // What is found here is kept in the members, so a later call searches only for what is still
    // absent.
    if (!trainPrefab) {
        if (ProjectSetting* project = ProjectSetting::Instance()) {
            if (LevelElement* trains = project->GetTrainSkinData(); trains && trains->gamePrefab) {
                trainPrefab = trains->gamePrefab->GetComponent<TrainController>();
            }
        }
    }
    // The prefab's own skin data goes before the project's, which is the last resort.
    if (!trainSkinData && trainPrefab) trainSkinData = trainPrefab->trainSkinData;
    if (!trainSkinData) {
        if (ProjectSetting* project = ProjectSetting::Instance()) trainSkinData = project->GetTrainSkinData();
    }
    return trainSkinData != nullptr;
}

// Gives -1 without skin data, which FromSaved reads as "not known"; 0 would instead move every
// saved skin to the unknown list.
int StationManager::SkinCount() const {
    return trainSkinData ? static_cast<int>(trainSkinData->trainSkins.size()) : -1;
}

// The skin data must be resolved first, because its count decides which saved skins are known. A
// corrected selection stays in memory until the next SaveData.
void StationManager::LoadData() {
    ResolveSkinData();
    RefreshCoinsFromStore();
    const StationSkinState state =
        StationSkinState::FromSaved(SaveController::GetUnlockedSkins(), SaveController::SelectedSkin(), SkinCount());
    unlockedSkins = state.unlocked;
    unknownSavedSkins_ = state.unknown;
    selectedSkinIndex = state.selected;
}

void StationManager::RefreshCoinsFromStore() {
    GameSetting* settings = GameSetting::Instance();
    currentCoins = SaveController::PlayerCoins(settings ? settings->startingCoins : FallbackStartingCoins);
}

// Writes the balance, the selection and the list as they stand in memory, so a caller must first
// refresh the coins from the store or it would overwrite a newer balance.
void StationManager::SaveData() {
    // Coins paid and the skin they bought reach the disk together, or not at all.
    SaveController::Batch purchase;
    SaveController::SetPlayerCoins(currentCoins);
    SaveController::SetSelectedSkin(selectedSkinIndex);
    // Skins the current data lacks are written back behind the known ones, so that saving does not
    // take them from the player: unlocked 0, 2 and unknown 7 are stored as 0, 2, 7.
    std::vector<int> saved = unlockedSkins;
    saved.insert(saved.end(), unknownSavedSkins_.begin(), unknownSavedSkins_.end());
    SaveController::SetUnlockedSkins(saved);
}

// Counts the known unlocked skins only; those set aside as unknown do not raise the price.
int StationManager::GetNextUnlockPrice() const { return PriceWithUnlocked(static_cast<int>(unlockedSkins.size())); }

// The price grows by one increment for each skin owned beyond the first. With the fallback values
// one owned skin gives 250, two give 500 and three give 750.
int StationManager::PriceWithUnlocked(int unlockedCount) {
    GameSetting* settings = GameSetting::Instance();
    // The sum is done in long long, so large settings cannot overflow an int before the result is
    // clamped to 0..INT_MAX.
    const long long base = settings ? settings->baseUnlockPrice : FallbackBasePrice;
    const long long increment = settings ? settings->priceIncrement : FallbackPriceIncrement;
    const long long price = base + increment * (static_cast<long long>(unlockedCount) - 1);
    return static_cast<int>(std::clamp<long long>(price, 0, INT_MAX));
}

bool StationManager::IsUnlocked(int skinIndex) const {
    return std::find(unlockedSkins.begin(), unlockedSkins.end(), skinIndex) != unlockedSkins.end();
}

std::vector<int> StationManager::LockedSkinsOnCurrentPage() const {
    std::vector<int> locked;
    // The range ends at the slots really built. If a page held 9 slots and 20 existed, page 2
    // would cover skins 18 and 19; before any slot is built the result is empty, which keeps the
    // unlock button off.
    const int first = maxSlotsPerPage * currentPageIndex;
    const int end = std::min(maxSlotsPerPage * (currentPageIndex + 1), static_cast<int>(allSlotButtons->size()));
    for (int i = first; i < end; ++i) {
        if (!IsUnlocked(i)) locked.push_back(i);
    }
    return locked;
}

bool StationManager::HasLockedSkinsOnCurrentPage() const { return !LockedSkinsOnCurrentPage().empty(); }

// --- set-up -------------------------------------------------------------------------------------------

void StationManager::InitializeStation() {
    ResolveSkinData();
    UIStation* station = uiStation.Get();
    if (!uiCoins) {
        if (UIManager* ui = UIManager::Instance()) uiCoins = ui->CoinsPanel();
    }
    // Leaving here builds nothing and keeps isInitialized false, so OnEnable skips its refresh on
    // later showings too.
    if (!trainPrefab || !trainSkinData || !station || !station->slotTemplate) return;

    const int count = SkinCount();
    // Rounds up, so a partly filled last page counts: 10 skins at 9 a page would need 2 pages.
    const int pageCount = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(maxSlotsPerPage)));
    engine::Transform* pageParent = station->slotTemplate->transform()->Parent();
    // The templates are only copied from; BuildPage switches each of its copies on itself.
    station->slotTemplate->SetActive(false);
    if (station->dotTemplate) station->dotTemplate->SetActive(false);
    if (station->trainZoneTemplate) station->trainZoneTemplate->SetActive(false);
    if (station->dotsContainer) station->dotsContainer->SetActive(pageCount > 1);

    for (int p = 0; p < pageCount; ++p) BuildPage(p, pageCount, pageParent);

    UpdateDots();
    RefreshAllSlotsVisuals();
    if (station->uiTrainPlaceholder) station->uiTrainPlaceholder->SetActive(false);
    // The prefab is dressed on its own, because NotifyAllLiveLocomotives passes over it.
    if (!OpenedFromWin()) {
        trainPrefab->ApplySkins(selectedSkinIndex, selectedSkinIndex);
        NotifyAllLiveLocomotives(selectedSkinIndex);
    }
    RequestShowcaseUpdate(selectedSkinIndex, false);
    PlaySlotEntranceAnimations(false);
    // Set last, once the slots exist that the refresh in OnEnable relies on.
    isInitialized = true;
}

// Appends one page, its dot and its slots to the shared lists. It must be called with p rising
// from 0, since slots are later looked up by skin number alone.
void StationManager::BuildPage(int p, int pageCount, engine::Transform* pageParent) {
    UIStation* station = uiStation.Get();
    engine::GameObject* page = engine::CreateUIObject("Page_" + std::to_string(p), pageParent);
    engine::RectTransform* pageRect = Rect(page);
    // Anchors at opposite corners with no size difference make the page fill its parent; the
    // position then sets it p page widths to the right.
    pageRect->SetAnchors(engine::Vector2(0.0f), engine::Vector2(1.0f));
    pageRect->SetSizeDelta(engine::Vector2(0.0f));
    pageRect->SetAnchoredPosition(engine::Vector2(pageWidth * static_cast<float>(p), 0.0f));
    page->SetActive(true);
    pages->emplace_back(page);

    if (station->dotTemplate && station->dotsContainer) {
        engine::GameObject* dot = engine::Instantiate(station->dotTemplate.Get(), station->dotsContainer->transform());
        dot->SetActive(true);
        if (engine::RectTransform* rect = Rect(dot)) {
            // Centres the row of dots: three pages with a spacing of 30 give x = -30, 0 and 30.
            // The height stays as the template has it.
            const float x = dotSpacingOffset * static_cast<float>(p) -
                            dotSpacingOffset * static_cast<float>(pageCount - 1) * 0.5f;
            rect->SetAnchoredPosition(engine::Vector2(x, rect->anchoredPosition().y));
        }
        pageDots->emplace_back(dot->GetComponent<engine::Image>());
    }

    // The last page may hold fewer: 20 skins at 9 a page would leave 2 for page 2.
    const int n = std::min(maxSlotsPerPage, SkinCount() - maxSlotsPerPage * p);
    if (n <= 0) return;
    const float sx = std::abs(slotSpacing.x), sy = std::abs(slotSpacing.y);
    // Rounds up to whole rows, and the top row is placed so that the rows in use are centred. With
    // 3 columns, 7 slots take 3 rows, and a vertical spacing of 100 puts them at 100, 0 and -100
    // before the grid offset.
    const int rows = (n + columns - 1) / columns;
    const float top = static_cast<float>(rows - 1) * sy * 0.5f;
    for (int i = 0; i < n; ++i) {
        // The skin number across all pages: at 9 slots a page, slot 4 of page 1 would be skin 13.
        const int g = i + p * maxSlotsPerPage;
        engine::GameObject* slot = engine::Instantiate(station->slotTemplate.Get(), page->transform());
        slot->SetActive(true);
        slot->SetName("Slot_Skin_" + std::to_string(g));
        if (engine::RectTransform* rect = Rect(slot)) {
            rect->SetAnchors(engine::Vector2(0.5f), engine::Vector2(0.5f));
            rect->SetPivot(engine::Vector2(0.5f));
            // Columns are centred on a full row, not on the slots present, so an incomplete last
            // row starts at the left edge of the grid.
            rect->SetAnchoredPosition(engine::Vector2(
                sx * static_cast<float>(i % columns) - sx * static_cast<float>(columns - 1) * 0.5f + gridOffset.x,
                top - sy * static_cast<float>(i / columns) + gridOffset.y));
        }
        auto* button = slot->GetComponent<engine::Button>();
        engine::Image* icon = nullptr;
        for (engine::Transform* child : slot->transform()->Children()) {
            if (child->gameObject()->Name() == "Icon") {
                icon = child->gameObject()->GetComponent<engine::Image>();
                break;
            }
        }
        // All three lists grow for every slot, even by a null entry, or the skin numbers after it
        // would no longer match their positions.
        allSlotButtons->emplace_back(button);
        allSlotBackgrounds->emplace_back(slot->GetComponent<engine::Image>());
        allSlotIcons->emplace_back(icon);
        // A skin without an icon of its own keeps the sprite that came with the template.
        if (icon && g < static_cast<int>(skinIcons.size()) && skinIcons[static_cast<size_t>(g)]) {
            icon->sprite = skinIcons[static_cast<size_t>(g)];
        }
        Spawn3DModelInSlot(g, slot);
        if (button) {
            // The handler holds a Ref and looks the button up when the click comes; with null,
            // OnSlotClicked equips at once without the press animation.
            engine::Ref<engine::Button> buttonRef(button);
            button->onClick.AddListener([this, g, buttonRef] { OnSlotClicked(g, buttonRef.Get()); });
        }
    }
}

// --- display ------------------------------------------------------------------------------------------

void StationManager::UpdateUI() {
    if (UICoins* coins = uiCoins.Get(); coins && coins->coinsText) coins->coinsText->text = std::to_string(currentCoins);
    UIStation* station = uiStation.Get();
    if (!station) return;
    // This is the price of the next skin. When a second skin has just been drawn at the fallback
    // prices it is already 500, while the label goes on showing the 250 paid.
    const int price = GetNextUnlockPrice();
    // The skin being drawn is granted already, but the label keeps the price paid for it until it is revealed.
    const int shownPrice = pendingReveal_ >= 0 ? PriceWithUnlocked(static_cast<int>(unlockedSkins.size()) - 1) : price;
    if (station->priceText) station->priceText->text = std::to_string(shownPrice);
    // Only the page in view counts, so the button goes off on a fully unlocked page whatever the
    // balance. That is why a finished page turn calls UpdateUI.
    if (station->unlockRandomButton) {
        station->unlockRandomButton->interactable = currentCoins >= price && HasLockedSkinsOnCurrentPage() && !isAnimating;
    }
}

void StationManager::UpdateDots() {
    UIStation* station = uiStation.Get();
    if (!station) return;
    for (size_t i = 0; i < pageDots->size(); ++i) {
        engine::Image* dot = (*pageDots)[i].Get();
        if (!dot) continue;
        dot->sprite = static_cast<int>(i) == currentPageIndex ? station->activeDotSprite : station->inactiveDotSprite;
    }
}

void StationManager::RefreshAllSlotsVisuals() {
    UIStation* station = uiStation.Get();
    if (!station) return;
    for (size_t i = 0; i < allSlotBackgrounds->size(); ++i) {
        const int skin = static_cast<int>(i);
        engine::Sprite* chosen = nullptr;
        // If the station has no sprite for the selected slot, the equipped skin is drawn like any
        // other opened or locked one.
        if (skin == selectedSkinIndex && station->slotSelectedSprite) chosen = station->slotSelectedSprite;
        else chosen = IsUnlocked(skin) ? station->slotOpenedSprite : station->slotLockedSprite;
        SetSlotSprite(skin, chosen);
    }
    RefreshSlot3DModelColors();
}

// A null sprite leaves the slot's background as it is, and a number outside the built slots is
// ignored.
void StationManager::SetSlotSprite(int skinIndex, engine::Sprite* sprite) {
    if (skinIndex < 0 || skinIndex >= static_cast<int>(allSlotBackgrounds->size()) || !sprite) return;
    if (engine::Image* background = (*allSlotBackgrounds)[static_cast<size_t>(skinIndex)].Get()) {
        background->sprite = sprite;
    }
}

// --- paging -------------------------------------------------------------------------------------------

float StationManager::CanvasScale() const {
    engine::Canvas* canvas = GetComponentInParent<engine::Canvas>(true);
    // Callers divide by the result, so a missing canvas or a scale that is not positive counts as
    // 1.
    const float scale = canvas ? canvas->scaleFactor() : 0.0f;
    return scale > 0.0f ? scale : 1.0f;
}

// The offset is in canvas units, and 0 brings the current page into view. With a page width of
// 1000, page 1 current and an offset of 50, the first three pages lie at -950, 50 and 1050.
void StationManager::PlacePagesAt(float dragOffset) {
    for (size_t i = 0; i < pages->size(); ++i) {
        if (engine::RectTransform* rect = Rect((*pages)[i].Get())) {
            // The index is made signed before the subtraction; unsigned, the pages left of the
            // current one would wrap to huge positions.
            const float x = dragOffset + pageWidth * static_cast<float>(static_cast<int>(i) - currentPageIndex);
            rect->SetAnchoredPosition(engine::Vector2(x, 0.0f));
        }
    }
}

// Turns screen pixels into canvas units: 300 pixels at a scale of 2 are 150 units.
float StationManager::DragSinceStart() const {
    return (engine::Input::MousePosition().x - swipeStartPos.x) / CanvasScale();
}

bool StationManager::PressTurnsPage() const {
    return isDraggingPage && std::abs(DragSinceStart()) > minSwipeDistance;
}

void StationManager::HandleSwipeInput() {
    // A single page cannot be dragged, so isDraggingPage stays false and never holds back a click.
    if (pages->size() < 2) return;
    if (isAnimating) {
        // A draw that began while the pages were being dragged: they go back in place, and the press is over.
        if (isDraggingPage) {
            isDraggingPage = false;
            StartRoutine(SnapToPageRoutine());
        }
        return;
    }
    const engine::Vector2 pointer = engine::Input::MousePosition();
    if (engine::Input::GetMouseButtonDown(0)) {
        isDraggingPage = false;
        swipeStartPos = pointer;
    }
    if (engine::Input::GetMouseButton(0)) {
        const float dx = pointer.x - swipeStartPos.x;
        // This threshold is in screen pixels, unlike the page-turn distance, which is in canvas
        // units. Once passed, the press remains a drag even if the pointer comes back to where it
        // started.
        if (std::abs(dx) > DragStartPixels) isDraggingPage = true;
        if (isDraggingPage) PlacePagesAt(dx / CanvasScale());
    }
    if (engine::Input::GetMouseButtonUp(0)) {
        if (isDraggingPage) {
            const float d = DragSinceStart();
            if (std::abs(d) > minSwipeDistance) {
                // Dragging right shows the previous page and dragging left the next. At either end
                // the index stays, and the snap below brings the pages back.
                if (d > 0.0f && currentPageIndex > 0) --currentPageIndex;
                else if (d < 0.0f && currentPageIndex < static_cast<int>(pages->size()) - 1) ++currentPageIndex;
            }
            StartRoutine(SnapToPageRoutine());
        }
        isDraggingPage = false;
    }
}

// Eases every page from where the drag left it to its place around currentPageIndex, which the
// caller must have changed beforehand.
engine::Routine StationManager::SnapToPageRoutine() {
    std::vector<engine::Vector2> starts;
    // A vanished page still gets an entry, so that starts and pages keep matching by index.
    for (const auto& page : *pages) starts.push_back(page ? Rect(page.Get())->anchoredPosition() : engine::Vector2(0.0f));
    float elapsed = 0.0f;
    while (elapsed < SnapDuration) {
        elapsed += engine::Time::deltaTime();
        const float t = elapsed / SnapDuration;
        // A smooth step, slow at both ends: a quarter of the time gives about 0.16 of the way,
        // half the time gives 0.5.
        const float s = std::clamp(t * t * (3.0f - 2.0f * t), 0.0f, 1.0f);
        for (size_t i = 0; i < pages->size() && i < starts.size(); ++i) {
            engine::RectTransform* rect = Rect((*pages)[i].Get());
            if (!rect) continue;
            const engine::Vector2 target(pageWidth * static_cast<float>(static_cast<int>(i) - currentPageIndex), 0.0f);
            rect->SetAnchoredPosition(starts[i] + (target - starts[i]) * s);
        }
        if (elapsed >= SnapDuration) break;
        co_await engine::NextFrame();
    }
    // The last step may run past the duration, where the curve drops below 1 again (t = 1.1 gives
    // 0.968). Since the loop breaks without waiting, this sets the exact places within the same
    // frame.
    PlacePagesAt(0.0f);
    UpdateDots();
    UpdateUI();
}

// --- equip --------------------------------------------------------------------------------------------

void StationManager::OnSlotClicked(int skinIndex, engine::Button* button) {
    if (isAnimating) return;
    // Measured as the page turn measures it, so a drag that turns the page never equips.
    if (PressTurnsPage()) return;
    if (!IsUnlocked(skinIndex)) return;
    UIManager* ui = UIManager::Instance();
    if (button && ui) {
        // The skin is equipped from the animation's callback, not at the click, so EquipSkin has
        // to check the ownership again.
        ui->TriggerButtonAnimation(button->transform(), [this, skinIndex] { EquipSkin(skinIndex); });
        return;
    }
    PlayClick01();
    EquipSkin(skinIndex);
}

void StationManager::EquipSkin(int skinIndex) {
    if (!IsUnlocked(skinIndex)) return;  // the list may have been reloaded during the press animation
    selectedSkinIndex = skinIndex;
    ApplyToTrains(skinIndex, false);
    RequestShowcaseUpdate(skinIndex, true);
    RefreshCoinsFromStore();  // never write back a balance older than the store's
    SaveData();
    RefreshAllSlotsVisuals();
}

// A station opened from the win screen changes no train here; the choice is still saved by the
// callers. The bounce is asked for only when a drawn skin is revealed.
void StationManager::ApplyToTrains(int skinIndex, bool bounce) {
    if (OpenedFromWin()) return;
    if (TrainController* train = trainPrefab.Get()) {
        train->ApplySkins(skinIndex, skinIndex);
        if (bounce) train->TriggerCarBounce(train->transform());
    }
    NotifyAllLiveLocomotives(skinIndex);
}

void StationManager::NotifyAllLiveLocomotives(int skinIndex) {
    for (TrainController* train : engine::FindObjectsOfType<TrainController>(true)) {
        // Left out are the prefab, which the callers dress themselves, objects outside a loaded
        // scene, and a train that has won, which keeps its present skin.
        if (train == trainPrefab.Get() || !train->gameObject()->IsInLoadedScene() || train->HasWon()) continue;
        train->ApplySkins(skinIndex, skinIndex);
    }
}

// --- random unlock ------------------------------------------------------------------------------------

void StationManager::OnUnlockRandomClicked() {
    if (isAnimating) return;
    // A press that dragged the pages is a swipe, even when it ends on the button.
    if (isDraggingPage) return;
    HapticManager::PlayLight();
    LoadData();  // the balance and the list as the store has them now
    const int price = GetNextUnlockPrice();
    const std::vector<int> locked = LockedSkinsOnCurrentPage();
    // The button's state may be older than the store, so balance and locked skins are checked
    // again on the fresh values; a refusal only redraws the display.
    if (currentCoins < price || locked.empty() || !uiStation) {
        UpdateUI();
        return;
    }
    // The winner is drawn, paid for, granted and saved in one step, so nothing that happens during the
    // flashes (the panel hidden, the scene changed, the app closed) can take the coins without the skin.
    const int winner = locked[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(locked.size())))];
    currentCoins -= price;
    unlockedSkins.push_back(winner);
    selectedSkinIndex = winner;
    SaveData();
    // Both marks must be set before UpdateUI: the first keeps the price paid on the label, the
    // second switches the button off for the length of the flashes.
    pendingReveal_ = winner;
    isAnimating = true;
    UpdateUI();
    unlockRoutine_ = StartRoutine(RandomUnlockAnimationRoutine(locked, winner));
}

// Only the show: the result is settled before it starts, and the flashed skins are drawn
// separately from the winner. The list is taken by value because the click handler's own copy is
// gone while the flashes still run.
engine::Routine StationManager::RandomUnlockAnimationRoutine(std::vector<int> lockedSkins, int winner) {
    (void)winner;
    UIStation* station = uiStation.Get();
    const int flashes = engine::Random::Range(MinFlashes, MaxFlashesExclusive);
    float delay = FirstFlashDelay;
    for (int f = 0; f < flashes; ++f) {
        const int skin = lockedSkins[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(lockedSkins.size())))];
        if (station) SetSlotSprite(skin, station->slotSelectedSprite);
        PlayClick01();
        co_await engine::WaitForSeconds(delay);
        // The winner may be among the flashed skins and looks locked again here; FinishReveal
        // redraws every slot from the real state.
        if (station) SetSlotSprite(skin, station->slotLockedSprite);
        // Each flash lasts one step longer than the one before, so the run slows towards its end.
        delay += FlashDelayStep;
    }
    PlayClick02();
    FinishReveal();
}

// Reached from the end of the flashes or from OnDisable when they are cut short. The pending skin
// is cleared first, so a second call reveals nothing again and UpdateUI shows the next price.
void StationManager::FinishReveal() {
    const int winner = pendingReveal_;
    pendingReveal_ = -1;
    if (winner >= 0) {
        ApplyToTrains(winner, true);
        RequestShowcaseUpdate(winner, true);
    }
    // Must come before UpdateUI, which would otherwise leave the unlock button off.
    isAnimating = false;
    RefreshAllSlotsVisuals();
    UpdateUI();
}

void StationManager::UnlockAllTrains() {
    // Loading first means that SaveData writes back the store's own balance and selection, with
    // only the list grown.
    LoadData();
    // Without skin data the count is -1 and there would be nothing to add, so the store is left
    // alone.
    if (!ResolveSkinData()) return;
    for (int i = 0; i < SkinCount(); ++i) {
        if (!IsUnlocked(i)) unlockedSkins.push_back(i);
    }
    SaveData();
    RefreshAllSlotsVisuals();
    UpdateUI();
}

// --- views --------------------------------------------------------------------------------------------

engine::GameObject* StationManager::Page(int index) const {
    return index >= 0 && index < static_cast<int>(pages->size()) ? (*pages)[static_cast<size_t>(index)].Get() : nullptr;
}

// Null stands for a number outside the built slots and equally for a slot that has no button.
engine::Button* StationManager::SlotButton(int skinIndex) const {
    return skinIndex >= 0 && skinIndex < static_cast<int>(allSlotButtons->size())
               ? (*allSlotButtons)[static_cast<size_t>(skinIndex)].Get()
               : nullptr;
}

engine::Image* StationManager::SlotBackground(int skinIndex) const {
    return skinIndex >= 0 && skinIndex < static_cast<int>(allSlotBackgrounds->size())
               ? (*allSlotBackgrounds)[static_cast<size_t>(skinIndex)].Get()
               : nullptr;
}

engine::Image* StationManager::PageDot(int index) const {
    return index >= 0 && index < static_cast<int>(pageDots->size()) ? (*pageDots)[static_cast<size_t>(index)].Get()
                                                                     : nullptr;
}

}  // namespace Velmor::Quenderholt
