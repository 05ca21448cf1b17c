#pragma once
// A self-check for debug builds on a device. After every scene load it writes a report to the log: the
// build's run-time facts, whether each service and settings asset the game needs is present, and a few live
// values. The problem lines are logged again as a warning and shown in a box on screen until it is tapped.
// Release builds never create it. The report names assets and services by name only: no ad ids, links,
// secrets or file paths reach the screen.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/ImmediateGUI.h"

namespace engine {
class Scene;
}

namespace Velmor::Quenderholt {

class BuildDiagnostics : public engine::Component {
public:
    // Seconds after a scene load before the report runs a second time, so that managers that start a frame
    // or two later are included.
    float delayedReportSeconds = 4.0f;

    // The start-up hook, run once after the first scene has loaded: creates the persistent diagnostics object
    // in debug builds when none is active.
    static void AutoCreate();
    // The same for a build of the given kind (tests); returns the object made, or null.
    static BuildDiagnostics* CreateFor(bool debugBuild);

    void ReportNow() { Report("manual"); }

    const std::string& LastReport() const { return lastReport; }
    const std::string& FailedLines() const { return failedLines; }
    bool OverlayVisible() const { return overlayVisible; }
    // The on-screen box this frame, in pixels from the top-left corner (empty when none is drawn).
    engine::Rect OverlayRect() const;

    void Fields(engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    // The report's two texts: every line, and the lines whose level is not OK.
    struct ReportText {
        std::string all;
        std::string failed;
    };
    static ReportText BuildReport(const std::string& reason);

private:
    void Report(const std::string& reason);
    engine::Routine ReportRoutine(std::string sceneName);
    void OnSceneLoaded(engine::Scene& scene);
    void DrawOverlay();

    std::string lastReport;
    std::string failedLines;
    bool overlayVisible = true;
    engine::GUIStyle boxStyle;
    bool boxStyleMade = false;
    engine::NonCopied<engine::EventToken> sceneLoadedToken_;
};

}  // namespace Velmor::Quenderholt
