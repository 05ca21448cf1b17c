/*
 * Runs particle effects on the CPU and draws them as instanced camera-facing quads. Update drives
 * Simulate, which ages the live particles, then lets RunCycle advance the emission clock and hand
 * time spans to EmitBetween, which asks Emit for new particles. Those methods share the runtime
 * state in state_, which Play and Stop switch on and off. Enabled systems sit in one global list;
 * DrawParticleSystems filters and sorts it, then has each system's particles turned into instance
 * data, uploaded and drawn. Size and colour over life are worked out from a particle's age at draw
 * time and not stored.
 */
#include "engine/render/ParticleSystem.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuStream.h"
#include "engine/render/Material.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Shader.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ParticleSystem);

namespace {

// Shorter cycles would make a looping system spin through cycles without end in one frame.
constexpr float kMinimumDuration = 0.05f;
constexpr const char* kDefaultShaderName = "Particles";

// Allocated once and never freed, so a system destroyed during program shutdown can still remove
// itself from a list that exists.
std::vector<ParticleSystem*>& EnabledList() {
    static auto* list = new std::vector<ParticleSystem*>();
    return *list;
}

// Linear blend between the keys around `t`; holds the first and last key outside them. Keys not empty.
template <class Key, class Blend>
auto EvaluateKeys(const std::vector<Key>& keys, float t, Blend blend) {
    // Keys at 0.2 and 0.6 with t = 0.3 blend with u = 0.25. Two keys at the same time make a step:
    // t exactly there takes the earlier key, while anything just past it starts from the later
    // one.
    if (t <= keys.front().time) return blend(keys.front(), keys.front(), 0.0f);
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t > keys[i].time) continue;
        float span = keys[i].time - keys[i - 1].time;
        float u = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
        return blend(keys[i - 1], keys[i], u);
    }
    return blend(keys.back(), keys.back(), 0.0f);
}

// Alpha is multiplied too, so a colour key with alpha 0 fades out whatever the start colour is.
Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Age as a share of the lifetime, 0 to 1, which is the scale key times use. A lifetime of zero
// counts as the end of life and avoids the division.
float LifeFraction(const ParticleSystem::Particle& p) {
    return p.lifetime > 0.0f ? Math::Clamp01(p.age / p.lifetime) : 1.0f;
}

}  // namespace

// --- settings -------------------------------------------------------------------------------------

float MinMaxCurve::Evaluate(float t) const {
    // In Constant mode t has no effect. With two constants 0.5 and 1.5, t = 0.25 gives 0.75.
    if (mode == ParticleSystemCurveMode::Constant) return constant;
    return Math::LerpUnclamped(constantMin, constantMax, t);
}

void MinMaxCurve::Fields(FieldVisitor& v) {
    v("mode", mode);
    v("constant", constant);
    v("constantMin", constantMin);
    v("constantMax", constantMax);
}

void ParticleBurst::Fields(FieldVisitor& v) {
    v("time", time);
    v.Bounded("count", count, 0, ParticleSystem::kMaxParticles);
}

void ParticleSizeKey::Fields(FieldVisitor& v) {
    v("time", time);
    v("value", value);
}

void ParticleColorKey::Fields(FieldVisitor& v) {
    v("time", time);
    v("color", color);
}

// The strings are the key names used in templates, so renaming one cuts existing data off from its
// field.
void ParticleSystem::MainModule::Fields(FieldVisitor& v) {
    v("duration", duration);
    v("loop", loop);
    v("startLifetime", startLifetime);
    v("startSpeed", startSpeed);
    v("startSize", startSize);
    v("startColor", startColor);
    v.Bounded("maxParticles", maxParticles, 0, kMaxParticles);
    v("playOnAwake", playOnAwake);
}

void ParticleSystem::EmissionModule::Fields(FieldVisitor& v) {
    v.Bounded("rateOverTime", rateOverTime, 0.0f, static_cast<float>(kMaxParticles));
    v("bursts", bursts);
}

void ParticleSystem::ShapeModule::Fields(FieldVisitor& v) {
    v("shapeType", shapeType);
    v("angle", angle);
    v("radius", radius);
}

