// GoogleTest's hook for platform settings, found before its own empty one
// in the Windows build. The toolchain's win32 thread model has no std::mutex
// or std::condition_variable, on which GoogleTest builds the Notification of
// its thread helpers: this one waits on a Windows event instead. Everything
// else stays as GoogleTest sets it on Windows (its locks are critical
// sections).
#ifndef VT_GTEST_WIN32_CUSTOM_PORT_H
#define VT_GTEST_WIN32_CUSTOM_PORT_H

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
  public:
    Notification();
    ~Notification();
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    // Lets every thread waiting now or later go on.
    void Notify();
    // Blocks until Notify has been called.
    void WaitForNotification();

  private:
    void* event_;  // a manual-reset event
};

}  // namespace testing::internal

#endif
