#pragma once
// A fixture for the tests of one single-instance window: the program at start-up state, the window
// not loaded when the test starts and unloaded when it ends. Base may be SeparatorTest.
#include "support/program_state.h"

#include <gtest/gtest.h>

template <class Window, class Base = ::testing::Test> class WindowTest : public Base {
  protected:
    WindowTest() { Window::unload(); }
    ~WindowTest() override { Window::unload(); }

  private:
    ProgramStateGuard programState_;
};
