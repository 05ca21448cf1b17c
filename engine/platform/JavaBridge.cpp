/*
 * Forwards Java-style calls to the installed backend and hands failures back as JavaResult values.
 * Class and object calls look up the one shared backend pointer at the moment of the call, so
 * replacing the backend affects the very next call. An object handle shares a Ref that remembers
 * which backend made it, and calls through it are forwarded only while that backend is still the
 * installed one.
 */
#include "engine/platform/JavaBridge.h"

namespace engine {

namespace {
// Lives until exit: object references held in statics (a service's cached vibrator) are released after
// every static of this file would have been destroyed.
std::unique_ptr<JavaBridgeBackend>& Current() {
    static auto* backend = new std::unique_ptr<JavaBridgeBackend>;
    return *backend;
}

JavaResult NoRuntime() {
    return JavaResult::Throw("java.lang.UnsupportedOperationException", "no Java runtime on this platform");
}
}  // namespace

// ---- objects and values ----

struct JavaObject::Ref {
    uint64_t id = 0;
    std::string className;
    // Not owned, and may dangle after SetBackend; it is compared with the current backend before
    // being followed.
    JavaBridgeBackend* owner = nullptr;
    ~Ref() {
        // A reference that outlived its backend has nothing left to release.
        if (owner && Current().get() == owner) owner->Release(id);
    }
};

// Copies of the returned object share one Ref, so the id is released once. Each Make starts its
// own count: two calls with the same id would release it twice.
JavaObject JavaObject::Make(uint64_t id, std::string className, JavaBridgeBackend* owner) {
    JavaObject object;
    auto ref = std::make_shared<Ref>();
    ref->id = id;
    ref->className = std::move(className);
    ref->owner = owner;
    object.ref_ = std::move(ref);
    return object;
}

const std::string& JavaObject::ClassName() const {
    // Static, because the function returns a reference that must outlive the call even for null.
    static const std::string kNull;
    return ref_ ? ref_->className : kNull;
}

uint64_t JavaObject::Id() const { return ref_ ? ref_->id : 0; }

JavaResult JavaObject::Call(std::string_view method) const { return Call(method, {}); }

JavaResult JavaObject::Call(std::string_view method, std::vector<JavaValue> args) const {
    // Tested before the backend, since ref_ is dereferenced below; a null target therefore reports
    // NullPointerException even with no backend installed.
    if (IsNull()) {
        return JavaResult::Throw("java.lang.NullPointerException",
                                 "Attempt to invoke method '" + std::string(method) + "' on a null object reference");
    }
    JavaBridgeBackend* backend = Current().get();
    if (!backend) return NoRuntime();
    // An id means something only to the backend that issued it; in another one the same number
    // could name a different object.
    if (backend != ref_->owner) return JavaResult::Throw("java.lang.IllegalStateException", "stale object reference");
    return backend->CallMethod(*this, method, args);
}

JavaResult JavaObject::Get(std::string_view field) const {
    if (IsNull()) {
        return JavaResult::Throw("java.lang.NullPointerException",
                                 "Attempt to read field '" + std::string(field) + "' on a null object reference");
    }
    JavaBridgeBackend* backend = Current().get();
    if (!backend) return NoRuntime();
    if (backend != ref_->owner) return JavaResult::Throw("java.lang.IllegalStateException", "stale object reference");
    return backend->GetField(*this, field);
}

std::string JavaValue::TypeName() const {
    struct Namer {
        std::string operator()(std::monostate) const { return "V"; }
        std::string operator()(bool) const { return "Z"; }
        std::string operator()(int) const { return "I"; }
        std::string operator()(JavaLong) const { return "J"; }
        std::string operator()(float) const { return "F"; }
        std::string operator()(double) const { return "D"; }
        std::string operator()(const std::string&) const { return "String"; }
        // A null object has an empty class name, so it gets the word "null" instead.
        std::string operator()(const JavaObject& o) const { return o.IsNull() ? "null" : o.ClassName(); }
    };
    return std::visit(Namer{}, value);
}

int JavaResult::AsInt(int fallback) const {
    // Only an exact int counts: a JavaLong of 5 gives the fallback and is not narrowed. A result
    // made by Throw holds no value, so it gives the fallback too.
    if (const int* v = std::get_if<int>(&value.value)) return *v;
    return fallback;
}

int64_t JavaResult::AsLong(int64_t fallback) const {
    if (const JavaLong* v = std::get_if<JavaLong>(&value.value)) return v->value;
    // An int widens without loss, so it is accepted here, while AsInt refuses a long.
    if (const int* v = std::get_if<int>(&value.value)) return *v;
    return fallback;
}

bool JavaResult::AsBool(bool fallback) const {
    if (const bool* v = std::get_if<bool>(&value.value)) return *v;
    return fallback;
}

std::string JavaResult::AsString() const {
    if (const std::string* v = std::get_if<std::string>(&value.value)) return *v;
    return {};
}

JavaObject JavaResult::AsObject() const {
    if (const JavaObject* v = std::get_if<JavaObject>(&value.value)) return *v;
    return {};
}

JavaResult JavaResult::Throw(std::string className, std::string detail) {
    JavaResult result;
    // Built before className is moved from. "java.lang.IllegalStateException" with "stale object
    // reference" becomes "java.lang.IllegalStateException: stale object reference"; with an empty
    // detail the class name stands alone.
    std::string message = detail.empty() ? className : className + ": " + detail;
    result.exception = JavaException{std::move(className), std::move(message)};
    return result;
}

JavaResult JavaClass::GetStatic(std::string_view field) const {
    JavaBridgeBackend* backend = Current().get();
    return backend ? backend->GetStaticField(name_, field) : NoRuntime();
}

JavaResult JavaClass::CallStatic(std::string_view method, std::vector<JavaValue> args) const {
    JavaBridgeBackend* backend = Current().get();
    return backend ? backend->CallStatic(name_, method, args) : NoRuntime();
}

// The new pointer is in place before the old backend is destroyed, so references dropped during
// that destruction no longer match their owner and skip Release. Passing null uninstalls the
// backend.
void JavaBridge::SetBackend(std::unique_ptr<JavaBridgeBackend> backend) { Current() = std::move(backend); }
JavaBridgeBackend* JavaBridge::Backend() { return Current().get(); }

}  // namespace engine
