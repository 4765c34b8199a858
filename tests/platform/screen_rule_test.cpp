/*
 * A table pairs screen sizes with the form size each must give: 800x600 and 1024x768 are kept,
 * everything else listed gives 640x480, even a smaller screen or 0x0.
 */
#include "platform/screen_rule.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenRuleTest, OnlyTheTwoExactSizesKeepTheirSize) {
  // 1024x600 and 800x768 each mix the two kept sizes, so width and height must match together.
  const struct {
    TScreenSize screen, form;
  } cases[] = {
      {{800, 600}, {800, 600}},   {{1024, 768}, {1024, 768}}, {{640, 480}, {640, 480}},
      {{1280, 1024}, {640, 480}}, {{1024, 600}, {640, 480}},  {{800, 768}, {640, 480}},
      {{1920, 1080}, {640, 480}}, {{320, 240}, {640, 480}},   {{0, 0}, {640, 480}},
  };
  for (const auto& c : cases) {
    const TScreenSize form = StationFormSize(c.screen);
    EXPECT_EQ(form.Width, c.form.Width) << c.screen.Width << "x" << c.screen.Height;
    EXPECT_EQ(form.Height, c.form.Height) << c.screen.Width << "x" << c.screen.Height;
  }
}

}  // namespace
