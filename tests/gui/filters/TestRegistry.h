#pragma once
// The filter-dialog test program runs several Qt Test classes; each registers itself here.

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

using TestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<TestFactory>& RegisteredTests();

template<typename T> struct RegisterTest {
    RegisterTest()
    {
        RegisteredTests().push_back([] { return std::make_unique<T>(); });
    }
};
