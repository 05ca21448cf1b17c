#pragma once
// Per-frame GPU data without per-frame allocations; shared between the render module's own files.
//
// The CPU may run at most kFramesInFlight frames ahead of the GPU: every frame ends with a fence, and
// before the next frame starts recording into the oldest slot, the fence of the frame that used it is
// waited on. Stream buffers keep one GL buffer per slot for
// the life of the context, grown only when a frame needs more, so a slot's storage is rewritten only once
// the GPU has finished the frame that last read it.
#include <cstddef>
#include <cstdint>

namespace engine {

namespace GpuFrames {
constexpr int kFramesInFlight = 3;
// Ends the frame's commands with a fence, then waits until the GPU has finished the frame whose slot the
// next frame reuses.
void End();
// The slot of the frame being recorded, and a number that changes with every frame.
int Slot();
uint64_t Serial();
// Forgets the fences (the context they belong to is ending, or has ended).
void Release();
}  // namespace GpuFrames

class StreamBuffer {
public:
    explicit StreamBuffer(uint32_t target) : target_(target) {}
    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    // Copies `bytes` into this frame's storage after what the frame wrote before, leaves the buffer bound
    // to the target and returns the byte offset the data starts at.
    size_t Upload(const void* data, size_t bytes);
    // The GL buffer the last upload went to.
    uint32_t buffer() const { return slots_[current_].buffer; }
    // Bytes of GPU storage held, over all slots.
    size_t Capacity() const;

private:
    struct Slot {
        uint32_t buffer = 0;
        size_t capacity = 0;
        size_t used = 0;
        uint64_t serial = 0;  // of the frame that wrote `used`
    };
    void Reserve(Slot& slot, size_t bytes);

    uint32_t target_;
    uint32_t generation_ = 0;
    Slot slots_[GpuFrames::kFramesInFlight];
    int current_ = 0;
};

}  // namespace engine
