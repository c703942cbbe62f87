// The desktop window under a virtual X server (ctest runs this through xvfb-run): it opens
// with the requested framebuffer size, sets the scene's screen, and reports focus changes.
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "engine/platform/window.h"

namespace {

TEST(Window, OpensAtItsSizeAndReportsFocus) {
  engine::Window window;
  std::string error;
  ASSERT_TRUE(window.Open({}, &error)) << error;
  EXPECT_EQ(window.Width(), 540);
  EXPECT_EQ(window.Height(), 960);
  engine::Scene scene;
  scene.screen.width = scene.screen.height = 1;
  window.Attach(scene);
  std::vector<bool> focus;
  window.focusChanged.Add([&](bool f) { focus.push_back(f); });
  auto pump = [&] {
    for (int i = 0; i < 30; ++i) {
      window.PollEvents();
      glfwWaitEventsTimeout(0.005);
    }
  };
  pump();
  EXPECT_EQ(scene.screen.width, 540);
  EXPECT_EQ(scene.screen.height, 960);
  focus.clear();

  // Another window takes the focus, then gives it back when it closes.
  GLFWwindow* other = glfwCreateWindow(100, 100, "other", nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  glfwFocusWindow(other);
  pump();
  glfwDestroyWindow(other);
  pump();
  ASSERT_FALSE(focus.empty());
  const auto lost = std::find(focus.begin(), focus.end(), false);
  ASSERT_NE(lost, focus.end()) << "no focus-lost report";
  EXPECT_NE(std::find(lost, focus.end(), true), focus.end()) << "no focus-regained report after the loss";
}

}  // namespace
