// Guarded by a macro, not #pragma once, as Prelude.h says why.
#ifndef KINOLOOM_TEST_PATIENCE_H
#define KINOLOOM_TEST_PATIENCE_H

// How long a test waits for something to happen. A wait by condition ends as soon as its
// condition holds, so a generous limit costs a passing test nothing; the limit only has to
// outlast a machine that is slow today: two cores, another suite running beside this one, or the
// sanitizers, which make our own code several times slower. A test that hangs is still stopped,
// by its family's ctest time limit.
//
// Every test is compiled with this header included ahead of its own (tests/CMakeLists.txt),
// so the QTRY_ macros below, with the limit each test states scaled, replace Qt's own, which wait
// five seconds unless told otherwise. A thing that must NOT happen is not waited for by a fixed
// sleep, which a slow machine passes without the thing having had its chance: the test waits
// until the event loop has run what could make it happen, or until a spy has come to rest, both
// with limits stretched the same way (EventTurns.h).

#include <QtTest/qtestcase.h>

#include <chrono>

namespace kinoloom::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int slowdown = 30;
#else
inline constexpr int slowdown = 12;
#endif

// `limit` as it stands on an idle machine, stretched for a slow one.
constexpr int patience(int limit)
{
    return limit * slowdown;
}

template <typename Rep, typename Period>
constexpr auto patience(std::chrono::duration<Rep, Period> limit)
{
    return limit * slowdown;
}

} // namespace kinoloom::test

#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout) \
    const int qt_test_step = 50; \
    const int qt_test_timeoutValue = ::kinoloom::test::patience(timeout); \
    {QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step)} QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, \
                                                                                       qt_test_step)

#endif // KINOLOOM_TEST_PATIENCE_H