void ParticleSystem::SizeOverLifetimeModule::Fields(FieldVisitor& v) { v("size", size); }
void ParticleSystem::ColorOverLifetimeModule::Fields(FieldVisitor& v) { v("color", color); }

void ParticleSystem::Fields(FieldVisitor& v) {
    v("main", main);
    v("emission", emission);
    v("shape", shape);
    v("sizeOverLifetime", sizeOverLifetime);
    v("colorOverLifetime", colorOverLifetime);
    v("material", material);
}

// --- lifecycle ------------------------------------------------------------------------------------

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      main(other.main),
      emission(other.emission),
      shape(other.shape),
      sizeOverLifetime(other.sizeOverLifetime),
      colorOverLifetime(other.colorOverLifetime),
      material(other.material) {}

// Leaves the enabled list even if the system was never disabled; otherwise the list would keep a
// dangling pointer. Calling OnDisable a second time does nothing, thanks to the listed flag.
ParticleSystem::~ParticleSystem() { OnDisable(); }

// Starts this system alone, so a child system whose own playOnAwake is false is not started by its
// parent.
void ParticleSystem::Awake() {
    if (main.playOnAwake) Play(false);
}

// The listed flag keeps a system from entering the list twice, which would draw it twice per
// camera.
void ParticleSystem::OnEnable() {
    if (state_->listed) return;
    state_->listed = true;
    EnabledList().push_back(this);
}

// Removes the system from drawing only: its particles, clock and playing state are kept, so they
// are still there when it is enabled again.
void ParticleSystem::OnDisable() {
    if (!state_->listed) return;
    state_->listed = false;
    std::erase(EnabledList(), this);
}

const std::vector<ParticleSystem*>& ParticleSystem::Enabled() { return EnabledList(); }

// A stopped system keeps simulating until its last particle dies; only one that is both stopped
// and empty is skipped.
void ParticleSystem::Update() {
    if (!state_->playing && state_->particles.empty()) return;
    Simulate(Time::deltaTime());
}

// --- control --------------------------------------------------------------------------------------

template <class F>
void ParticleSystem::ForEachSystem(bool withChildren, F&& f) {
    // Without an object there is no hierarchy to search, so the call falls back to this system
    // alone.
    if (!withChildren || !gameObject()) {
        f(*this);
        return;
    }
    for (ParticleSystem* system : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*system);
}

void ParticleSystem::Play(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& system) {
        SimulationState& s = *system.state_;
        // playing stays true after a non-looping cycle ends, until the last particle has died, so
        // Play has no effect during that tail. After Stop it is false at once, and Play then
        // restarts the cycle while older particles live on.
        if (s.playing) return;
        s.playing = true;
        s.emitting = true;
        s.time = 0.0f;
        s.emitRemainder = 0.0f;
        // The low bit is forced on because xorshift can never leave a state of zero: every later
        // draw would be zero too.
        s.random = Random::NextUInt() | 1u;
    });
}

// With StopEmitting, particles already in the air live out their lifetimes, and IsAlive stays true
// until they are gone.
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior) {
    ForEachSystem(withChildren, [stopBehavior](ParticleSystem& system) {
        SimulationState& s = *system.state_;
        s.playing = false;
        s.emitting = false;
        if (stopBehavior == ParticleSystemStopBehavior::StopEmittingAndClear) s.particles.clear();
    });
}

// Removes live particles without touching the cycle, so a system that is emitting goes on to
// produce new ones.
void ParticleSystem::Clear(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& system) { system.state_->particles.clear(); });
}

// Tests emitting rather than playing, as a stopped system can still have particles to show.
bool ParticleSystem::IsAlive(bool withChildren) const {
    auto alive = [](const ParticleSystem& system) {
        return system.state_->emitting || !system.state_->particles.empty();
    };
    if (!withChildren || !gameObject()) return alive(*this);
    auto systems = gameObject()->GetComponentsInChildren<ParticleSystem>(true);
    return std::any_of(systems.begin(), systems.end(), [&](ParticleSystem* s) { return alive(*s); });
}

// --- simulation -----------------------------------------------------------------------------------

