#pragma once
// An event with argument-less listeners, called in the order added; shared by many coin flights.
#include <functional>
#include <vector>

class ArrivalEvent {
 public:
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void Fire() const {
    for (const auto& listener : listeners_)
      if (listener) listener();
  }
  int ListenerCount() const { return static_cast<int>(listeners_.size()); }

 private:
  std::vector<std::function<void()>> listeners_;
};
