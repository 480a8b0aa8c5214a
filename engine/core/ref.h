#pragma once
// Weak handles. Every SceneObject and Component owns an Anchor; a Ref shares it
// and reads empty once its target is destroyed, so "refers to a live object" is a
// plain test and no pointer dangles. Counts are not atomic: an anchor is touched
// by one thread at a time (the loader thread hands whole scenes over).
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/core/assert.h"

namespace hv {

struct TypeInfo;

struct Anchor {
  uint32_t refs = 1;  // the owner holds one
  bool alive = true;
  void retain() { ++refs; }
  void release() {
    if (--refs == 0) delete this;
  }
};

// Base of everything a Ref can point at.
class Object {
public:
  Object() : anchor_(new Anchor) {}
  virtual ~Object() {
    anchor_->alive = false;
    anchor_->release();
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Anchor* anchor() const { return anchor_; }

  // The run-time type; every reflected class overrides it through HV_TYPE.
  virtual const TypeInfo& type() const { return staticType(); }
  static const TypeInfo& staticType();

private:
  Anchor* anchor_;
};

template <class T>
class Ref {
public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { assign(p); }
  Ref(T& r) { assign(&r); }
  Ref(const Ref& o) : ptr_(o.ptr_), anchor_(o.anchor_) {
    if (anchor_) anchor_->retain();
  }
  Ref(Ref&& o) noexcept : ptr_(o.ptr_), anchor_(o.anchor_) {
    o.ptr_ = nullptr;
    o.anchor_ = nullptr;
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) {
    assign(o.get());
  }
  ~Ref() { reset(); }

  Ref& operator=(const Ref& o) {
    if (this != &o) {
      if (o.anchor_) o.anchor_->retain();
      reset();
      ptr_ = o.ptr_;
      anchor_ = o.anchor_;
    }
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      ptr_ = o.ptr_;
      anchor_ = o.anchor_;
      o.ptr_ = nullptr;
      o.anchor_ = nullptr;
    }
    return *this;
  }

  T* get() const { return anchor_ && anchor_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const {
    T* target = get();
    HV_ASSERT_MSG(target, "dereferencing an empty or dead Ref");
    return *target;
  }
  explicit operator bool() const { return get() != nullptr; }

  // Two refs are equal when they name the same live target, or are both empty.
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  void reset() {
    if (anchor_) anchor_->release();
    ptr_ = nullptr;
    anchor_ = nullptr;
  }

private:
  void assign(T* p) {
    if (!p) return;
    ptr_ = p;
    anchor_ = static_cast<const Object*>(p)->anchor();
    anchor_->retain();
  }

  T* ptr_ = nullptr;
  Anchor* anchor_ = nullptr;
};

}  // namespace hv
