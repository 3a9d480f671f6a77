#pragma once
// The crash report's boxes on screen: plain message and input boxes, since the program's own
// windows (the message dialog among them) are released before they are shown.

#include "reports/CrashReport.h"

namespace vl {

class CrashDialogs : public reports::CrashPrompts
{
public:
    bool Ask(std::string_view text, std::string_view title, Icon icon) override;
    void Tell(std::string_view text, std::string_view title) override;
    std::string Input(std::string_view prompt, std::string_view title, std::string_view defaultText) override;
};

} // namespace vl
