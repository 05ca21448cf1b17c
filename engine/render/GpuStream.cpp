#include "engine/render/GpuStream.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/RenderModule.h"

namespace engine {

namespace {

// Uploads start on this boundary, so that attribute offsets inside them stay aligned.
constexpr size_t kAlignment = 256;
constexpr size_t kMinimumCapacity = 64 * 1024;
// Past this size a slot stops growing within one frame and starts again at its beginning: GL keeps that
// correct (the driver waits for earlier draws), and code that draws many times without ending a frame
// (benchmarks, tests) cannot make the storage grow without bound.
constexpr size_t kGrowthLimit = 16 * 1024 * 1024;
// A GPU that finishes no frame within this time is reported once; drawing goes on (unthrottled).
constexpr GLuint64 kFenceTimeoutNs = 2'000'000'000;

struct FrameFences {
    uint32_t generation = 0;
    GLsync fences[GpuFrames::kFramesInFlight] = {};
    uint64_t serial = 0;
    bool timeoutReported = false;
};
FrameFences gFrames;

FrameFences& Frames() {
    // Fences of an older context died with it.
    if (gFrames.generation != RenderDevice::Generation()) gFrames = FrameFences{RenderDevice::Generation()};
    return gFrames;
}

void WaitAndDelete(FrameFences& frames, GLsync& fence) {
    if (!fence) return;
    GLenum result = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceTimeoutNs);
    if (result == GL_TIMEOUT_EXPIRED && !frames.timeoutReported) {
        frames.timeoutReported = true;
        Log::Warning("[Render] The GPU has not finished a frame within {} s; frames are no longer held back",
                     kFenceTimeoutNs / 1'000'000'000);
    }
    glDeleteSync(fence);
    fence = nullptr;
}

size_t AlignUp(size_t n) { return (n + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace

namespace GpuFrames {

void End() {
    FrameFences& frames = Frames();
    GLsync& current = frames.fences[frames.serial % kFramesInFlight];
    if (current) glDeleteSync(current);
    current = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ++frames.serial;
    // The next frame records into the oldest slot: its frame must be done first.
    WaitAndDelete(frames, frames.fences[frames.serial % kFramesInFlight]);
}

int Slot() { return static_cast<int>(Frames().serial % kFramesInFlight); }
uint64_t Serial() { return Frames().serial; }

void Release() {
    if (gFrames.generation == RenderDevice::Generation() && RenderDevice::HasContext()) {
        for (GLsync& fence : gFrames.fences) {
            if (fence) glDeleteSync(fence);
        }
    }
    gFrames = FrameFences{};
}

}  // namespace GpuFrames

StreamBuffer::~StreamBuffer() {
    if (generation_ != RenderDevice::Generation() || !RenderDevice::HasContext()) return;
    for (Slot& slot : slots_) {
        if (slot.buffer) glDeleteBuffers(1, &slot.buffer);
    }
}

size_t StreamBuffer::Capacity() const {
    size_t total = 0;
    for (const Slot& slot : slots_) total += slot.capacity;
    return total;
}

void StreamBuffer::Reserve(Slot& slot, size_t bytes) {
    slot.capacity = std::max({slot.capacity * 2, AlignUp(bytes), kMinimumCapacity});
    glBufferData(target_, static_cast<GLsizeiptr>(slot.capacity), nullptr, GL_DYNAMIC_DRAW);
}

size_t StreamBuffer::Upload(const void* data, size_t bytes) {
    if (generation_ != RenderDevice::Generation()) {
        // Buffers of an older context died with it.
        for (Slot& slot : slots_) slot = Slot{};
        generation_ = RenderDevice::Generation();
    }
    current_ = GpuFrames::Slot();
    Slot& slot = slots_[current_];
    if (slot.serial != GpuFrames::Serial()) {
        slot.used = 0;
        slot.serial = GpuFrames::Serial();
    }
    if (!slot.buffer) glGenBuffers(1, &slot.buffer);
    glBindBuffer(target_, slot.buffer);
    size_t offset = AlignUp(slot.used);
    if (offset + bytes > slot.capacity) {
        // Earlier draws of this frame keep the storage they read; this frame goes on in the new one.
        if (bytes > slot.capacity || slot.capacity < kGrowthLimit) Reserve(slot, offset + bytes);
        offset = 0;
    }
    if (bytes > 0) glBufferSubData(target_, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    slot.used = offset + bytes;
    return offset;
}

}  // namespace engine
