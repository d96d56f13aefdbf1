#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace selection {

// The observers of one subject: each held once and not owned. Telling them is safe against an
// observer that leaves, or makes another leave, while they are told.
template <class Observer>
class ObserverList final {
 public:
  void Add(Observer& observer) {
    if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end()) {
      observers_.push_back(&observer);
    }
  }
  void Remove(Observer& observer) { std::erase(observers_, &observer); }
  bool Empty() const { return observers_.empty(); }

  // Calls `tell` with each observer that is still there when its turn comes.
  template <class Tell>
  void ForEach(Tell&& tell) const {
    const std::vector<Observer*> observers = observers_;
    for (Observer* observer : observers) {
      if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
        tell(*observer);
      }
    }
  }

  // Empties the list and gives what it held.
  std::vector<Observer*> TakeAll() { return std::exchange(observers_, {}); }

 private:
  std::vector<Observer*> observers_;
};

}  // namespace selection
