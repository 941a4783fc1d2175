#include "support/TestPrograms.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kinoloom::test {

namespace {

struct RegisteredTest
{
    QByteArray name;
    TestMain main = nullptr;
};

// Filled by the tests' static initialisers, which run in no set order: made on first use.
std::vector<RegisteredTest> &registeredTests()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

// The test named on the command line, which a child started from this program must be told too.
QByteArray namedTest;

QByteArray testName(const char *file)
{
    QByteArray name(file);
    name = name.mid(name.lastIndexOf('/') + 1);
    return name.left(name.indexOf('.'));
}

} // namespace

bool registerTest(const char *file, TestMain main)
{
    registeredTests().push_back({testName(file), main});
    return true;
}

QStringList argumentsForThisTest(const QStringList &arguments)
{
    if (namedTest.isEmpty())
        return arguments;
    return QStringList{QString::fromUtf8(namedTest)} + arguments;
}

} // namespace kinoloom::test

int main(int argc, char *argv[])
{
    using namespace kinoloom::test;
    const std::vector<RegisteredTest> &tests = registeredTests();
    if (argc > 1) {
        const auto named = std::find_if(tests.begin(), tests.end(),
                                        [&](const RegisteredTest &test) { return test.name == argv[1]; });
        if (named != tests.end()) {
            namedTest = named->name;
            // Qt Test reads its own arguments after the program's path, as if the name were not there.
            std::memmove(argv + 1, argv + 2, sizeof(char *) * std::size_t(argc - 1));
            return named->main(argc - 1, argv);
        }
    }
    if (tests.size() == 1)
        return tests.front().main(argc, argv);
    std::fprintf(stderr, "%s runs one of its tests, named first: %s <test> [Qt Test's arguments]\nIts tests:", argv[0],
                 argv[0]);
    for (const RegisteredTest &test : tests)
        std::fprintf(stderr, " %s", test.name.constData());
    std::fprintf(stderr, "\n");
    return 2;
}
