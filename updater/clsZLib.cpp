/*
 * Compresses or inflates one stream into another, block by block, through the loaded zlib.
 * Decompress and Compress both hand off to Run, which opens any file the caller did not supply,
 * feeds input blocks of at most kInputBufferSize bytes, and writes out each output buffer as soon
 * as a step fills it. Once input ends, it finishes the stream. Progress receives a percentage of
 * the stated size, Abort stops the loop between blocks, and LastResult keeps the final status.
 */
#include "updater/clsZLib.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vl::updater {

int16_t clsZLib::Percent(long long consumed, long long size)
{
    // A zero or negative size counts as complete, which also keeps both divisions below from
    // dividing by zero.
    if (size <= 0) return 100;
    // Up to ten million, the code multiplies first for an exact percentage. Above that, it divides
    // the size by 100 first so consumed*100 is never formed; for example, 5,000,000 of 20,000,000
    // gives 5,000,000 / 200,000 = 25.
    long long p = size <= 10000000 ? consumed * 100 / size : consumed / (size / 100);
    return int16_t(std::clamp(p, 0LL, 100LL));
}

long clsZLib::Decompress(const std::string& str_ifile, const std::string& str_ofile, long long lngFileSize,
                         platform::StreamFile* m_Input, platform::StreamFile* m_OutPut)
{
    return Run(true, str_ifile, str_ofile, lngFileSize, m_Input, m_OutPut);
}

long clsZLib::Compress(const std::string& str_ifile, const std::string& str_ofile, long long lngFileSize,
                       platform::StreamFile* m_Input, platform::StreamFile* m_OutPut)
{
    return Run(false, str_ifile, str_ofile, lngFileSize, m_Input, m_OutPut);
}

long clsZLib::Run(bool inflate, const std::string& inputName, const std::string& outputName, long long size,
                  platform::StreamFile* input, platform::StreamFile* output)
{
    // An Abort made before this call is cleared, so only an Abort made during the run stops it.
    abort_ = false;
    result_ = 0;
    long long consumed = 0;
    if (Progress) Progress(0);

    // Files opened here are owned by these pointers and closed when Run returns; handles passed in
    // stay the caller's.
    std::unique_ptr<platform::StreamFile> ownInput, ownOutput;
    if (!input) {
        ownInput = platform::StreamFile::Open(inputName, platform::StreamFile::Mode::Read);
        input = ownInput.get();
    }
    if (!output) {
        ownOutput = platform::StreamFile::Open(outputName, platform::StreamFile::Mode::Create);
        output = ownOutput.get();
    }
    // A failed open returns Z_ERRNO before zlib is initialised, so there is nothing to end.
    if (!input || !output) return Z_ERRNO;
    // If the input's size cannot be read it becomes 0: nothing is read, and Progress jumps to 100.
    if (size < 0) size = static_cast<long long>(input->Size().value_or(0));

    z_stream stream {};
    result_ = inflate ? zlib_.InflateInit(stream) : zlib_.DeflateInit(stream, 9);
    if (result_ != Z_OK) return result_;
    auto step = [&](int flush) { return inflate ? zlib_.Inflate(stream, flush) : zlib_.Deflate(stream, flush); };

    std::vector<unsigned char> in(kInputBufferSize), out(kOutputBufferSize);
    bool shortWrite = false;
    // Everything produced since the last write goes out in one write.
    auto flushOutput = [&] {
        const size_t produced = out.size() - stream.avail_out;
        if (produced > 0 && output->Write(out.data(), produced) < produced) {
            messages_.ShowMessage("Out of Diskspace");
            shortWrite = true;
        }
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        return produced;
    };
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());

    bool inputEnded = false;
    while (!abort_ && !inputEnded && !shortWrite) {
        const long long left = size - consumed;
        // The code never reads past the stated size, so an input handle positioned inside a larger
        // file stops at that many bytes.
        const size_t want = size_t(std::min<long long>(left, static_cast<long long>(in.size())));
        const long long got = want > 0 ? input->Read(in.data(), want) : 0;
        // A read error or an early end stops the feeding; the finish loop below still runs.
        if (got <= 0) break;
        consumed += got;
        stream.next_in = in.data();
        stream.avail_in = uInt(got);
        // A block can expand past the output buffer: keep stepping until it is used up.
        do {
            result_ = step(Z_NO_FLUSH);
            flushOutput();
        } while (result_ == Z_OK && !shortWrite && (stream.avail_in > 0));
        // Z_STREAM_END or an error stops feeding, and any input left in the current block is not
        // used.
        if (result_ != Z_OK) inputEnded = true;
        else if (Progress) Progress(Percent(consumed, size));
    }
    // Z_FINISH is repeated while it keeps producing output. The loop stops once a step writes
    // nothing or returns anything but Z_OK.
    while (!abort_ && !shortWrite) {
        result_ = step(Z_FINISH);
        const size_t produced = flushOutput();
        if (produced == 0 || result_ != Z_OK) break;
    }
    if (Progress) Progress(Percent(consumed, size));
    if (inflate)
        zlib_.InflateEnd(stream);
    else
        zlib_.DeflateEnd(stream);
    if (abort_) return kAborted;
    if (shortWrite) return result_ = kShortWrite;
    // Z_OK and Z_STREAM_END both count as success and return 0. Abort is checked before a short
    // write.
    if (result_ == Z_OK || result_ == Z_STREAM_END) return 0;
    return result_;
}

} // namespace vl::updater
