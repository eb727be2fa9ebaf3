#pragma once
// Date and time as a day count: days since 1899-12-30 with the time of day as the fraction. Files
// store it this way.
namespace velodra {

// The local date and time now.
double Now();

} // namespace velodra
