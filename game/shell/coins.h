#pragma once
// Arithmetic on the coin balance ("TotalScore"), which a save may hold at any
// int value: it saturates instead of overflowing.
#include <limits>

namespace harvona {

inline int addCoins(int balance, int amount) {
  int sum = 0;
  if (!__builtin_add_overflow(balance, amount, &sum)) return sum;
  return amount > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

}  // namespace harvona
