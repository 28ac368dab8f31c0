#pragma once
// The former Launchpad's data for the tests: a failing step of building it fails the test.

#include <gtest/gtest.h>

#define LAUNCHPAD_DATA_CHECK(condition, what) EXPECT_TRUE(condition) << (what)
#include "support/launchpad_data.h"
