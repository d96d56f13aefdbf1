/*
 * Keeps a per-thread current dispatcher, set and restored by ScopedCurrent so scopes can nest, and
 * delivers posted messages through Post.
 */
#include "platform/dispatch/Dispatcher.h"

namespace dispatch {
namespace {
thread_local Dispatcher* current_dispatcher = nullptr;
}

Dispatcher* Dispatcher::Current() {
  return current_dispatcher;
}

void Dispatcher::SetCurrent(Dispatcher* dispatcher) {
  current_dispatcher = dispatcher;
}

void Dispatcher::PostMessage(const std::shared_ptr<MessageTarget>& target, Message message) {
  // Only a weak reference is queued, so a pending message does not keep its target alive and is
  // dropped if the target is gone.
  std::weak_ptr<MessageTarget> weak = target;
  Post([weak, message = std::move(message)] {
    if (auto alive = weak.lock()) alive->OnMessage(message);
  });
}

ScopedCurrent::ScopedCurrent(Dispatcher& dispatcher) : previous_(Dispatcher::Current()) {
  Dispatcher::SetCurrent(&dispatcher);
}

ScopedCurrent::~ScopedCurrent() {
  Dispatcher::SetCurrent(previous_);
}

}  // namespace dispatch
