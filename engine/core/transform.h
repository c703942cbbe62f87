#pragma once
// Placement of a scene object: local position, rotation and scale under a parent,
// and the world values and matrices derived from them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }

  // Local values, relative to the parent.
  const Vec3& LocalPosition() const { return localPosition_; }
  const Quat& LocalRotation() const { return localRotation_; }
  const Vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    LocalChanged();
  }
  void SetLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    LocalChanged();
  }
  void SetLocalScale(const Vec3& s) {
    localScale_ = s;
    LocalChanged();
  }
  Vec3 LocalEulerAngles() const { return ToEulerDegrees(localRotation_); }
  void SetLocalEulerAngles(const Vec3& e) {
    localRotation_ = EulerDegrees(e);
    LocalChanged();
  }

  // World values.
  Vec3 Position() const;
  void SetPosition(const Vec3& p);
  Quat Rotation() const;
  void SetRotation(const Quat& q);
  Vec3 EulerAngles() const { return ToEulerDegrees(Rotation()); }
  void SetEulerAngles(const Vec3& e) { SetRotation(EulerDegrees(e)); }
  Vec3 LossyScale() const;

  Vec3 Forward() const { return Rotation() * kForward; }
  Vec3 Right() const { return Rotation() * kRight; }
  Vec3 Up() const { return Rotation() * kUp; }

  const Mat4& LocalMatrix() const;
  Mat4 LocalToWorldMatrix() const;
  // A number that changes whenever the world placement is made again after this transform or
  // an ancestor moved: what is worked out from the placement can be kept while it stays.
  uint64_t PlacementVersion() const {
    if (worldStale_) LocalToWorldMatrix();
    return placementVersion_;
  }
  Mat4 WorldToLocalMatrix() const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const { return Rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(Rotation()) * d; }

  // Hierarchy.
  Transform* Parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world placement is kept, else the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  const std::vector<Transform*>& Children() const { return children_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* ancestor) const;
  // Depth-first search of the descendants by object name.
  Transform* Find(const std::string& name) const;

 private:
  friend class GameObject;
  friend class Scene;
  void DetachFromParent();
  void LocalChanged() {
    localMatrixStale_ = true;
    Moved();
  }
  // This transform's world placement changed (its local values or its parent): its world
  // caches and those of its descendants are made again when next asked for.
  void Moved();

  GameObject& owner_;
  Vec3 localPosition_{0.f};
  Quat localRotation_{kIdentity};
  Vec3 localScale_{1.f};
  // Caches of LocalMatrix, LocalToWorldMatrix, WorldToLocalMatrix and Rotation, each made again
  // only after a change: world placements are asked for many times a frame, mostly of things
  // that stand still. Only a transform whose world matrix is current has other current world
  // caches, and its ancestors' world matrices are current too, so Moved can stop at a
  // transform that is stale already.
  mutable Mat4 localMatrix_{1.f};
  mutable Mat4 worldMatrix_{1.f};
  mutable Mat4 worldInverse_{1.f};
  mutable Quat worldRotation_{kIdentity};
  mutable bool localMatrixStale_ = true;
  mutable bool worldStale_ = true;
  mutable bool inverseStale_ = true;
  mutable bool rotationStale_ = true;
  mutable uint64_t placementVersion_ = 0;  // set from lastPlacementVersion_ with each new world matrix
  static inline uint64_t lastPlacementVersion_ = 0;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace engine
