#pragma once
// zlib loaded at run time from "zlibvl.so" in the program folder, as the suite expects:
// the six entry points are resolved by name and called with the version text "1.1.3" and
// the real size of z_stream.

#include <memory>
#include <string>

#include <zlib.h>

namespace vl::platform {

class ZlibLibrary {
public:
    // Loads the library at a host path; null (with the reason in `error`) when it cannot be
    // loaded or lacks an entry point.
    static std::unique_ptr<ZlibLibrary> Load(const std::string& hostPath, std::string* error = nullptr);
    ~ZlibLibrary();
    ZlibLibrary(const ZlibLibrary&) = delete;
    ZlibLibrary& operator=(const ZlibLibrary&) = delete;

    int InflateInit(z_stream& stream) const;
    int Inflate(z_stream& stream, int flush) const;
    int InflateEnd(z_stream& stream) const;
    int DeflateInit(z_stream& stream, int level) const;
    int Deflate(z_stream& stream, int flush) const;
    int DeflateEnd(z_stream& stream) const;

    static constexpr const char* kVersionText = "1.1.3";

private:
    ZlibLibrary() = default;
    void* handle_ = nullptr;
    int (*inflateInit_)(z_stream*, const char*, int) = nullptr;
    int (*inflate_)(z_stream*, int) = nullptr;
    int (*inflateEnd_)(z_stream*) = nullptr;
    int (*deflateInit_)(z_stream*, int, const char*, int) = nullptr;
    int (*deflate_)(z_stream*, int) = nullptr;
    int (*deflateEnd_)(z_stream*) = nullptr;
};

} // namespace vl::platform
