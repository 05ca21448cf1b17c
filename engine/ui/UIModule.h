#pragma once
// The UI module: before Update it lays out every canvas and dispatches the pointer; at render time (after
// the render module's cameras) it lays out again and draws every canvas, batched, over the frame.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

// What one pass over the canvases found, in drawing order.
struct UIFrame {
    struct Item {
        Graphic* graphic;
        float alpha;          // of the canvas groups above
        bool blocksRaycasts;  // the canvas groups above let touches hit it
        int clip;             // index into clips, -1 when no mask is above
    };
    struct CanvasEntry {
        Canvas* canvas;
        bool receivesTouches;  // the canvas has a GraphicRaycaster
        std::vector<Item> items;
    };
    std::vector<CanvasEntry> canvases;  // back to front
    std::vector<Rect> clips;            // screen rectangles of the masks (already intersected)
    Vector2 screenSize{0.0f};
    // Whether a screen point lies inside an item's clip.
    bool InsideClip(const Item& item, const Vector2& point) const {
        return item.clip < 0 || clips[static_cast<size_t>(item.clip)].Contains(point);
    }
};

struct UIStats {
    int canvases = 0;
    int graphics = 0;
    int vertices = 0;
    int drawCalls = 0;    // of the UI's own geometry
    int cameraViews = 0;
};

class UIModule : public Module {
public:
    UIModule();
    ~UIModule() override;

    void OnBeforeUpdate() override;
    void OnRender() override;

    EventSystem& eventSystem() { return *eventSystem_; }

    // Lays out every canvas for the current screen size and collects what to draw and hit.
    const UIFrame& Collect();
    // Collects and writes the geometry of every canvas into the mesh (no drawing).
    const UIMesh& BuildMesh();
    // Builds and draws, when a GL context is current.
    void Draw();
    // Draws the mesh last built through the render module's quad batch, when a GL context is current.
    void DrawBuiltMesh();
    const UIMesh& mesh() const { return mesh_; }
    const UIFrame& frame() const { return frame_; }
    const UIStats& stats() const { return stats_; }

private:
    struct WalkState {
        float alpha = 1.0f;
        bool blocks = true;
        bool interactable = true;
        int clip = -1;
    };
    void CollectCanvas(Canvas& canvas, UIFrame::CanvasEntry& entry, std::vector<Canvas*>& nested);
    void Walk(GameObject& object, WalkState state, UIFrame::CanvasEntry& entry, std::vector<Canvas*>& nested,
              bool isCanvasRoot);
    int AddClip(int outer, const Rect& rect);
    void BuildImmediateGUI(UIMeshBuilder& builder);

    std::unique_ptr<EventSystem> eventSystem_;
    std::unique_ptr<QuadBatch> quads_;
    UIFrame frame_;
    UIMesh mesh_;
    UIStats stats_;
};

}  // namespace engine
