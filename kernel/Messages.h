#pragma once
// How engine code reaches the user: messages and yes/no questions. Each call carries a tag
// unique to its call site; a tag other than 0 lets the user suppress that dialog for the
// rest of the run (a suppressed question answers Yes).

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace vl {

inline constexpr std::string_view kProgramTitle = "Velmora Professional Edition";

class Messages {
public:
    virtual ~Messages() = default;
    virtual void ShowMessage(std::string_view text, std::string_view title = {}, uint32_t tag = 0) = 0;
    virtual bool AskQuestion(std::string_view text, std::string_view title = {}, uint32_t tag = 0) = 0;
};

// What the dialog is asked to show once suppression, title and sound are settled.
struct MessageRequest {
    enum class Kind { Question = 0, Message = 1 };   // the dialog's Flag
    Kind kind = Kind::Message;
    std::string text;
    std::string title;        // never blank
    uint32_t tag = 0;         // not 0: the dialog offers its skip toggle
};

struct MessageReply {
    bool yes = false;          // "&Yes" pressed; false for "&No" and "&Okay"
    bool skipChecked = false;  // the skip toggle was pressed in
};

// Shows one request and waits for the user (the message dialog, a terminal, a test script).
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual MessageReply Present(const MessageRequest& request) = 0;
};

// The suite's message service: suppression list, default titles and event sounds, in front
// of a presenter.
class MessageService : public Messages {
public:
    using SoundPlayer = std::function<void(const std::string& soundFile)>;

    MessageService(MessagePresenter& presenter, std::string programTitle = std::string(kProgramTitle));

    void ShowMessage(std::string_view text, std::string_view title = {}, uint32_t tag = 0) override;
    bool AskQuestion(std::string_view text, std::string_view title = {}, uint32_t tag = 0) override;

    // Sound files of the user's scheme (may be empty: nothing is played).
    void SetSounds(std::string questionSound, std::string exclamationSound);
    // Replaces the player (the default plays through the platform without waiting).
    void SetSoundPlayer(SoundPlayer player) { player_ = std::move(player); }

    bool IsSuppressed(uint32_t tag) const { return tag != 0 && suppressed_.count(tag) != 0; }
    void Suppress(uint32_t tag);
    std::string DefaultTitle(MessageRequest::Kind kind) const;

private:
    bool Provoke(MessageRequest::Kind kind, std::string_view text, std::string_view title, uint32_t tag);

    MessagePresenter& presenter_;
    std::string programTitle_;
    std::string questionSound_, exclamationSound_;
    SoundPlayer player_;
    std::set<uint32_t> suppressed_;
};

// Plays a sound file of the scheme without waiting; an empty path plays nothing, a missing
// file plays nothing (no default sound), failures are ignored.
void PlayEventSound(const std::string& soundFile);

} // namespace vl
