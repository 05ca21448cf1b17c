// The per-frame instance data: kept in buffers that are reused frame after frame and grow when a frame
// needs more, with several cameras appending to one frame's storage.
#include "RenderTestSupport.h"

#include <vector>

using namespace engine;
using render_test::Near;

namespace {

class FrameStreaming : public render_test::RenderFixture {
protected:
    // Two cameras drawn one after the other in every frame, each seeing one layer: the red box on the
    // left for the first, the blue box on the right for the second, which keeps the first one's colour.
    void MakeTwoCameraScene() {
        GameObject* first = MakeCamera(Color::Black());
        first->GetComponent<Camera>()->cullingMask = 1 << 1;
        GameObject* second = MakeCamera(Color::Black());
        Camera* camera = second->GetComponent<Camera>();
        camera->depth = 1;
        camera->clearFlags = CameraClearFlags::Depth;
        camera->cullingMask = 1 << 2;
        MakeObject(PrimitiveShape::Box, Vector3(0.8f), MakeMaterial("Unlit", Color(1, 0, 0, 1)), {-1, 0, 0})
            ->SetLayer(1);
        MakeObject(PrimitiveShape::Box, Vector3(0.8f), MakeMaterial("Unlit", Color(0, 0, 1, 1)), {1, 0, 0})
            ->SetLayer(2);
    }

    void ExpectBothBoxes(const char* when, int frame) {
        EXPECT_TRUE(Near(At(0.24f, 0.5f), 255, 0, 0)) << when << ", frame " << frame << ": " << At(0.24f, 0.5f);
        EXPECT_TRUE(Near(At(0.76f, 0.5f), 0, 0, 255)) << when << ", frame " << frame << ": " << At(0.76f, 0.5f);
        EXPECT_TRUE(Near(At(0.5f, 0.5f), 0, 0, 0)) << when << ", frame " << frame << ": " << At(0.5f, 0.5f);
    }
};

TEST_F(FrameStreaming, EachCameraDrawsItsOwnInstancesWhileTheBuffersGrowAndShrinkOverFrames) {
    MakeTwoCameraScene();
    for (int frame = 0; frame < 8; ++frame) {
        Render();
        ExpectBothBoxes("two boxes", frame);
    }

    // More instances than the buffers held: the first camera's batch grows its frame's storage, and the
    // second camera's instances follow them in the new storage.
    Material* grey = MakeMaterial("Unlit", Color(0.5f, 0.5f, 0.5f, 1));
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 1500; ++i) {
        Vector3 p(-1.8f + 0.0024f * static_cast<float>(i), 2.4f, 0.0f);  // a strip along the top edge
        crowd.push_back(MakeObject(PrimitiveShape::Box, Vector3(0.05f), grey, p));
        crowd.back()->SetLayer(1);
    }
    for (int frame = 0; frame < 8; ++frame) {
        Render();
        ExpectBothBoxes("with the crowd", frame);
        EXPECT_EQ(render_->stats().instances, 1502);
        EXPECT_TRUE(Near(At(0.5f, 0.915f), 128, 128, 128, 4)) << "the crowd, frame " << frame << At(0.5f, 0.915f);
    }

    for (GameObject* go : crowd) DestroyImmediate(go);
    for (int frame = 0; frame < 8; ++frame) {
        Render();
        ExpectBothBoxes("the crowd gone", frame);
        EXPECT_TRUE(Near(At(0.5f, 0.915f), 0, 0, 0)) << "frame " << frame << At(0.5f, 0.915f);
    }
}

}  // namespace
