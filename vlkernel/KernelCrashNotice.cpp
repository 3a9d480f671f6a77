/*
 * Builds the crash notice text from an ErrorRecord and shows it between two calls to the program's
 * ShutDown.
 */
#include "vlkernel/KernelCrashNotice.h"

namespace vl {

std::string KernelCrashNotice::NoticeText(const ErrorRecord& record)
{
    std::string text = "A critical error occured while running " + std::string(kProgramTitle) +
                       " that has caused the software to become unstable.  It will now terminate.\r\n\r\n"
                       "error location=" + record.location + "\r\nerror description=" + record.description +
                       "\r\nerror number=" + std::to_string(record.number) +
                       "\r\nerror line=" + std::to_string(record.line);
    // Only extra values that are not empty get their own line.
    for (const std::string* value : {&record.value1, &record.value2, &record.value3})
        if (!value->empty()) text += "\r\nvalue=" + *value;
    return text;
}

void KernelCrashNotice::ReportCrash(const ErrorRecord& record)
{
    // ShutDown(true) runs before the notice and ShutDown(false) after it; with no callback, only
    // the notice is shown.
    if (shutDown_) shutDown_(true);
    messages_.ShowMessage(NoticeText(record), "Program has crashed!", 0);
    if (shutDown_) shutDown_(false);
}

} // namespace vl
