#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace dispatch {

using TimerId = std::uint64_t;

// A message posted to a target on the owning thread, the counterpart of a private window
// message. The payload is owned by the message and released after delivery.
struct Message {
  std::uint32_t id = 0;
  std::uintptr_t wParam = 0;
  std::shared_ptr<void> payload;
};

class MessageTarget;

// Runs work on one owning thread (the window thread): callbacks and messages posted from
// any thread, and timers. Everything is delivered on the owner, in posting order.
class Dispatcher {
 public:
  virtual ~Dispatcher() = default;

  // Thread-safe. Queues `task` to run on the owning thread.
  virtual void Post(std::function<void()> task) = 0;
  // Thread-safe. Calls `tick` on the owning thread every `interval` until stopped.
  virtual TimerId StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
  // Thread-safe. A tick already queued for a stopped timer is dropped.
  virtual void StopTimer(TimerId id) = 0;
  virtual bool IsOwnerThread() const = 0;

  // Posts a message to a target; it is dropped when the target is gone by delivery time.
  void PostMessage(const std::shared_ptr<MessageTarget>& target, Message message);

  // The dispatcher installed for the calling thread, or null.
  static Dispatcher* Current();

 protected:
  friend class ScopedCurrent;
  static void SetCurrent(Dispatcher* dispatcher);
};

// Receives posted messages on the dispatcher's thread.
class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  virtual void OnMessage(const Message& message) = 0;
};

// Installs a dispatcher as the calling thread's current one for the lifetime of the scope.
class ScopedCurrent {
 public:
  explicit ScopedCurrent(Dispatcher& dispatcher);
  ~ScopedCurrent();
  ScopedCurrent(const ScopedCurrent&) = delete;
  ScopedCurrent& operator=(const ScopedCurrent&) = delete;

 private:
  Dispatcher* previous_;
};

}  // namespace dispatch
