#pragma once
// Test seam of the quenlo program: when the environment variable QUENLO_SCRIPTED_ANSWERS
// names a file, prompts are not shown on screen but answered from that file, one word a
// line ("yes", "no" or "cancel"), in order; messages take no line. When the file runs out,
// questions are answered No (or Cancel), so a scripted run always ends. QUENLO_TRANSCRIPT,
// when set, names a file to which every prompt is appended as one line:
// kind TAB title TAB text, with CR LF written as "\n".

#include <deque>
#include <string>

#include "kernel/Messages.h"
#include "updater/UpdaterModel.h"

namespace vl::updater {

class ScriptedFilePresenter : public MessagePresenter, public YesNoCancelAsker {
public:
    ScriptedFilePresenter(const std::string& answersHostPath, std::string transcriptHostPath);

    MessageReply Present(const MessageRequest& request) override;
    Answer AskYesNoCancel(std::string_view text, std::string_view title) override;

    static std::string TranscriptLine(std::string_view kind, std::string_view title, std::string_view text);

private:
    std::string NextAnswer();
    void Record(std::string_view kind, std::string_view title, std::string_view text);

    std::deque<std::string> answers_;
    std::string transcript_;
};

} // namespace vl::updater
