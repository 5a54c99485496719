#pragma once
// Keyboard keys the game and its tools read.
namespace fl {

enum class Key {
  Unknown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Enter, Escape, Backspace, Tab, Minus, Period, Left, Right, Up, Down, F1, F2, F12,
};

}  // namespace fl
