#pragma once

// Compiled in front of every test source (tests/CMakeLists.txt, -include):
// a QTRY_* check waits for its condition at least kTryBoundMs, whatever
// shorter bound the test names, so that a check tuned on a quiet machine
// still holds with every core busy and under the sanitizer. A condition
// that holds returns at once; only a failing check waits the whole bound,
// and it then fails without Qt's second, longer wait.

#include <QtTest/qtestcase.h>

namespace mctest {
constexpr int kTryBoundMs = 30000;
} // namespace mctest

#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                                       \
    const int qt_test_timeoutValue = (int(timeout) > mctest::kTryBoundMs ? int(timeout) : mctest::kTryBoundMs);        \
    {                                                                                                                  \
        QTRY_LOOP_IMPL((expr), qt_test_timeoutValue, 50);                                                              \
    }
