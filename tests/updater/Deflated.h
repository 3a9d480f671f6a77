#pragma once
// Bytes as the update server stores a packed file: one zlib stream at the best compression.

#include <string>
#include <zlib.h>

namespace vl::test {

inline std::string Deflated(const std::string& data)
{
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              uLong(data.size()), 9);
    out.resize(size);
    return out;
}

} // namespace vl::test
