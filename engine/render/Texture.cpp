/*
 * Keeps textures as RGBA8 pixels in memory with the bottom row first, and copies them to OpenGL
 * lazily. Changes raise a version number, either in SetPixels or through Apply, and
 * GetNativeHandle uploads when that number differs from the one last sent. Render textures have no
 * such copy: their framebuffer and attachments are made on first use and rebuilt after a size
 * change. Both kinds note the context generation in which their GL names were made, so names from
 * a lost context are dropped rather than used or deleted. Loading, encoding and reading back all
 * convert to or from the bottom-first order.
 */
#include "engine/render/Texture.h"

#include <GLES3/gl3.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/RenderModule.h"

namespace engine {

ENGINE_REGISTER_ASSET(RenderTexture);

namespace {

// Swaps rows in place from the two ends towards the middle. With a height of 5, rows 0 and 4 swap,
// then 1 and 3, and row 2 stays. The buffer must hold width * height * 4 bytes.
void FlipRows(std::vector<uint8_t>& rgba, int width, int height) {
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

// Grey becomes grey in red, green and blue; a missing alpha is opaque.
std::vector<uint8_t> WidenToRgba(const uint8_t* pixels, size_t count, int channels) {
    // The caller's buffer must hold count * channels bytes. A two-channel pixel (80, 200) becomes
    // (80, 80, 80, 200); a one-channel pixel 80 becomes (80, 80, 80, 255).
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* in = pixels + i * static_cast<size_t>(channels);
        uint8_t* out = &rgba[i * 4];
        const bool grey = channels < 3;
        out[0] = in[0];
        out[1] = grey ? in[0] : in[1];
        out[2] = grey ? in[0] : in[2];
        out[3] = channels == 2 ? in[1] : channels == 4 ? in[3] : 255;
    }
    return rgba;
}

// The caller owns the result. The shared defaults below keep theirs in static pointers and hand
// the same object to everyone, so users must not delete it.
Texture* MakeSolid(const char* name, uint8_t r, uint8_t g, uint8_t b) {
    auto* t = new Texture(4, 4);
    t->SetName(name);
    std::vector<uint8_t> px(4 * 4 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    t->SetPixels(4, 4, std::move(px));
    return t;
}

// True when GL names made under this generation may no longer be passed to glDelete calls. A new
// context can give the same number to another object, and deleting by an old name would then
// destroy that one.
bool ContextIsGone(uint32_t generation) {
    return generation != RenderDevice::Generation() || !RenderDevice::HasContext();
}

// Not owned. The RenderTexture destructor and ReleaseTemporary reset it, so it does not outlive
// its target or point at one lying in the free list.
RenderTexture* gActive = nullptr;

// Each pooled target sits in exactly one of the two lists. Because they are held by unique_ptr,
// the raw pointers given out stay valid when a vector grows or a target moves between lists.
struct TemporaryPool {
    std::vector<std::unique_ptr<RenderTexture>> free;
    std::vector<std::unique_ptr<RenderTexture>> used;
};
TemporaryPool& Pool() {
    // Allocated once and not destroyed at exit, so no render texture destructor runs from here
    // during static destruction. ClearTemporaryPool is the way to free the targets earlier.
    static auto* pool = new TemporaryPool();
    return *pool;
}

std::unique_ptr<Asset> LoadPng(const std::filesystem::path& file, std::string& error) {
    auto texture = std::make_unique<Texture>();
    if (!texture->LoadFromFile(file, error)) return nullptr;
    return texture;
}

// The initializer runs for its side effect: it registers the loader during static initialization,
// without anyone having to call into this code.
[[maybe_unused]] const bool kPngLoaderRegistered = [] {
    AssetDatabase::RegisterFileLoader(".png", LoadPng);
    return true;
}();

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgbaBottomUp) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 ||
        rgbaBottomUp.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return out;
    // stb hands over the encoded bytes in one or more pieces, so each piece is appended to the
    // vector passed as context.
    auto write = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        auto* begin = static_cast<uint8_t*>(data);
        bytes->insert(bytes->end(), begin, begin + size);
    };
    // Image files start with the top row: walk the rows backwards.
    const int stride = width * 4;
    // For a 2 x 3 image the stride is 8 bytes and the top row starts at offset 16; the negative
    // stride then leads the encoder to offsets 8 and 0.
    const uint8_t* lastRow = rgbaBottomUp.data() + static_cast<size_t>(height - 1) * static_cast<size_t>(stride);
    stbi_write_png_to_func(write, &out, width, height, 4, lastRow, -stride);
    return out;
}

