#pragma once
// Where windows are, as the screen has them: for the tests of how the program places its
// windows and boxes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumetra::test {

inline RECT WindowRect(HWND hWnd) {
  RECT r{};
  ::GetWindowRect(hWnd, &r);
  return r;
}

// Centred on the rectangle, to the pixel that halving an odd difference leaves.
inline testing::AssertionResult CentredOn(HWND hWnd, const RECT& around) {
  const RECT r = WindowRect(hWnd);
  const LONG dx = (r.left + r.right) - (around.left + around.right);
  const LONG dy = (r.top + r.bottom) - (around.top + around.bottom);
  if (std::abs(dx) <= 1 && std::abs(dy) <= 1) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "window " << r.left << "," << r.top << " - " << r.right << "," << r.bottom
         << " is not centred on " << around.left << "," << around.top << " - " << around.right
         << "," << around.bottom;
}

}  // namespace lumetra::test
