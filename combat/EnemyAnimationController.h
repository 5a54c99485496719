#pragma once
// Sits on an enemy body's animated object and forwards the body's punch event to its enemy.
#include <string_view>

#include "platform/core/Component.h"

class EnemyController;

class EnemyAnimationController : public fl::Component {
 public:
  // Forwards to Hit of the enemy.
  void Hit();
  EnemyController* Enemy() const { return enemyController; }

  void OnCreate() override;
  bool OnMessage(std::string_view operation) override;

 private:
  EnemyController* enemyController = nullptr;
};