// Negative sizes become 0, and the pixels start as transparent black. Since version_ starts above
// uploadedVersion_, the first GetNativeHandle uploads them even without Apply.
Texture::Texture(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
}

Texture::~Texture() {
    // For a render texture handle_ is already 0 here, because its own destructor runs first and
    // calls Release.
    if (handle_ && !ContextIsGone(contextGeneration_)) glDeleteTextures(1, &handle_);
}

bool Texture::LoadFromFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "the image file cannot be opened";
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file reaches the decoder as zero bytes and fails there with its message, so it
    // needs no check of its own.
    return LoadFromMemory(bytes.data(), bytes.size(), error);
}

namespace {

// A PNG chunk that claims more bytes than the file holds is damaged; the decoder would first reserve the
// claimed size (up to 2 GB for one chunk of a few bytes). False for such a file; other formats pass.
bool PngChunksFitTheFile(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return true;
    size_t pos = 8;
    // The loop needs 8 readable bytes for length and type, which also keeps size - pos - 8 below
    // from wrapping around.
    while (pos + 8 <= size) {
        // PNG lengths are big-endian. Each byte is widened before the shift, so a high top byte
        // cannot overflow an int.
        const uint64_t length = uint64_t{data[pos]} << 24 | uint64_t{data[pos + 1]} << 16 |
                                uint64_t{data[pos + 2]} << 8 | uint64_t{data[pos + 3]};
        // In a 100-byte file the first chunk, at 8, may claim at most 100 - 8 - 8 = 84 bytes. A
        // claim of 80 passes and moves pos to 8 + 12 + 80 = 100, which ends the loop.
        if (length > size - pos - 8) return false;
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return true;
        pos += 12 + static_cast<size_t>(length);  // length, type, data, CRC
    }
    return true;
}

}  // namespace

bool Texture::LoadFromMemory(const uint8_t* data, size_t size, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // This must come before any stb call on the data, since its purpose is to stop the decoder
    // from reserving memory for a false length.
    if (!PngChunksFitTheFile(data, size)) {
        error = "the PNG file is cut short or damaged (a chunk runs past its end)";
        return false;
    }
    // A header alone can claim a size that takes gigabytes and many seconds to fill from a few bytes.
    constexpr int kMaxSide = 4096;  // 64 MB of pixels, as large as one texture on a phone sensibly gets
    // Only the header is read here, so an oversized image is refused before its pixels are
    // decoded. Each side counts by itself: 5000 x 10 is refused although it needs just 200,000
    // bytes. When the header is not understood, the decoder below reports the error.
    if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) && (w > kMaxSide || h > kMaxSide)) {
        error = fmt::format("the image is {} x {} pixels; a texture is at most {} on a side", w, h, kMaxSide);
        return false;
    }
    // Decoded in the file's own channels and widened here: the decoder's widening of 16-bit grey maps (P5
    // files whose maximum is above 255) reads past its buffer.
    stbi_uc* decoded = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 0);
    if (!decoded) {
        error = std::string("not a readable image: ") + stbi_failure_reason();
        return false;
    }
    if (w <= 0 || h <= 0) {
        stbi_image_free(decoded);
        error = fmt::format("the image is {} x {} pixels: it has none", w, h);
        return false;
    }
    std::vector<uint8_t> rgba = WidenToRgba(decoded, static_cast<size_t>(w) * static_cast<size_t>(h), channels);
    stbi_image_free(decoded);
    // Image files start at the top, while pixels_ has row 0 at the bottom. EncodePng reverses this
    // again, so loading and saving keeps the picture upright.
    FlipRows(rgba, w, h);
    SetPixels(w, h, std::move(rgba));
    return true;
}

