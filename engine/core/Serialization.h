#pragma once
// One declaration of a class's serialized fields serves every pass over them: JSON loading (assets),
// reference remapping when a tree is copied, and any other visitor.
//
//   void Fields(FieldVisitor& v) override {
//       Base::Fields(v);
//       v("speed", speed);          // numbers, bools, text, vectors, colours, enums
//       v("target", target);        // Ref<GameObject> / Ref<SomeComponent>: an object of the same tree,
//                                   // or a template asset by name
//       v("settings", settings);    // SomeAsset*: a data asset by name
//       v("entries", entries);      // std::vector of any of these, or of records with a Fields(FieldVisitor&)
//   }
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Component;
class Asset;

// What a Ref field may point at: a game object, or a component of a given type.
struct RefTarget {
    const std::type_info* componentType = nullptr;  // null: the field holds a GameObject
    const char* typeName = "GameObject";
    // Finds the component of the field's type on an object (null when it has none).
    Component* (*findOn)(GameObject&) = nullptr;
    // Whether an object may be stored in the field.
    bool (*accepts)(Object*) = nullptr;
};

// What an asset pointer field may point at.
struct AssetTarget {
    const std::type_info* type;
    const char* typeName;
    bool (*accepts)(Asset*);
};

template <class T>
concept HasFields = requires(T& t, class FieldVisitor& v) { t.Fields(v); };

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

template <class T>
const RefTarget& RefTargetOf();
template <class T>
const AssetTarget& AssetTargetOf();

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    template <class T>
    void operator()(std::string_view name, T& value);

    // Leaves. The default does nothing, so a visitor overrides only what it cares about.
    virtual void Leaf(std::string_view, bool&) {}
    virtual void Leaf(std::string_view, int&) {}
    virtual void Leaf(std::string_view, float&) {}
    virtual void Leaf(std::string_view, double&) {}
    virtual void Leaf(std::string_view, std::string&) {}
    virtual void Leaf(std::string_view, Vector2&) {}
    virtual void Leaf(std::string_view, Vector3&) {}
    virtual void Leaf(std::string_view, Vector4&) {}
    virtual void Leaf(std::string_view, Vector2Int&) {}
    virtual void Leaf(std::string_view, Vector3Int&) {}
    virtual void Leaf(std::string_view, Quaternion&) {}
    virtual void Leaf(std::string_view, Color&) {}
    // Enums go through here as their underlying int.
    virtual void Enum(std::string_view name, int& value) { Leaf(name, value); }
    virtual void ObjectRef(std::string_view, RefBase&, const RefTarget&) {}
    virtual void AssetRef(std::string_view, Asset*&, const AssetTarget&) {}

    // Structure. Begin* returns false to skip the contents.
    virtual bool BeginRecord(std::string_view) { return true; }
    virtual void EndRecord() {}
    // May change `size`; the container is resized to it before its elements are visited.
    virtual bool BeginArray(std::string_view, size_t& size) {
        (void)size;
        return true;
    }
    virtual void BeginElement(size_t) {}
    virtual void EndElement() {}
    virtual void EndArray() {}
    // A visitor that only follows references skips number and text leaves in bulk.
    virtual bool VisitsValues() const { return true; }

    // A number that data sets and that memory, time or arithmetic depend on (a count, a size, a price, a
    // speed): a loader keeps it within [lo, hi] with one warning naming the file and field. Every other
    // visitor sees a plain field.
    template <class T>
    void Bounded(std::string_view name, T& value, T lo, T hi) {
        (*this)(name, value);
        if (VisitsValues()) Bound(name, value, lo, hi);
    }
    virtual void Bound(std::string_view, int&, int, int) {}
    virtual void Bound(std::string_view, float&, float, float) {}
};

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                  std::is_same_v<T, double> || std::is_same_v<T, std::string> || std::is_same_v<T, Vector2> ||
                  std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> || std::is_same_v<T, Vector2Int> ||
                  std::is_same_v<T, Vector3Int> || std::is_same_v<T, Quaternion> || std::is_same_v<T, Color>) {
        if (VisitsValues()) Leaf(name, value);
    } else if constexpr (std::is_enum_v<T>) {
        if (VisitsValues()) {
            int v = static_cast<int>(value);
            Enum(name, v);
            value = static_cast<T>(v);
        }
    } else if constexpr (IsRef<T>::value) {
        using Target = std::remove_cvref_t<decltype(*value.Get())>;
        ObjectRef(name, value, RefTargetOf<Target>());
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Asset, std::remove_cv_t<std::remove_pointer_t<T>>>) {
        using Target = std::remove_cv_t<std::remove_pointer_t<T>>;
        Asset* asset = value;
        AssetRef(name, asset, AssetTargetOf<Target>());
        value = static_cast<T>(asset);
    } else if constexpr (IsVector<T>::value) {
        using Element = typename T::value_type;
        if constexpr (!(std::is_arithmetic_v<Element> || std::is_same_v<Element, std::string> ||
                        std::is_enum_v<Element> || std::is_same_v<Element, Vector2> ||
                        std::is_same_v<Element, Vector3> || std::is_same_v<Element, Color>)) {
            // containers of records or references are always walked
        } else if (!VisitsValues()) {
            return;
        }
        size_t size = value.size();
        if (!BeginArray(name, size)) return;
        if (size != value.size()) value.resize(size);
        for (size_t i = 0; i < value.size(); ++i) {
            BeginElement(i);
            if constexpr (std::is_same_v<Element, bool>) {
                bool b = value[i];
                (*this)("", b);
                value[i] = b;
            } else {
                (*this)("", value[i]);
            }
            EndElement();
        }
        EndArray();
    } else if constexpr (HasFields<T>) {
        if (BeginRecord(name)) {
            value.Fields(*this);
            EndRecord();
        }
    } else {
        static_assert(sizeof(T) == 0, "this field type cannot be serialized");
    }
}

}  // namespace engine
