#pragma once
// A message presenter for tests: records every request and answers questions from a queue
// (Yes when the queue is empty unless told otherwise).

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kernel/Messages.h"

namespace vl::test {

class ScriptedPresenter : public MessagePresenter {
public:
    MessageReply Present(const MessageRequest& request) override
    {
        shown.push_back(request);
        if (onPresent) onPresent(request);
        if (answers.empty()) return MessageReply{request.kind == MessageRequest::Kind::Question && defaultYes, false};
        MessageReply reply = answers.front();
        answers.pop_front();
        if (request.kind == MessageRequest::Kind::Message) reply.yes = false;
        return reply;
    }

    void Answer(bool yes, bool skip = false) { answers.push_back(MessageReply{yes, skip}); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& r : shown) texts.push_back(r.text);
        return texts;
    }

    std::vector<MessageRequest> shown;
    std::deque<MessageReply> answers;
    std::function<void(const MessageRequest&)> onPresent;   // runs before the answer (a test may throw)
    bool defaultYes = true;
};

// The real message service over a scripted presenter, recording the sounds it plays.
struct ScriptedMessages {
    ScriptedPresenter presenter;
    MessageService service{presenter};
    std::vector<std::string> sounds;
    ScriptedMessages()
    {
        service.SetSoundPlayer([this](const std::string& file) { sounds.push_back(file); });
    }
};

} // namespace vl::test
