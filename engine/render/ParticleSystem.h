#pragma once
// Particle systems: camera-facing billboards emitted over time and in bursts from a sphere, a hemisphere or
// a cone, each with its own lifetime, speed, size and colour, shaped over its life by size and colour keys.
// Simulated in Update on scaled time (a time scale of 0 freezes them), in the object's local space; drawn by
// the render module after the meshes, one instanced draw per system.
//
//   { "type": "ParticleSystem",
//     "main": { "duration": 1, "loop": false,
//               "startLifetime": { "mode": 1, "constantMin": 0.5, "constantMax": 1.5 },
//               "startSpeed": { "constant": 4 }, "startSize": { "constant": 0.3 }, "startColor": [1, 0.6, 0.1, 1] },
//     "emission": { "rateOverTime": 0, "bursts": [ { "time": 0, "count": 30 } ] },
//     "shape": { "shapeType": 1, "radius": 0.2 },
//     "sizeOverLifetime": { "size": [ { "time": 0, "value": 1 }, { "time": 1, "value": 0 } ] },
//     "colorOverLifetime": { "color": [ { "time": 0, "color": [1, 1, 1, 1] }, { "time": 1, "color": [1, 1, 1, 0] } ] },
//     "material": null }
//
// Shapes emit along the object's local +Y (up), so plumes and sprays rise without rotating their object.
// A system with `main.playOnAwake` starts when its object is created in a scene; templates never play.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Camera;
class Material;
struct RenderStats;

enum class ParticleSystemCurveMode { Constant = 0, TwoConstants = 1 };

// A value that is either one constant or picked at random between two constants for each particle.
struct MinMaxCurve {
    ParticleSystemCurveMode mode = ParticleSystemCurveMode::Constant;
    float constant = 0.0f;
    float constantMin = 0.0f;
    float constantMax = 0.0f;

    MinMaxCurve() = default;
    MinMaxCurve(float value) : constant(value) {}  // a plain number reads as a constant
    MinMaxCurve(float min, float max)
        : mode(ParticleSystemCurveMode::TwoConstants), constantMin(min), constantMax(max) {}

    // The constant, or the point `t` (0..1) of the way from the lower to the upper constant.
    float Evaluate(float t) const;
    void Fields(FieldVisitor& v);
};

struct ParticleBurst {
    float time = 0.0f;  // seconds into each cycle
    int count = 30;
    void Fields(FieldVisitor& v);
};

// Keys in increasing time over a particle's life (0 at birth, 1 at death), blended linearly.
struct ParticleSizeKey {
    float time = 0.0f;
    float value = 1.0f;
    void Fields(FieldVisitor& v);
};
struct ParticleColorKey {
    float time = 0.0f;
    Color color = Color::White();
    void Fields(FieldVisitor& v);
};

enum class ParticleSystemShapeType { Sphere = 0, Hemisphere = 1, Cone = 2 };
enum class ParticleSystemStopBehavior { StopEmitting = 0, StopEmittingAndClear = 1 };

class ParticleSystem final : public Component {
public:
    // The most particles one effect may hold or emit at once, as data may ask for (shipped effects use 64).
    static constexpr int kMaxParticles = 10000;
    struct MainModule {
        float duration = 5.0f;  // seconds of one emission cycle
        bool loop = true;
        MinMaxCurve startLifetime{5.0f};
        MinMaxCurve startSpeed{5.0f};
        MinMaxCurve startSize{1.0f};
        Color startColor = Color::White();
        int maxParticles = 1000;
        bool playOnAwake = true;
        void Fields(FieldVisitor& v);
    };
    struct EmissionModule {
        float rateOverTime = 10.0f;  // particles per second while the cycle runs
        std::vector<ParticleBurst> bursts;
        void Fields(FieldVisitor& v);
    };
    struct ShapeModule {
        ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
        float angle = 25.0f;  // cone: the spread from the axis, degrees
        float radius = 1.0f;
        void Fields(FieldVisitor& v);
    };
    struct SizeOverLifetimeModule {
        std::vector<ParticleSizeKey> size;  // multiplies the start size; no keys: 1
        void Fields(FieldVisitor& v);
    };
    struct ColorOverLifetimeModule {
        std::vector<ParticleColorKey> color;  // multiplies the start colour; no keys: white
        void Fields(FieldVisitor& v);
    };

    struct Particle {
        Vector3 position{0.0f};  // local to the system's object
        Vector3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
        float startSize = 1.0f;
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    SizeOverLifetimeModule sizeOverLifetime;
    ColorOverLifetimeModule colorOverLifetime;
    // Drawn with this material's shader, which must be a particle shader; null: the "Particles" shader.
    Material* material = nullptr;

    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem& other);
    ~ParticleSystem() override;

    // Starts a stopped system from the beginning of its cycle; a playing one goes on unchanged.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior stopBehavior = ParticleSystemStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    // Whether it still emits or has live particles (or any of its children does).
    bool IsAlive(bool withChildren = true) const;
    bool isPlaying() const { return state_->playing; }
    bool isEmitting() const { return state_->emitting; }
    int particleCount() const { return static_cast<int>(state_->particles.size()); }
    // Seconds into the current cycle.
    float time() const { return state_->time; }
    const std::vector<Particle>& particles() const { return state_->particles; }

    // A particle's size and colour at its age, before the object's scale.
    float SizeOf(const Particle& particle) const;
    Color ColorOf(const Particle& particle) const;

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Every enabled system in a loaded scene (the renderer walks this list).
    static const std::vector<ParticleSystem*>& Enabled();

private:
    struct SimulationState {
        std::vector<Particle> particles;
        float time = 0.0f;
        float emitRemainder = 0.0f;  // fractional particles owed by rateOverTime
        bool playing = false;
        bool emitting = false;
        uint32_t random = 1;
        bool listed = false;  // in the enabled list
    };
    template <class F>
    void ForEachSystem(bool withChildren, F&& f);
    void Simulate(float deltaTime);
    void AgeParticles(float deltaTime);
    void RunCycle(float deltaTime);
    void EmitBetween(float from, float to);
    void Emit(int count);
    float NextRandom();

    // Runtime state stays with its system: copies (Instantiate) start stopped and empty.
    NonCopied<SimulationState> state_;
};

// The render module's hook: draws every live, visible system for `camera` (its view and projection given).
void DrawParticleSystems(const Camera& camera, const Matrix4x4& view, const Matrix4x4& projection,
                         RenderStats& stats);

}  // namespace engine
