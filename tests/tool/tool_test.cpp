/*
 * Registers one empty test, which passes because it checks nothing.
 */
#include <gtest/gtest.h>
TEST(ToolTest, Placeholder) {}
