#pragma once
// Base of everything the engine owns (game objects, components, assets), and Ref<T>: a weak handle
// (slot index + generation, as cheap to copy as an integer) that tests false once its target is destroyed.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

struct ObjectHandle {
    uint32_t index = 0;  // 0 is the null handle
    uint32_t generation = 0;
    bool operator==(const ObjectHandle&) const = default;
};

class Object;

// A name's text, shared by copies: a level copies thousands of objects from a few templates, and a shared
// name is a count bumped where a string would be allocated. The text never changes; renaming an object
// gives it a new one. Main thread only, as objects are.
class SharedName {
public:
    SharedName() = default;
    explicit SharedName(std::string text);
    SharedName(const SharedName& other) noexcept : block_(other.block_) {
        if (block_) ++block_->refs;
    }
    SharedName(SharedName&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SharedName& operator=(const SharedName& other) noexcept;
    SharedName& operator=(SharedName&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~SharedName() {
        if (block_) Release(block_);
    }

    const std::string& Text() const;
    // This text followed by `suffix`; asked again for the same suffix, the same shared text.
    SharedName WithSuffix(std::string_view suffix) const;

private:
    struct Block {
        std::string text;
        uint32_t refs = 1;
        Block* suffixed = nullptr;  // the last WithSuffix result, kept for the next
    };
    explicit SharedName(Block* block) noexcept : block_(block) { ++block_->refs; }
    static void Release(Block* block) noexcept;

    Block* block_ = nullptr;  // null: the empty name
};

namespace detail {
inline const std::string kEmptyName;

// The handle registry's slots (Object.cpp owns them), seen here so that a handle resolves inline: a level
// load resolves tens of thousands.
struct HandleSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;  // while free: the slot freed before it (0: none), so the free list needs no storage
};
struct HandleTable {
    const HandleSlot* slots = nullptr;
    size_t size = 0;
};
inline HandleTable handleTable;
}  // namespace detail

inline const std::string& SharedName::Text() const { return block_ ? block_->text : detail::kEmptyName; }

class Object {
public:
    Object();
    explicit Object(std::string name);
    explicit Object(SharedName name);
    // A copy is a new object with the same name.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    const std::string& Name() const { return name_.Text(); }
    const SharedName& StoredName() const { return name_; }
    virtual void SetName(std::string name) { name_ = SharedName(std::move(name)); }
    ObjectHandle Handle() const { return handle_; }
    // Creation order: a later object has a larger serial.
    uint64_t Serial() const { return serial_; }
    // The serial the next object will get: it changes whenever an object is created.
    static uint64_t NextSerial();

    static Object* Resolve(ObjectHandle handle) {
        const detail::HandleTable& table = detail::handleTable;
        if (handle.index == 0 || handle.index >= table.size) return nullptr;
        const detail::HandleSlot& slot = table.slots[handle.index];
        return slot.generation == handle.generation ? slot.object : nullptr;
    }

    // Objects come from free lists kept per size (ObjectPool.h): a list pop costs a fraction of a general
    // allocation.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
    // The unsized global form: clang declares the sized ones only with -fsized-deallocation.
    static void operator delete(void* block, std::size_t, std::align_val_t alignment) {
        ::operator delete(block, alignment);
    }

private:
    void Enrol();  // takes a handle and the next serial

    SharedName name_;
    ObjectHandle handle_;
    uint64_t serial_ = 0;
};

// The untyped part of Ref<T>, seen by field visitors.
struct RefBase {
    ObjectHandle handle;
    Object* Get() const { return Object::Resolve(handle); }
    void Reset() { handle = {}; }
};

template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* target) {
        if (target) handle = static_cast<const Object*>(target)->Handle();
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return static_cast<T*>(RefBase::Get()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
};

}  // namespace engine
