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

TEST(Window, FullscreenFillsTheScreenAndReturnsToTheWindowSize) {
  engine::Window window;
  std::string error;
  engine::Window::Options options;
  options.width = 300;
  options.height = 400;
  ASSERT_TRUE(window.Open(options, &error)) << error;
  engine::Scene scene;
  window.Attach(scene);
  // The window system answers in its own time: wait (up to 3 s) for the size to arrive.
  auto pumpUntilSize = [&](int width, int height) {
    for (int i = 0; i < 300 && (window.Width() != width || window.Height() != height); ++i) {
      window.PollEvents();
      glfwWaitEventsTimeout(0.01);
    }
  };
  const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  ASSERT_NE(mode, nullptr);
  window.ToggleFullscreen();
  pumpUntilSize(mode->width, mode->height);
  EXPECT_TRUE(window.IsFullscreen());
  EXPECT_EQ(window.Width(), mode->width);
  EXPECT_EQ(window.Height(), mode->height);
  EXPECT_EQ(scene.screen.width, mode->width);
  window.ToggleFullscreen();
  pumpUntilSize(300, 400);
  EXPECT_FALSE(window.IsFullscreen());
  EXPECT_EQ(window.Width(), 300);
  EXPECT_EQ(window.Height(), 400);
}

}  // namespace
