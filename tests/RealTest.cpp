#include "core/Real.h"

#include <gtest/gtest.h>

TEST(Real, Placeholder) { EXPECT_EQ(Round(2.5L), 2); }
