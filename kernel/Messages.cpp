/*
 * Routes every message and question through Provoke, which checks the suppression set, fills in a
 * default title, plays the kind's sound and hands the request to the presenter; a reply with the
 * skip toggle pressed adds the tag to the set for later calls.
 */
#include "kernel/Messages.h"

#include "platform/Sound.h"
#include "platform/Text.h"

namespace vl {

// The player starts as PlayEventSound; SetSoundPlayer can replace or empty it.
MessageService::MessageService(MessagePresenter& presenter, std::string programTitle)
    : presenter_(presenter), programTitle_(std::move(programTitle)), player_(PlayEventSound)
{
}

void MessageService::ShowMessage(std::string_view text, std::string_view title, uint32_t tag)
{
    Provoke(MessageRequest::Kind::Message, text, title, tag);
}

bool MessageService::AskQuestion(std::string_view text, std::string_view title, uint32_t tag)
{
    return Provoke(MessageRequest::Kind::Question, text, title, tag);
}

void MessageService::SetSounds(std::string questionSound, std::string exclamationSound)
{
    questionSound_ = std::move(questionSound);
    exclamationSound_ = std::move(exclamationSound);
}

void MessageService::Suppress(uint32_t tag)
{
    if (tag != 0) suppressed_.insert(tag);
}

std::string MessageService::DefaultTitle(MessageRequest::Kind kind) const
{
    return programTitle_ + (kind == MessageRequest::Kind::Message ? " Message" : " Question");
}

bool MessageService::Provoke(MessageRequest::Kind kind, std::string_view text, std::string_view title, uint32_t tag)
{
    // A suppressed dialog is not shown and makes no sound; it counts as Yes.
    if (IsSuppressed(tag)) return true;
    MessageRequest request;
    request.kind = kind;
    request.text = std::string(text);
    // A blank or whitespace-only title becomes, with the default program title, "Velmora
    // Professional Edition Question" or "... Message".
    request.title = TrimBlanks(title).empty() ? DefaultTitle(kind) : std::string(title);
    request.tag = tag;
    // Messages play the exclamation sound and questions the question sound, before the dialog
    // opens.
    if (player_) player_(kind == MessageRequest::Kind::Message ? exclamationSound_ : questionSound_);
    MessageReply reply = presenter_.Present(request);
    if (tag != 0 && reply.skipChecked) Suppress(tag);
    return reply.yes;
}

void PlayEventSound(const std::string& soundFile)
{
    if (!soundFile.empty()) platform::PlaySoundAsync(soundFile);
}

} // namespace vl
