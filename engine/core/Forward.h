#pragma once
// Declarations the object model's headers share, so that each can befriend the others' free functions.

namespace engine {

class GameObject;
class Component;
class Transform;
class Scene;
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);
void DestroyChildrenImmediate(Transform* parent);
void DontDestroyOnLoad(GameObject* object);

// The engine code that builds, moves and destroys objects, and so works on the private state of both
// GameObject and Scene; each of the two befriends it through this one list.
#define ENGINE_OBJECT_MODEL_FRIENDS                   \
    friend class Engine;                              \
    friend class Transform;                           \
    friend class Instantiator;                        \
    friend class SubtreeDestroyer;                    \
    friend void DestroyImmediate(GameObject*);        \
    friend void DestroyChildrenImmediate(Transform*); \
    friend void DestroyImmediate(Component*);         \
    friend void DontDestroyOnLoad(GameObject*)

}  // namespace engine
