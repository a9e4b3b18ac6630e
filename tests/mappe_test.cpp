#include "mappe.h"

#include <gtest/gtest.h>

#include "testmappe.h"

namespace {

TEST(Mappe, LiestTestmappe) {
  auto m = mappe::Mappe::ausBytes(testmappe({{"Bewerbungen", {{"Firma", "", "PLZ"}, {}, {"A & B", "x"}}}}));
  ASSERT_TRUE(m) << m.error().text;
  auto z = m->zeilen("bewerbungen");
  ASSERT_TRUE(z) << z.error().text;
  EXPECT_EQ(*z, (mappe::Zeilen{{"Firma", "", "PLZ"}, {}, {"A & B", "x"}}));
}

}  // namespace
