// The head of an HTTP answer, arriving in blocks as the socket delivers them. The first byte
// of the input sets the block size, the rest is what the server sent.

#include <string>

#include "FuzzSupport.h"
#include "updater/HttpResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl::updater;
    if (size == 0) return 0;
    const size_t block = 1 + data[0] % 64 * 16;
    const std::string_view answer = vl::fuzz::Bytes(data + 1, size - 1);
    for (bool needLength : {true, false}) {
        std::string buffer;
        size_t searched = 0;
        for (size_t at = 0; at < answer.size(); at += block) {
            buffer.append(answer.substr(at, block));
            if (TakeResponseHead(buffer, needLength, searched)) break;
        }
    }
    HeaderField(answer, "Content-Length:");
    return 0;
}
