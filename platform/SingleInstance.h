#pragma once
// One running copy per user: a lock file in $XDG_RUNTIME_DIR (or the temporary folder)
// held with flock for the life of the object.

#include <string>

namespace vl::platform {

class SingleInstance {
public:
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this object holds the lock, false when another process of the user does.
    bool Acquired() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace vl::platform
