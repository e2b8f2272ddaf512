/*
 * Answers the window's questions from queues a test fills beforehand. Each dialog records what it
 * was asked before taking the front answer of its queue, and a box with a choice does the same, so
 * answers must be queued in the order the questions come. An empty queue never blocks: it counts
 * as a cancel or a No.
 */
#include "form/scripted_platform.h"

namespace kestrin {
namespace {

template <typename T>
std::optional<T> Take(std::deque<std::optional<T>>& queue) {
    // A queued nullopt and an empty queue both read as a cancel, but only the queued one uses up
    // an entry.
    if (queue.empty()) return std::nullopt;
    std::optional<T> answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

}  // namespace

std::optional<std::string> ScriptedPlatform::OpenFileDialog(const FileDialogRequest& request) {
    fileDialogs.push_back({false, request});
    return Take(openAnswers);
}

std::optional<std::vector<std::string>> ScriptedPlatform::OpenFilesDialog(const FileDialogRequest& request) {
    fileDialogs.push_back({false, request});
    if (openManyAnswers.empty()) return std::nullopt;
    std::vector<std::string> chosen = std::move(openManyAnswers.front());
    openManyAnswers.pop_front();
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

std::optional<std::string> ScriptedPlatform::FolderDialog(const std::string& startFolder) {
    folderDialogs.push_back(startFolder);
    return Take(folderAnswers);
}

std::optional<std::string> ScriptedPlatform::SaveFileDialog(const FileDialogRequest& request) {
    fileDialogs.push_back({true, request});
    std::optional<std::string> typed = Take(saveAnswers);
    if (!typed) return std::nullopt;
    return WithDefaultExtension(*typed, request.defaultExtension);
}

std::optional<std::uint32_t> ScriptedPlatform::ColorDialog(std::uint32_t initialColor) {
    colorDialogs.push_back(initialColor);
    return Take(colorAnswers);
}

MessageResult ScriptedPlatform::MessageBox(MessageKind kind, std::string_view text, MessageButtons buttons) {
    messages.push_back({kind, std::string(text), buttons});
    // Recorded like the others but leaves the queue alone, so an OK box between two questions does
    // not shift their answers.
    if (buttons == MessageButtons::Ok) return MessageResult::Ok;
    if (messageAnswers.empty()) {
        // Counted so a test can tell a No it queued from one given for want of an answer.
        ++unansweredBoxes;
        return buttons == MessageButtons::SaveDiscardCancel ? MessageResult::Cancel : MessageResult::No;
    }
    const MessageResult answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

void ScriptedPlatform::ProcessPendingMessages() {
    ++pendingMessageCalls;
    if (whilePending) whilePending();
}

void ScriptedPlatform::SetBusyCursor(bool isBusy) {
    busy = isBusy;
    // Only showings are counted, so busyCalls keeps its value after the cursor is restored.
    if (isBusy) ++busyCalls;
}

std::vector<std::string> ScriptedPlatform::MessageTexts() const {
    std::vector<std::string> texts;
    for (const MessageCall& call : messages) texts.push_back(call.text);
    return texts;
}

}  // namespace kestrin
