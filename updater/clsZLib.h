#pragma once
// Stream compression over the zlib library loaded from the program folder: inflates a
// download package's body into its target, or deflates a file (the package tool uses it).
// Works in fixed-size blocks, so memory use does not grow with the file.

#include <cstdint>
#include <functional>
#include <string>

#include "kernel/Messages.h"
#include "platform/StreamFile.h"
#include "platform/ZlibLoader.h"

namespace vl::updater {

class clsZLib {
public:
    static constexpr long kAborted = -7;
    static constexpr long kShortWrite = -1;
    static constexpr size_t kInputBufferSize = 64 * 1024;
    static constexpr size_t kOutputBufferSize = 256 * 1024;

    clsZLib(const platform::ZlibLibrary& zlib, Messages& messages) : zlib_(zlib), messages_(messages) {}

    // Progress(percent_complete).
    std::function<void(int16_t)> Progress;

    // A handle that is not null is used as it stands (open and positioned); a null one opens
    // the named file (input: existing, read-only; output: created anew). A size of -1 means
    // the whole input file. 0 on success, -7 when aborted, -1 after a short write, else
    // zlib's error code.
    long Decompress(const std::string& str_ifile, const std::string& str_ofile, long long lngFileSize,
                    platform::StreamFile* m_Input = nullptr, platform::StreamFile* m_OutPut = nullptr);
    long Compress(const std::string& str_ifile, const std::string& str_ofile, long long lngFileSize,
                  platform::StreamFile* m_Input = nullptr, platform::StreamFile* m_OutPut = nullptr);
    void Abort() { abort_ = true; }
    long LastResult() const { return result_; }

    // Percent of `consumed` out of `size` without overflowing 32 bits on large inputs.
    static int16_t Percent(long long consumed, long long size);

private:
    long Run(bool inflate, const std::string& inputName, const std::string& outputName, long long size,
             platform::StreamFile* input, platform::StreamFile* output);

    const platform::ZlibLibrary& zlib_;
    Messages& messages_;
    bool abort_ = false;
    long result_ = 0;
};

} // namespace vl::updater