// The size must not be negative, as it is not clamped here. The data is fitted to it: missing
// bytes become zero and surplus bytes are cut off, so the indexing in GetPixel and SetPixel stays
// within the vector. No Apply is needed afterwards.
void Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
    ++version_;
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Writes outside the image are ignored. The version is left alone so that many pixels can be set
// for one upload; call Apply when done.
void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    // Clamps before scaling, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives
    // 255.
    auto to8 = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    p[0] = to8(c.r);
    p[1] = to8(c.g);
    p[2] = to8(c.b);
    p[3] = to8(c.a);
}

// Changes only the CPU pixels, so Apply must follow before the GPU sees them. The framebuffer it
// reads from stays bound afterwards.
void Texture::ReadPixels(const RectInt& source, int destX, int destY) {
    if (source.width <= 0 || source.height <= 0) return;
    RenderTexture* active = RenderTexture::active();
    glBindFramebuffer(GL_FRAMEBUFFER, active ? active->Framebuffer() : 0);
    std::vector<uint8_t> read(static_cast<size_t>(source.width) * static_cast<size_t>(source.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(source.x, source.y, source.width, source.height, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    // Source pixels that land outside this texture are skipped one by one. With destX = -2, the
    // first two columns read are dropped and the third goes to column 0.
    for (int y = 0; y < source.height; ++y) {
        int ty = destY + y;
        if (ty < 0 || ty >= height_) continue;
        for (int x = 0; x < source.width; ++x) {
            int tx = destX + x;
            if (tx < 0 || tx >= width_) continue;
            std::memcpy(&pixels_[(static_cast<size_t>(ty) * static_cast<size_t>(width_) + static_cast<size_t>(tx)) * 4],
                        &read[(static_cast<size_t>(y) * static_cast<size_t>(source.width) + static_cast<size_t>(x)) * 4], 4);
        }
    }
}

std::vector<uint8_t> Texture::EncodeToPNG() const { return EncodePng(width_, height_, pixels_); }

uint32_t Texture::GetNativeHandle() {
    if (handle_ && contextGeneration_ != RenderDevice::Generation()) handle_ = 0;  // made under an old context
    if (!handle_) {
        glGenTextures(1, &handle_);
        contextGeneration_ = RenderDevice::Generation();
        // A new GL name has no storage yet. version_ starts at 1 and counts up, so 0 forces the
        // upload below, also after a context was lost.
        uploadedVersion_ = 0;
    }
    // The binding is a side effect callers see: the texture stays bound on the active texture
    // unit.
    glBindTexture(GL_TEXTURE_2D, handle_);
    if (uploadedVersion_ != version_) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels_.empty() ? nullptr : pixels_.data());
        // Filter and wrap are sent only along with the pixels. After changing either on a texture
        // already uploaded, call Apply to have it take effect.
        GLint filter = filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        GLint wrap = wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        uploadedVersion_ = version_;
    }
    return handle_;
}

Texture* Texture::White() {
    static Texture* t = MakeSolid("white", 255, 255, 255);
    return t;
}
Texture* Texture::Black() {
    static Texture* t = MakeSolid("black", 0, 0, 0);
    return t;
}
Texture* Texture::Grey() {
    static Texture* t = MakeSolid("grey", 128, 128, 128);
    return t;
}
Texture* Texture::Missing() {
    static Texture* t = [] {
        Texture* m = MakeSolid("missing", 255, 0, 255);
        // Halving the coordinates gives 2 x 2 blocks: (2, 0) sums to 1 and turns black, (2, 2)
        // sums to 2 and stays magenta.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if ((x / 2 + y / 2) % 2) m->SetPixel(x, y, Color::Black());
        m->filterMode = FilterMode::Point;
        // SetPixel does not raise the version itself, so this marks the finished check for upload.
        m->Apply();
        return m;
    }();
    return t;
}

// --- RenderTexture ----------------------------------------------------------------------------

RenderTexture::RenderTexture(int width, int height, int depthBits) : depth(depthBits) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    filterMode = FilterMode::Bilinear;
    wrapMode = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() {
    // Clears the active target first, so that later reads fall back to the screen instead of
    // following a dangling pointer.
    if (gActive == this) gActive = nullptr;
    Release();
}

// Loading writes the size members directly, past the clamping in the constructor and SetSize;
// OnLoaded makes up for that.
void RenderTexture::Fields(FieldVisitor& v) {
    v("width", width_);
    v("height", height_);
    v("depth", depth);
}

void RenderTexture::OnLoaded() {
    // A definition that leaves out the size arrives here with 0 x 0. It is logged and raised to 1
    // x 1, so the asset stays usable.
    if (width_ <= 0 || height_ <= 0) {
        Log::Error("[Render] {}: fields 'width' and 'height': a render texture needs a positive size, not {}x{}",
                   SafeForLog(SourcePath()), width_, height_);
        width_ = std::max(1, width_);
        height_ = std::max(1, height_);
    }
    wrapMode = TextureWrapMode::Clamp;
}

// Only records the size. The next call to Framebuffer notices the difference from the created size
// and rebuilds the GL objects, which discards what was drawn.
void RenderTexture::SetSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

// The names are zeroed even when the context is gone and nothing can be deleted. Width, height and
// depth are kept, so the next use creates the target again.
void RenderTexture::Release() {
    if (!ContextIsGone(framebufferGeneration_)) {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
        if (handle_) glDeleteTextures(1, &handle_);
    }
    framebuffer_ = depthBuffer_ = handle_ = 0;
    createdWidth_ = createdHeight_ = 0;
}

bool RenderTexture::Create() {
    Framebuffer();
    return framebuffer_ != 0;
}

void RenderTexture::SetupFramebuffer() {
    // Both generations are set because the framebuffer checks use one and the base class uses the
    // other for handle_.
    framebufferGeneration_ = RenderDevice::Generation();
    contextGeneration_ = framebufferGeneration_;
    glGenTextures(1, &handle_);
    glBindTexture(GL_TEXTURE_2D, handle_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, handle_, 0);
    // Any positive depth gets the same combined 24-bit depth and 8-bit stencil buffer, sized like
    // the colour texture because both belong to one framebuffer.
    if (depth > 0) {
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("[Render] Render texture '{}' ({}x{}) is not complete on this device", SafeForLog(Name()), width_,
                   height_);
    createdWidth_ = width_;
    createdHeight_ = height_;
    uploadedVersion_ = version_;
}

// Every use of the GL objects goes through here, which makes them current in a fixed order: forget
// names from an old context, release those of the wrong size, then create if none are left.
// Creation leaves the new framebuffer bound, but an existing one is not bound, so callers bind the
// result themselves.
uint32_t RenderTexture::Framebuffer() {
    if (framebuffer_ && framebufferGeneration_ != RenderDevice::Generation()) {
        framebuffer_ = depthBuffer_ = handle_ = 0;  // the old context took them
    }
    if (framebuffer_ && (createdWidth_ != width_ || createdHeight_ != height_)) Release();
    if (!framebuffer_) SetupFramebuffer();
    return framebuffer_;
}

uint32_t RenderTexture::GetNativeHandle() {
    // May create or rebuild the target, so handle_ must be read after this call.
    Framebuffer();
    glBindTexture(GL_TEXTURE_2D, handle_);
    return handle_;
}

RenderTexture* RenderTexture::active() { return gActive; }

// Stores the pointer without binding anything or taking ownership; the framebuffer is bound by the
// code that later asks for active().
void RenderTexture::SetActive(RenderTexture* target) { gActive = target; }

// Reuses a free target only when width, height and depth all match exactly. A reused one may still
// hold its last picture, so clear it or draw over all of it. The pool keeps ownership.
RenderTexture* RenderTexture::GetTemporary(int width, int height, int depthBits) {
    TemporaryPool& pool = Pool();
    for (auto it = pool.free.begin(); it != pool.free.end(); ++it) {
        if ((*it)->width() == width && (*it)->height() == height && (*it)->depth == depthBits) {
            // Moving leaves an empty pointer in the free list, which the erase removes. The erase
            // invalidates the iterator, hence the return straight after.
            pool.used.push_back(std::move(*it));
            pool.free.erase(it);
            return pool.used.back().get();
        }
    }
    auto target = std::make_unique<RenderTexture>(width, height, depthBits);
    target->SetName("TempBuffer");
    pool.used.push_back(std::move(target));
    return pool.used.back().get();
}

// The target goes back to the free list with its GL objects intact, ready for the next request of
// that size. A pointer not in use, such as null or one already given back, is ignored.
void RenderTexture::ReleaseTemporary(RenderTexture* target) {
    TemporaryPool& pool = Pool();
    for (auto it = pool.used.begin(); it != pool.used.end(); ++it) {
        if (it->get() == target) {
            if (gActive == target) gActive = nullptr;
            pool.free.push_back(std::move(*it));
            pool.used.erase(it);
            return;
        }
    }
}

void RenderTexture::ClearTemporaryPool() {
    // Targets still in use are destroyed too, so pointers from GetTemporary must not be used after
    // this.
    Pool().free.clear();
    Pool().used.clear();
}

std::vector<uint8_t> RenderTexture::ReadBack() {
    // Creates the target if it has no GL objects yet, and leaves its framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer());
    std::vector<uint8_t> out = engine::ReadFramebuffer(width_, height_);
    return out;
}

void Graphics::Blit(Texture* source, RenderTexture* destination) {
    if (!source) return;
    // Fetched before the destination is bound, because a render texture used as source may have to
    // be created, and that binds its own framebuffer.
    uint32_t texture = source->GetNativeHandle();
    int w = destination ? destination->width() : 0;
    int h = destination ? destination->height() : 0;
    if (destination) {
        glBindFramebuffer(GL_FRAMEBUFFER, destination->Framebuffer());
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The screen has no texture object to ask for its size, so it comes from the current
        // render module, or from the source when there is none.
        RenderModule* module = RenderModule::Current();
        w = module ? module->FramebufferWidth() : source->width();
        h = module ? module->FramebufferHeight() : source->height();
    }
    glViewport(0, 0, w, h);
    DrawFullScreenTexture(texture);
}

std::vector<uint8_t> ReadFramebuffer(int width, int height) {
    // Negative sizes count as 0 and give an empty result without touching GL. Otherwise the read
    // comes from whichever framebuffer is bound, so bind it first.
    std::vector<uint8_t> out(static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)) * 4);
    if (out.empty()) return out;
    // Packs the rows without padding, whatever alignment was set before, to match the size of the
    // buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgbaBottomUp,
              std::string& error) {
    // Checked before the file is opened, so bad input does not truncate an existing file.
    if (width <= 0 || height <= 0 || rgbaBottomUp.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "there is no image to write";
        return false;
    }
    std::vector<uint8_t> png = EncodePng(width, height, rgbaBottomUp);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "the file cannot be created";
        return false;
    }
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        error = "the file cannot be written";
        return false;
    }
    return true;
}

}  // namespace engine
