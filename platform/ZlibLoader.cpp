/*
 * Opens a zlib shared library with dlopen, resolves six entry points into function pointers and
 * forwards every call through them. The initialisation wrappers pass the fixed version text and
 * the sizeof(z_stream) of the headers compiled against, which zlib's init functions check against
 * their own. The object owns the library handle and closes it on destruction.
 */
#include "platform/ZlibLoader.h"

#include <dlfcn.h>

namespace vl::platform {

std::unique_ptr<ZlibLibrary> ZlibLibrary::Load(const std::string& hostPath, std::string* error)
{
    // RTLD_LOCAL keeps its symbols from standing in for any other zlib of the process.
    void* handle = ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) *error = ::dlerror();
        return nullptr;
    }
    std::unique_ptr<ZlibLibrary> lib(new ZlibLibrary);
    lib->handle_ = handle;
    bool ok = true;
    // Every name is tried even after one is missing, so error ends up holding the last missing
    // name.
    auto resolve = [&](auto& fn, const char* name) {
        void* sym = ::dlsym(handle, name);
        if (!sym) {
            ok = false;
            if (error) *error = std::string("zlib entry point missing: ") + name;
        }
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
    };
    resolve(lib->inflateInit_, "inflateInit_");
    resolve(lib->inflate_, "inflate");
    resolve(lib->inflateEnd_, "inflateEnd");
    resolve(lib->deflateInit_, "deflateInit_");
    resolve(lib->deflate_, "deflate");
    resolve(lib->deflateEnd_, "deflateEnd");
    // Returning null destroys lib, and its destructor closes the handle that was already opened.
    if (!ok) return nullptr;
    return lib;
}

ZlibLibrary::~ZlibLibrary()
{
    // A null handle means nothing was opened, so there is nothing to close.
    if (handle_) ::dlclose(handle_);
}

int ZlibLibrary::InflateInit(z_stream& stream) const
{
    return inflateInit_(&stream, kVersionText, static_cast<int>(sizeof(z_stream)));
}

int ZlibLibrary::Inflate(z_stream& stream, int flush) const { return inflate_(&stream, flush); }
int ZlibLibrary::InflateEnd(z_stream& stream) const { return inflateEnd_(&stream); }

int ZlibLibrary::DeflateInit(z_stream& stream, int level) const
{
    return deflateInit_(&stream, level, kVersionText, static_cast<int>(sizeof(z_stream)));
}

int ZlibLibrary::Deflate(z_stream& stream, int flush) const { return deflate_(&stream, flush); }
int ZlibLibrary::DeflateEnd(z_stream& stream) const { return deflateEnd_(&stream); }

} // namespace vl::platform
