// Guarded by a macro, not #pragma once, as Prelude.h says why.
#ifndef KINOLOOM_TEST_PROGRAMS_H
#define KINOLOOM_TEST_PROGRAMS_H

// Every test program starts in one main (TestPrograms.cpp), where each test's own main is
// registered under the name of its source. A folder's tests can then be linked into one program,
// as CI's builds link them (tests/CMakeLists.txt), which runs the test its first argument names:
// `engine_tests tst_Assembly -v2 someFunction`. A program that holds a single test runs it with or
// without its name. Each test still runs in a process of its own.

#include <QStringList>
#include <QTest>

namespace kinoloom::test {

using TestMain = int (*)(int argc, char *argv[]);

// Registers `main` as the test of the source `file` (its __FILE__), under the source's name
// without folder or suffix. True, for the static it initialises.
bool registerTest(const char *file, TestMain main);

// What to start this program with so that it runs this same test again, `arguments` after: a
// program of a folder's tests must be told the test's name first.
QStringList argumentsForThisTest(const QStringList &arguments = {});

} // namespace kinoloom::test

// Qt Test's QTEST_MAIN and its siblings write main() through this macro; here it registers the
// test's main instead, under a name of the test's class, which is unique among a folder's tests.
#ifndef QTEST_MAIN_WRAPPER
#error "Qt Test no longer writes its mains through QTEST_MAIN_WRAPPER"
#endif
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...) \
    static int kinoloomTestMain_##TestObject(int argc, char *argv[]) \
    { \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        __VA_ARGS__ \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    } \
    KINOLOOM_TEST_MAIN(kinoloomTestMain_##TestObject)

// Registers `function`, a main of the test's own (one that also serves as its child process).
#define KINOLOOM_TEST_MAIN(function) \
    [[maybe_unused]] static const bool kinoloomRegistered_##function = ::kinoloom::test::registerTest(__FILE__, \
                                                                                                      &function);

#endif // KINOLOOM_TEST_PROGRAMS_H
