#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

namespace com {

// The root of every component interface. Each interface names its identifier with a
// static Iid() and its parent interface as Base, so QueryInterface can walk the chain.
class IUnknown {
 public:
  static const Guid& Iid();

  virtual HRESULT QueryInterface(const Guid& iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Owning pointer to a reference-counted interface.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.Get())) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  // Adopts a pointer whose reference the caller already holds.
  static ComPtr Adopt(T* p) {
    ComPtr result;
    result.p_ = p;
    return result;
  }
  // Gives up ownership without releasing.
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const ComPtr& other) const { return p_ == other.p_; }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }

  // QueryInterface for U; null when the object does not offer it.
  template <class U>
  ComPtr<U> As() const {
    if (!p_) return {};
    void* out = nullptr;
    if (Failed(p_->QueryInterface(U::Iid(), &out)) || !out) return {};
    return ComPtr<U>::Adopt(static_cast<U*>(out));
  }

 private:
  T* p_ = nullptr;
};

namespace detail {

template <class I>
bool ImplementsIid(const Guid& iid) {
  if (iid == I::Iid()) return true;
  if constexpr (std::is_same_v<I, IUnknown>) {
    return false;
  } else {
    return ImplementsIid<typename I::Base>(iid);
  }
}

template <class First, class... Rest>
struct FirstOf {
  using Type = First;
};

}  // namespace detail

// Reference-counted implementation of one or more interfaces. Create instances with
// MakeObject; the last Release destroys the object.
template <class... Interfaces>
class Object : public Interfaces... {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HRESULT QueryInterface(const Guid& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IUnknown::Iid()) {
      *object =
          static_cast<IUnknown*>(static_cast<typename detail::FirstOf<Interfaces...>::Type*>(this));
    } else {
      (void)((detail::ImplementsIid<Interfaces>(iid) &&
              (*object = static_cast<Interfaces*>(this), true)) ||
             ...);
      if (!*object) *object = QueryExtraInterface(iid);
    }
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() override { return ++references_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --references_;
    // Intrusive ownership: the object owns itself once created by MakeObject.
    if (left == 0) delete this;
    return left;
  }
  std::uint32_t ReferenceCount() const { return references_; }

 protected:
  Object() = default;
  virtual ~Object() = default;
  // Lets a class answer interfaces that it hands out from member objects.
  virtual void* QueryExtraInterface(const Guid&) { return nullptr; }

 private:
  std::atomic<std::uint32_t> references_{0};
};

// Creates a reference-counted object and returns the first reference to it.
template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace com
