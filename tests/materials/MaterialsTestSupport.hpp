#pragma once
// Helpers of the materials tests.
#include <exception>
#include <functional>
#include <string>

namespace velodra::test {

// The message of what AAction raises, or "(no exception)".
inline std::string MessageOf(const std::function<void()>& AAction) {
    try {
        AAction();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

} // namespace velodra::test
