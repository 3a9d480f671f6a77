#pragma once
// The texts of a file's three time stamps in the report's file details. The time stamps are
// read from the file system each time and shown as it stores them (not moved to local time).

#include <cstdint>
#include <string>
#include <string_view>

namespace vl::scan {

std::string CreatedText(std::string_view path);
std::string ModifiedText(std::string_view path);
std::string AccessedText(std::string_view path);

// One time stamp (a count of 100 ns since 1 January 1601) as text: the system's short date
// and long time, the time left out at exactly midnight, "Unknown" for 0.
std::string FileTimeText(uint64_t fileTime);
// The same from the two halves as the file system gives them.
std::string FileTimeText(uint32_t lowHalf, uint32_t highHalf);

} // namespace vl::scan
