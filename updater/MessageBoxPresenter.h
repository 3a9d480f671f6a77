#pragma once
// The updater's prompts on screen, in plain message boxes (quenlo has no message dialog of
// its own): information for messages, a warning with Yes/No (or Yes/No/Cancel) for questions.

#include "kernel/Messages.h"
#include "updater/UpdaterModel.h"

namespace vl::updater {

class MessageBoxPresenter : public MessagePresenter, public YesNoCancelAsker {
public:
    MessageReply Present(const MessageRequest& request) override;
    Answer AskYesNoCancel(std::string_view text, std::string_view title) override;
};

} // namespace vl::updater
