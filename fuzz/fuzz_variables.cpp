// The variables file ("feedback.var"): its pairs, then the feedback request body filled
// from them as the updater fills it.

#include "FuzzSupport.h"
#include "updater/TaskFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl::updater;
    const auto variables = ParseVariables(vl::fuzz::Bytes(data, size));
    if (!variables) return 0;
    const std::string_view body = "subject=%subject%&username=%username%&message=%message%&id=%id%";
    SubstituteVariables(body, *variables, true);
    SubstituteVariables(body, *variables, false);
    return 0;
}
