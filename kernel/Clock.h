#pragma once
// Time as the engine sees it, so that deadlines and statistics can be tested without waiting.

#include <chrono>

namespace vl {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary fixed moment; never goes back (not affected by midnight or
    // changes of the system time).
    virtual double ElapsedSeconds() const = 0;
    // The wall-clock time of day.
    virtual std::chrono::system_clock::time_point Now() const = 0;
};

class SystemClock : public Clock {
public:
    double ElapsedSeconds() const override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

// A clock that moves only when told to.
class FakeClock : public Clock {
public:
    double ElapsedSeconds() const override { return elapsed_; }
    std::chrono::system_clock::time_point Now() const override
    {
        return start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::duration<double>(elapsed_));
    }
    void Advance(double seconds) { elapsed_ += seconds; }
    void SetNow(std::chrono::system_clock::time_point now) { start_ = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(elapsed_)); }

private:
    double elapsed_ = 1000.0;
    std::chrono::system_clock::time_point start_ = std::chrono::system_clock::time_point(std::chrono::seconds(1767225600));
};

} // namespace vl
