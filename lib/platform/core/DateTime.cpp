/*
 * Turns the system clock into a local day count. It takes the seconds since the Unix epoch, adds
 * the local UTC offset, divides by 86400 and adds the epoch's day number.
 */
#include "platform/core/DateTime.hpp"

#include <chrono>
#include <ctime>

namespace velodra {

namespace {
constexpr double UnixEpochAsDays = 25569.0; // 1970-01-01 counted from 1899-12-30
constexpr double SecondsPerDay = 86400.0;
} // namespace

double Now() {
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Example: 90000 seconds at offset +3600 give 25569 + 93600 / 86400, about 25570.0833.
    const double localSeconds = static_cast<double>(micros) / 1e6 + static_cast<double>(local.tm_gmtoff);
    return UnixEpochAsDays + localSeconds / SecondsPerDay;
}

} // namespace velodra