void ParticleSystem::Simulate(float deltaTime) {
    // Ageing comes first: expired particles make room under maxParticles before new ones are
    // emitted, and new ones begin at age 0 without being moved in the step that created them.
    AgeParticles(deltaTime);
    if (state_->emitting) RunCycle(deltaTime);
    // Checked last, once this step's deaths and births are both known, so the system ends in the
    // same step as its last particle.
    if (!state_->emitting && state_->particles.empty()) state_->playing = false;
}

void ParticleSystem::AgeParticles(float deltaTime) {
    auto& particles = state_->particles;
    for (Particle& p : particles) {
        p.age += deltaTime;
        // Velocity is fixed at birth, so each particle travels in a straight line in the object's
        // local space.
        p.position += p.velocity * deltaTime;
    }
    // Keeps the survivors in emission order, which is also the order they are drawn in within a
    // system.
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
}

// Advances the emission cycle, wrapping into the next cycle when looping.
void ParticleSystem::RunCycle(float deltaTime) {
    SimulationState& s = *state_;
    const float duration = std::max(main.duration, kMinimumDuration);
    float remaining = std::max(deltaTime, 0.0f);
    // One long step may cross several cycles. With duration 1, time 0.9 and a step of 0.25, the
    // first pass emits for 0.9 to 1 and the second for 0 to 0.15, leaving the clock at 0.15.
    while (s.emitting) {
        float end = std::min(s.time + remaining, duration);
        EmitBetween(s.time, end);
        remaining -= end - s.time;
        s.time = end;
        if (s.time < duration) break;
        if (!main.loop) {
            s.emitting = false;
            break;
        }
        s.time = 0.0f;
        // A step that ends exactly on the cycle's end leaves the clock at 0; the new cycle's first
        // emission waits for the next step.
        if (remaining <= 0.0f) break;
    }
}

// Emits what the cycle owes for the span [from, to): its bursts and its rate.
void ParticleSystem::EmitBetween(float from, float to) {
    // A step of zero length emits nothing, so a burst at time 0 is held back, not lost, while time
    // stands still.
    if (to <= from) return;
    for (const ParticleBurst& burst : emission.bursts) {
        // The span includes its start but not its end, so a burst lying on the border between two
        // steps fires once, in the later one.
        if (burst.time >= from && burst.time < to) Emit(burst.count);
    }
    SimulationState& s = *state_;
    // Fractions carry over between steps. At 10 per second and steps of 0.016 s each step owes
    // 0.16, so the seventh reaches 1.12, emits one particle and keeps 0.12.
    s.emitRemainder += std::max(emission.rateOverTime, 0.0f) * (to - from);
    int owed = static_cast<int>(s.emitRemainder);
    s.emitRemainder -= static_cast<float>(owed);
    Emit(owed);
}

