/*
 * Turns the active canvases into one ordered list of things to draw and hit, then into a mesh,
 * then into draw calls. Collect fills frame_ by laying out root canvases and walking their object
 * trees; the event system hit-tests that frame before the update, and BuildMesh turns it into
 * mesh_, which DrawBuiltMesh submits. The steps share frame_ and mesh_ as members, so each works
 * from what the previous one left there: BuildMesh does not collect by itself. Items refer to
 * their clip by index into frame_.clips, so those indices hold just until the next Collect.
 */
#include "engine/ui/UIModule.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/render/QuadBatch.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImmediateGUI.h"

namespace engine {

// The constructor and destructor are defined here because destroying the unique_ptr to QuadBatch
// needs the complete type.
UIModule::UIModule() : eventSystem_(std::make_unique<EventSystem>()), quads_(std::make_unique<QuadBatch>()) {}
UIModule::~UIModule() = default;

// Collecting first lets the pointer be tested against the current layout rather than the one last
// drawn.
void UIModule::OnBeforeUpdate() {
    Collect();
    eventSystem_->Process(frame_);
}

// Collects a second time because the update in between may have moved, added or disabled objects.
// The immediate GUI commands are cleared after drawing, since BuildMesh reads them without
// removing them and they would otherwise show again next frame.
void UIModule::OnRender() {
    Collect();
    Draw();
    GUI::Clear();
}

namespace {
// Falls back to a 1080 by 1920 portrait size while the screen reports no usable size, so layout
// never works with a zero dimension.
Vector2 CurrentScreenSize() {
    int w = Screen::width(), h = Screen::height();
    if (w <= 0 || h <= 0) return {1080.0f, 1920.0f};
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Rectangles that do not overlap give a zero width or height, never a negative one.
Rect Intersect(const Rect& a, const Rect& b) {
    Vector2 lo = glm::max(a.min(), b.min()), hi = glm::min(a.max(), b.max());
    return {lo.x, lo.y, std::max(0.0f, hi.x - lo.x), std::max(0.0f, hi.y - lo.y)};
}

// The pixels a clip rectangle touches.
RectInt ScissorOf(const Rect& clip) {
    // Rounds outwards so partly covered pixels are kept: x 10.2 with width 5.5 spans 10.2 to 15.7,
    // which becomes x 10 and width 6.
    auto x0 = static_cast<int>(std::floor(clip.x)), y0 = static_cast<int>(std::floor(clip.y));
    auto x1 = static_cast<int>(std::ceil(clip.x + clip.width));
    auto y1 = static_cast<int>(std::ceil(clip.y + clip.height));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

Texture* SpriteTexture(const Sprite* sprite) { return sprite && sprite->Textured() ? sprite->texture : nullptr; }
}  // namespace

// Rebuilds frame_ from scratch. Root canvases are laid out and walked first; overriding canvases
// met on the way are queued in nested and walked afterwards as entries of their own.
const UIFrame& UIModule::Collect() {
    frame_.canvases.clear();
    frame_.clips.clear();
    frame_.screenSize = CurrentScreenSize();
    std::vector<Canvas*> nested;
    for (Canvas* canvas : Canvas::Active()) {
        if (!canvas->IsActiveAndEnabled() || !canvas->gameObject()->IsInLoadedScene() || !canvas->isRootCanvas())
            continue;
        canvas->Layout(frame_.screenSize);
        UIFrame::CanvasEntry& entry = frame_.canvases.emplace_back();
        CollectCanvas(*canvas, entry, nested);
    }
    // Canvases that sort on their own, found inside others (and inside those).
    for (size_t i = 0; i < nested.size(); ++i) {
        // The loop goes by index because CollectCanvas may append to nested while it runs, which
        // would invalidate iterators.
        UIFrame::CanvasEntry entry;
        CollectCanvas(*nested[i], entry, nested);
        frame_.canvases.push_back(std::move(entry));
    }
    // Stable, so canvases with equal keys stay in the order found, roots before nested ones. For
    // example, overlay 0, camera 5 and overlay -1 end up as camera 5, overlay -1, overlay 0.
    std::stable_sort(frame_.canvases.begin(), frame_.canvases.end(), [](const auto& a, const auto& b) {
        // Camera canvases sit behind the overlays; within a kind, the sorting order decides.
        bool aOverlay = a.canvas->rootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay;
        bool bOverlay = b.canvas->rootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay;
        if (aOverlay != bOverlay) return !aOverlay;
        return a.canvas->renderOrder() < b.canvas->renderOrder();
    });
    return frame_;
}

// Stores the rectangle already cut by its outer clip, so one lookup gives the combined effect of
// all masks above. An outer of {0, 0, 100, 100} and a rect of {50, 50, 100, 100} store {50, 50,
// 50, 50}; an outer of -1 stores the rect unchanged.
int UIModule::AddClip(int outer, const Rect& rect) {
    Rect clip = outer >= 0 ? Intersect(frame_.clips[static_cast<size_t>(outer)], rect) : rect;
    frame_.clips.push_back(clip);
    return static_cast<int>(frame_.clips.size()) - 1;
}

void UIModule::CollectCanvas(Canvas& canvas, UIFrame::CanvasEntry& entry, std::vector<Canvas*>& nested) {
    entry.canvas = &canvas;
    entry.receivesTouches = false;
    // Only an enabled raycaster on the canvas's own object counts, not one further up the tree.
    for (auto& c : canvas.gameObject()->Components()) {
        if (c->Enabled() && CastTo<GraphicRaycaster>(c.get())) entry.receivesTouches = true;
    }
    // A nested canvas inherits the groups and masks of the tree it sits in.
    WalkState state;
    if (GameObject* parent = canvas.gameObject()->ParentObject()) {
        GroupState above = GroupStateOf(*parent);
        state = {above.alpha, above.blocksRaycasts, above.interactable, -1};
        std::vector<RectMask2D*> masks;
        for (GameObject* go = parent; go; go = go->ParentObject()) {
            if (auto* mask = go->GetComponent<RectMask2D>(); mask && mask->Enabled()) masks.push_back(mask);
        }
        // The masks were gathered from the parent upwards, so going backwards chains them from
        // outermost to innermost, as Walk does.
        for (auto it = masks.rbegin(); it != masks.rend(); ++it) state.clip = AddClip(state.clip, (*it)->ScreenRect());
    }
    Walk(*canvas.gameObject(), state, entry, nested, true);
}

// Visits the object, then its children, so parents are drawn before what they contain. The state
// is passed by value: changes made here reach the subtree but not the siblings.
void UIModule::Walk(GameObject& object, WalkState state, UIFrame::CanvasEntry& entry, std::vector<Canvas*>& nested,
                    bool isCanvasRoot) {
    if (!object.ActiveSelf()) return;
    Graphic* graphics[4];
    int graphicCount = 0;
    Selectable* selectables[2];
    int selectableCount = 0;
    for (auto& c : object.Components()) {
        if (!c->Enabled()) continue;
        auto* ui = CastTo<UIBehaviour>(c.get());
        if (!ui) continue;
        switch (ui->UIKind()) {
            case UIBehaviour::Kind::Canvas:
                // isCanvasRoot keeps a queued canvas from queueing itself again when its own walk
                // starts.
                if (!isCanvasRoot && static_cast<Canvas*>(ui)->overrideSorting) {
                    nested.push_back(static_cast<Canvas*>(ui));
                    return;  // its subtree draws with it
                }
                break;
            case UIBehaviour::Kind::CanvasGroup: {
                auto* group = static_cast<CanvasGroup*>(ui);
                // Resetting before applying the group's own values cuts off everything inherited
                // from the groups above, but leaves the clip in force.
                if (group->ignoreParentGroups) {
                    state.alpha = 1.0f;
                    state.blocks = true;
                    state.interactable = true;
                }
                state.alpha *= group->alpha;
                state.blocks = state.blocks && group->blocksRaycasts;
                state.interactable = state.interactable && group->interactable;
                break;
            }
            case UIBehaviour::Kind::RectMask:
                state.clip = AddClip(state.clip, static_cast<RectMask2D*>(ui)->ScreenRect());
                break;
            case UIBehaviour::Kind::Graphic:
                if (graphicCount < 4) graphics[graphicCount++] = static_cast<Graphic*>(ui);
                break;
            case UIBehaviour::Kind::Selectable:
                if (selectableCount < 2) selectables[selectableCount++] = static_cast<Selectable*>(ui);
                break;
            default:
                break;
        }
    }
    // Selectables and graphics are handled after the component loop, so a group or mask on this
    // same object affects them whatever the component order.
    for (int i = 0; i < selectableCount; ++i) selectables[i]->ApplyStateTint(state.interactable);
    for (int i = 0; i < graphicCount; ++i) entry.items.push_back({graphics[i], state.alpha, state.blocks, state.clip});
    for (Transform* child : object.transform()->Children()) {
        // Plain transforms below a UI rectangle (3D models in a slot) belong to the cameras.
        if (CastTo<RectTransform>(child)) Walk(*child->gameObject(), state, entry, nested, false);
    }
}

// Appended after the canvases, so it lands on top of them. Clip and transform are reset first
// because the builder still holds those of the last item.
void UIModule::BuildImmediateGUI(UIMeshBuilder& builder) {
    builder.SetClip(nullptr);
    builder.SetTransform(Matrix4x4(1.0f));
    Font* font = Font::Default();
    for (const GUI::Command& command : GUI::Pending()) {
        const Rect& r = command.rect;
        const GUIStyle& style = command.style;
        if (style.backgroundColor.a > 0.0f) {
            Vector2 half = r.size() * 0.5f;
            // The quad is one unit larger on every side to leave room for the soft edge, while the
            // shape keeps its true half size. A 100 by 40 box gives a 102 by 42 quad, half sizes
            // 50 and 20 and a corner radius of 4; a 6 by 4 box limits the radius to 2.
            Rect grown{r.x - 1, r.y - 1, r.width + 2, r.height + 2};
            Rect local{-half.x - 1, -half.y - 1, r.width + 2, r.height + 2};
            builder.AddQuad(grown, local, PackColor(style.backgroundColor),
                            {half.x, half.y, std::min(4.0f, std::min(half.x, half.y)), float(QuadShade::Shape)});
        }
        // Without a default font the backgrounds still appear, just without text.
        if (!font || command.text.empty()) continue;
        TextSettings settings{style.fontSize, style.alignment,
                              style.wordWrap ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow,
                              VerticalWrapMode::Truncate, 1.0f};
        float p = style.padding;
        Rect inner{r.x + p, r.y + p, std::max(0.0f, r.width - 2 * p), std::max(0.0f, r.height - 2 * p)};
        WriteGlyphs(builder, LayoutText(DecodeUtf8(command.text), *font, settings, inner), PackColor(style.textColor));
    }
}

const UIMesh& UIModule::BuildMesh() {
    mesh_.Clear();
    UIMeshBuilder builder(mesh_);
    stats_ = {};
    for (const auto& entry : frame_.canvases) {
        ++stats_.canvases;
        for (const auto& item : entry.items) {
            // The builder gets a pointer into frame_.clips, so the vector must not grow while the
            // mesh is being built.
            builder.SetClip(item.clip >= 0 ? &frame_.clips[static_cast<size_t>(item.clip)] : nullptr);
            builder.SetTransform(item.graphic->transform()->LocalToWorldMatrix());
            item.graphic->Populate(builder, item.alpha);
            ++stats_.graphics;
        }
    }
    BuildImmediateGUI(builder);
    // Camera batches stay even without indices: they mark where a 3D view belongs between the
    // surrounding batches.
    std::erase_if(mesh_.batches, [](const UIBatch& b) { return b.indexCount == 0 && !b.camera; });
    for (const UIBatch& b : mesh_.batches) stats_.cameraViews += b.camera != nullptr;
    stats_.vertices = static_cast<int>(mesh_.vertices.size());
    return mesh_;
}

void UIModule::Draw() {
    BuildMesh();
    DrawBuiltMesh();
}

void UIModule::DrawBuiltMesh() {
    stats_.drawCalls = 0;
    if (mesh_.batches.empty()) return;
    const GlyphAtlas& glyphs = GlyphAtlas::Shared();
    // Read after the build, so size, pixels and version describe the atlas as the mesh's text left
    // it. The pixels are passed by pointer, not copied here.
    QuadAtlas atlas{glyphs.width(), glyphs.height(), glyphs.pixels().data(), glyphs.version()};
    if (!quads_->Begin(mesh_.vertices, mesh_.indices, frame_.screenSize, atlas)) return;
    for (const UIBatch& batch : mesh_.batches) {
        if (batch.camera) {
            // A 3D view in the middle of the UI.
            quads_->DrawCamera(*batch.camera);
            continue;
        }
        // A clipped batch passes its rectangle even when that is empty; a null pointer stands for
        // no clipping at all.
        RectInt scissor = batch.clipped ? ScissorOf(batch.clip) : RectInt{};
        const RectInt* clip = batch.clipped ? &scissor : nullptr;
        quads_->Draw(batch.firstIndex, batch.indexCount, SpriteTexture(batch.sprite), clip);
        ++stats_.drawCalls;
    }
    quads_->End();
}

}  // namespace engine
