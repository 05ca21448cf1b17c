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

}  // namespace engine
