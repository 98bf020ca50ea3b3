/*
 * Waits and notifies through a Win32 event created manual-reset and unsignalled, so one Notify
 * releases every waiter and a wait begun afterwards returns at once.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "gtest/internal/custom/gtest-port.h"

namespace testing::internal {

Notification::Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (event_ == nullptr) {
        std::fprintf(stderr, "CreateEventW failed: %lu\n", GetLastError());
        std::abort();
    }
}

Notification::~Notification() { CloseHandle(event_); }

void Notification::Notify() { SetEvent(event_); }

void Notification::WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

}  // namespace testing::internal
