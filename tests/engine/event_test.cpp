/*
 * Checks an event's handler list by having handlers append to a local vector, so each expected
 * vector spells out the exact sequence of calls, including after removals, additions made from
 * inside a handler, and an exception.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/log.h"

using hv::Event;

TEST(Event, HandlersRunInOrderAsOftenAsAddedUntilRemoved) {
  Event<> e;
  std::vector<int> order;
  auto handler = [&] { order.push_back(1); };
  e.raise();  // nobody listening
  auto a = e.add(handler);
  e.add([&] { order.push_back(2); });
  auto c = e.add(handler);
  e.raise();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
  EXPECT_TRUE(e.remove(a));
  EXPECT_FALSE(e.remove(a));
  order.clear();
  e.raise();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  e.remove(c);
  EXPECT_EQ(e.count(), 1u);
}

TEST(Event, AHandlerRemovedDuringARaiseIsSkippedAndAThrowingOneIsContained) {
  Event<int> e;
  std::vector<int> seen;
  // Declared ahead of the first handler, which captures it by reference: the token gets its real
  // value only when the second add returns.
  Event<int>::Token second = 0;
  e.add([&](int v) {
    seen.push_back(v);
    e.remove(second);
    e.add([&](int) { seen.push_back(-1); });  // joins from the next raise
  });
  second = e.add([&](int) { seen.push_back(99); });
  e.add([](int) { throw std::runtime_error("boom"); });
  e.add([&](int v) { seen.push_back(v * 10); });
  hv::LogCapture log;
  e.raise(4);
  EXPECT_EQ(seen, (std::vector<int>{4, 40}));
  EXPECT_EQ(log.errors().size(), 1u);
}