float ParticleSystem::NextRandom() {
    // xorshift32: each system draws from its own sequence, seeded by the engine's on Play.
    uint32_t& x = state_->random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The top 24 bits fit a float exactly, so the result runs from 0 up to but never reaching 1.
    return static_cast<float>(x >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Emit(int count) {
    auto& particles = state_->particles;
    // Requests beyond the free room are dropped, not postponed, since EmitBetween has already
    // taken them off its remainder. A full system gives a count of zero or less and the loop does
    // not run.
    count = std::min(count, std::max(main.maxParticles, 0) - static_cast<int>(particles.size()));
    for (int i = 0; i < count; ++i) {
        Particle p;
        p.lifetime = main.startLifetime.Evaluate(NextRandom());
        p.startSize = main.startSize.Evaluate(NextRandom());
        float speed = main.startSpeed.Evaluate(NextRandom());
        // A particle without a positive lifetime is not created, though it still uses up its place
        // in count.
        if (p.lifetime <= 0.0f) continue;

        Vector3 direction = kUp;
        if (shape.shapeType == ParticleSystemShapeType::Cone) {
            // A point on the base disc; the further out, the more the direction leans away from the axis.
            float around = NextRandom() * 2.0f * Math::Pi;
            // The square root spreads points evenly over the disc's area: a draw of 0.25 gives
            // 0.5, as the inner half of the radius holds a quarter of the area.
            float out = std::sqrt(NextRandom());
            Vector3 radial(std::cos(around), 0.0f, std::sin(around));
            // At the rim the lean is the full angle and at the centre zero; with an angle of 25
            // and out = 0.5 it is 12.5 degrees. Up and radial are perpendicular unit vectors, so
            // direction keeps length 1 and speed stays exact.
            float lean = shape.angle * Math::Deg2Rad * out;
            p.position = radial * (out * shape.radius);
            direction = kUp * std::cos(lean) + radial * std::sin(lean);
        } else {
            // An even height with an even turn around the axis covers a sphere's surface evenly; y
            // = 0.6 gives a ring of radius 0.8.
            float y = NextRandom() * 2.0f - 1.0f;
            float around = NextRandom() * 2.0f * Math::Pi;
            float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
            direction = Vector3(ring * std::cos(around), y, ring * std::sin(around));
            // Folds the lower half onto the upper one, which keeps the spread even.
            if (shape.shapeType == ParticleSystemShapeType::Hemisphere) direction.y = std::abs(direction.y);
            // Starts somewhere along the line from the centre to the surface, already facing
            // outwards. The distance is drawn evenly, so particles are denser near the centre.
            p.position = direction * (shape.radius * NextRandom());
        }
        p.velocity = direction * speed;
        particles.push_back(p);
    }
}

float ParticleSystem::SizeOf(const Particle& particle) const {
    const auto& keys = sizeOverLifetime.size;
    if (keys.empty()) return particle.startSize;
    // With keys of 1 at time 0 and 0 at time 1, a particle aged 0.5 of a 2 second lifetime has a
    // scale of 0.75.
    float scale = EvaluateKeys(keys, LifeFraction(particle), [](const ParticleSizeKey& a, const ParticleSizeKey& b,
                                                                  float u) { return Math::LerpUnclamped(a.value, b.value, u); });
    return particle.startSize * scale;
}

// Uses the current main.startColor, not one stored at birth, so changing it recolours live
// particles as well.
Color ParticleSystem::ColorOf(const Particle& particle) const {
    const auto& keys = colorOverLifetime.color;
    if (keys.empty()) return main.startColor;
    Color tint = EvaluateKeys(keys, LifeFraction(particle), [](const ParticleColorKey& a, const ParticleColorKey& b,
                                                                 float u) { return Math::Lerp(a.color, b.color, u); });
    return Multiply(main.startColor, tint);
}

// --- drawing --------------------------------------------------------------------------------------

namespace {

// One billboard: world centre and size, colour.
struct ParticleInstance {
    Vector4 centerSize;
    Vector4 color;
};

// Shared by all systems; staging is refilled for each draw and keeps its capacity between them.
struct ParticleGpuObjects {
    uint32_t generation = 0;
    GLuint vao = 0;
    GLuint corners = 0;
    StreamBuffer instances{GL_ARRAY_BUFFER};
    std::vector<ParticleInstance> staging;
};

// Builds the shared quad and vertex array on first use, and again when the device generation
// changes. Needs a current GL context.
ParticleGpuObjects& GpuObjects() {
    static ParticleGpuObjects objects;
    if (objects.vao && objects.generation == RenderDevice::Generation()) return objects;
    // Objects of an older context died with it.
    objects.generation = RenderDevice::Generation();
    // Ordered for a triangle strip, whose four corners make the quad's two triangles.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &objects.vao);
    glGenBuffers(1, &objects.corners);
    glBindVertexArray(objects.vao);
    glBindBuffer(GL_ARRAY_BUFFER, objects.corners);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    for (GLuint location : {1u, 2u}) {
        glEnableVertexAttribArray(location);
        // Locations 1 and 2 advance once per billboard instead of once per corner. Their pointers
        // are set in DrawSystem, because the data's offset depends on each upload.
        glVertexAttribDivisor(location, 1);
    }
    glBindVertexArray(0);
    return objects;
}

Shader* DefaultParticleShader() {
    static Ref<Shader> cached;
    static bool reported = false;
    // An empty cache is looked up again on each call, so a shader that is loaded later is still
    // picked up; the error is logged only once.
    if (!cached) cached = Shader::Find(kDefaultShaderName);
    if (!cached && !reported) {
        reported = true;
        Log::Error("[Render] Particle systems without a material need the shader '{}'; none is loaded",
                   kDefaultShaderName);
    }
    return cached.Get();
}

// The system's billboards in world space, in `out`; the object's largest scale sizes them.
void CollectInstances(const ParticleSystem& system, std::vector<ParticleInstance>& out) {
    out.clear();
    const Transform* t = system.transform();
    const Matrix4x4& model = t->LocalToWorldMatrix();
    // One factor for both axes keeps billboards square: a scale of (1, -3, 2) gives 3, so a
    // particle of size 0.5 is drawn at 1.5.
    Vector3 scale = glm::abs(t->LossyScale());
    float sizeScale = std::max({scale.x, scale.y, scale.z});
    for (const ParticleSystem::Particle& p : system.particles()) {
        Vector3 world(model * Vector4(p.position, 1.0f));
        out.push_back({Vector4(world, system.SizeOf(p) * sizeScale), system.ColorOf(p).ToVector()});
    }
}

void DrawSystem(ParticleSystem& system, ParticleGpuObjects& gpu, RenderStats& stats) {
    Shader* shader = system.material ? system.material->shader() : DefaultParticleShader();
    // Gives up before any instance data is built, so a system without a usable shader costs little
    // and adds nothing to the stats.
    if (!shader || !shader->IsSupported()) return;
    Shader::Program* program = shader->GetProgram();
    if (!program) return;
    CollectInstances(system, gpu.staging);
    // The program has to be current before its uniforms are set, as GL writes uniforms to the
    // program in use.
    glUseProgram(program->id);
    ApplyRenderState(*shader, system.material);
    ApplyUniforms(*shader, *program, system.material);
    glBindVertexArray(gpu.vao);
    size_t base = gpu.instances.Upload(gpu.staging.data(), gpu.staging.size() * sizeof(ParticleInstance));
    for (GLuint location : {1u, 2u}) {
        // Matches the field order of ParticleInstance: location 1 reads centerSize at base,
        // location 2 reads color one Vector4 further on. Set after the upload, since the pointer
        // records the buffer bound at that moment.
        size_t offset = base + (location - 1) * sizeof(Vector4);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                              reinterpret_cast<void*>(offset));
    }
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(gpu.staging.size()));
    stats.drawCalls += 1;
    stats.instances += static_cast<int>(gpu.staging.size());
}

}  // namespace

