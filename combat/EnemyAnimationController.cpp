/*
 * Finds the enemy above it once, at creation, and passes the "Hit" message on to it.
 */
#include "combat/EnemyAnimationController.h"

#include "combat/EnemyController.h"
#include "platform/core/SceneObject.h"

void EnemyAnimationController::OnCreate() {
  enemyController = Owner().GetComponentInParent<EnemyController>();
}

void EnemyAnimationController::Hit() {
  if (enemyController) enemyController->Hit();
}

bool EnemyAnimationController::OnMessage(std::string_view operation) {
  // The result says whether the name matched, even when there is no enemy to tell.
  if (operation != "Hit") return false;
  Hit();
  return true;
}
