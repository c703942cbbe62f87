/*
 * Keeps each object's placement relative to its parent and derives world values on demand through
 * cached matrices. A change marks the transform and its descendants stale through Moved, and the
 * next read recomputes through the parents. The caches rest on one rule: a transform with a stale
 * world matrix has no descendant with a fresh one. Parent and child links are changed together, so
 * both directions agree.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <string>

#include "engine/core/game_object.h"

namespace engine {

Vec3 Transform::Position() const {
  if (!parent_) return localPosition_;
  return Vec3(parent_->LocalToWorldMatrix() * Vec4(localPosition_, 1.f));
}

void Transform::SetPosition(const Vec3& p) {
  SetLocalPosition(parent_ ? Vec3(parent_->WorldToLocalMatrix() * Vec4(p, 1.f)) : p);
}

Quat Transform::Rotation() const {
  if (rotationStale_) {
    // Clears worldStale_ as well. Were it left set, the next Moved would stop early and this
    // cached rotation would never be marked stale again.
    LocalToWorldMatrix();  // see the cache rule in the header
    worldRotation_ = parent_ ? glm::normalize(parent_->Rotation() * localRotation_) : localRotation_;
    rotationStale_ = false;
  }
  return worldRotation_;
}

void Transform::SetRotation(const Quat& q) {
  // World rotation is parent times local, so the parent's inverse is applied from the left.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * q) : glm::normalize(q);
  LocalChanged();
}

Vec3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

const Mat4& Transform::LocalMatrix() const {
  if (localMatrixStale_) {
    // Points are scaled first, then rotated, then moved, as the rightmost factor acts first.
    Mat4 m = glm::translate(Mat4(1.f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    localMatrix_ = glm::scale(m, localScale_);
    localMatrixStale_ = false;
  }
  return localMatrix_;
}

Mat4 Transform::LocalToWorldMatrix() const {
  if (worldStale_) {
    worldMatrix_ = parent_ ? parent_->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
    worldStale_ = false;
    placementVersion_ = ++lastPlacementVersion_;
  }
  return worldMatrix_;
}

Mat4 Transform::WorldToLocalMatrix() const {
  if (inverseStale_) {
    worldInverse_ = glm::inverse(LocalToWorldMatrix());
    inverseStale_ = false;
  }
  return worldInverse_;
}

void Transform::Moved() {
  // Already stale means the descendants are too, so repeated moves without a read in between cost
  // almost nothing.
  if (worldStale_) return;
  worldStale_ = inverseStale_ = rotationStale_ = true;
  for (Transform* child : children_) child->Moved();
}

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(LocalToWorldMatrix() * Vec4(p, 1.f)); }

Vec3 Transform::InverseTransformPoint(const Vec3& p) const { return Vec3(WorldToLocalMatrix() * Vec4(p, 1.f)); }

void Transform::DetachFromParent() {
  if (!parent_) return;
  GameObject::HierarchyChanged();
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  Moved();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  // World values are read before detaching, while the old parent still contributes to them.
  const Vec3 worldPos = Position();
  const Quat worldRot = Rotation();
  const Vec3 worldScale = LossyScale();
  DetachFromParent();
  GameObject::HierarchyChanged();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // Needed when there was no old parent, since DetachFromParent then returns without marking
  // anything stale.
  Moved();
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vec3 ps = parent_ ? parent_->LossyScale() : Vec3{1.f};
    // Divides out the new parent's scale: world 3 under a parent of 2 gives local 1.5. An axis the
    // parent scales to zero gets 0 instead of a division by zero.
    SetLocalScale(Vec3{ps.x != 0.f ? worldScale.x / ps.x : 0.f, ps.y != 0.f ? worldScale.y / ps.y : 0.f,
                       ps.z != 0.f ? worldScale.z / ps.z : 0.f});
  }
}

int Transform::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::find(s.begin(), s.end(), this));
  // The range is taken after removal. In A, B, C, moving A to index 2 leaves B, C and then gives
  // B, C, A; an index of 9 ends up the same.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// A transform counts as a child of itself, so SetParent also rejects making it its own parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

// Depth first: a child's whole subtree is searched before its next sibling, so a deep match can
// win over a later direct child.
Transform* Transform::Find(const std::string& name) const {
  for (Transform* c : children_) {
    if (c->gameObject().name == name) return c;
    if (Transform* found = c->Find(name)) return found;
  }
  return nullptr;
}

}  // namespace engine
