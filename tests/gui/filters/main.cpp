/*
 * Runs each self-registered test object under one QApplication and returns the summed failures;
 * the list is a function-local static because registration precedes main().
 */
#include <QApplication>
#include <QTest>

#include "tests/gui/filters/TestRegistry.h"

std::vector<TestFactory>& RegisteredTests()
{
    static std::vector<TestFactory> tests;
    return tests;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    for (const TestFactory& make : RegisteredTests()) {
        std::unique_ptr<QObject> test = make();
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed;
}
