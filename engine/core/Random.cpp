/*
 * One process-wide xoshiro128** generator feeds the integer, float and point helpers. Its state is
 * filled from a fixed seed on first use, so runs that never call InitState repeat the same
 * sequence. Each draw advances the shared state and so shifts what later callers get.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {
namespace {
struct State {
    uint32_t s[4];
};
State& Global() {
    static State state = [] {
        State st{};
        uint32_t seed = 0x5eed1234u;
        for (auto& v : st.s) {  // splitmix32
            seed += 0x9e3779b9u;
            uint32_t z = seed;
            z = (z ^ (z >> 16)) * 0x85ebca6bu;
            z = (z ^ (z >> 13)) * 0xc2b2ae35u;
            v = z ^ (z >> 16);
        }
        return st;
    }();
    return state;
}
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::InitState(uint32_t seed) {
    State& st = Global();
    // Same mixing as the first fill: seeding with 0x5eed1234 restarts the default sequence.
    for (auto& v : st.s) {
        seed += 0x9e3779b9u;
        uint32_t z = seed;
        z = (z ^ (z >> 16)) * 0x85ebca6bu;
        z = (z ^ (z >> 13)) * 0xc2b2ae35u;
        v = z ^ (z >> 16);
    }
}

uint32_t Random::NextUInt() {
    uint32_t* s = Global().s;
    uint32_t result = Rotl(s[1] * 5, 7) * 9;
    uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns without drawing, leaving the sequence where it was.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits because the span of two ints can exceed INT_MAX.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(NextUInt() % span));
}

// 24 bits fit a float exactly; the divisor makes 1.0 reachable.
float Random::Value() { return static_cast<float>(NextUInt() >> 8) / static_cast<float>((1u << 24) - 1); }

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

Vector2 Random::InsideUnitCircle() {
    float angle = Value() * 2.0f * Math::Pi;
    // Area grows with the radius squared; without the root, points would crowd the centre.
    float radius = std::sqrt(Value());
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

Vector3 Random::InsideUnitSphere() {
    for (;;) {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        // Points in the cube's corners are redrawn, so the number of draws varies.
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace engine