void DrawParticleSystems(const Camera& camera, const Matrix4x4& view, const Matrix4x4& projection,
                         RenderStats& stats) {
    std::vector<ParticleSystem*> visible;
    for (ParticleSystem* system : ParticleSystem::Enabled()) {
        GameObject* go = system->gameObject();
        // Empty systems are dropped here, so no draw is issued for zero instances.
        if (system->particleCount() == 0 || !go || !camera.CullsLayer(go->Layer())) continue;
        visible.push_back(system);
    }
    if (visible.empty()) return;

    // Far to near, as blended surfaces need.
    Vector3 eye = camera.transform()->Position();
    // Measured to the object's origin, so whole systems are ordered against each other; particles
    // inside one are not sorted.
    auto distance = [&](const ParticleSystem* s) { return glm::length(s->transform()->Position() - eye); };
    std::sort(visible.begin(), visible.end(),
              [&](const ParticleSystem* a, const ParticleSystem* b) { return distance(a) > distance(b); });

    // The view's rows are the camera's right and up in world space.
    Shader::SetGlobalVector("_CameraRight", Vector4(view[0][0], view[1][0], view[2][0], 0.0f));
    Shader::SetGlobalVector("_CameraUp", Vector4(view[0][1], view[1][1], view[2][1], 0.0f));
    Shader::SetGlobalMatrix("_MatrixVP", projection * view);
    ParticleGpuObjects& gpu = GpuObjects();
    for (ParticleSystem* system : visible) DrawSystem(*system, gpu, stats);
    // Unbinding keeps later GL calls from changing the shared vertex array by accident.
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace engine
