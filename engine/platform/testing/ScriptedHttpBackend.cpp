/*
 * Start pairs each transfer with a copy of the answer scripted for its exact URL, and Poll counts
 * that copy down and returns the transfers that are due. An answer therefore serves any number of
 * requests, and changing it affects only transfers started afterwards.
 */
#include "engine/platform/testing/ScriptedHttpBackend.h"

#include <algorithm>

namespace engine {

// ---- the scripted test backend ----

void ScriptedHttpBackend::SetAnswer(std::string url, Answer answer) {
    // Keeps one entry per URL, so the search in Start finds the latest answer. It must run before
    // `url` is moved from.
    std::erase_if(answers_, [&](const auto& a) { return a.first == url; });
    answers_.emplace_back(std::move(url), std::move(answer));
}

void ScriptedHttpBackend::SetStatus(std::string url, long status, int pollsBeforeDone) {
    Answer answer;
    answer.response.statusCode = status;
    // A 302 counts as Success; a 404 becomes a ProtocolError with the text "HTTP/1.1 404".
    answer.response.result = status < 400 ? HttpResult::Success : HttpResult::ProtocolError;
    if (status >= 400) answer.response.error = "HTTP/1.1 " + std::to_string(status);
    answer.pollsBeforeDone = pollsBeforeDone;
    SetAnswer(std::move(url), std::move(answer));
}

void ScriptedHttpBackend::SetFailure(std::string url, HttpResult result, std::string error) {
    Answer answer;
    answer.response.result = result;
    answer.response.error = std::move(error);
    SetAnswer(std::move(url), std::move(answer));
}

void ScriptedHttpBackend::Start(std::shared_ptr<HttpTransfer> transfer) {
    requested_.push_back(transfer->url);
    Answer answer;
    auto it = std::find_if(answers_.begin(), answers_.end(), [&](const auto& a) { return a.first == transfer->url; });
    if (it != answers_.end()) {
        answer = it->second;
    } else {
        answer.response.result = HttpResult::Timeout;
        answer.response.error = "no scripted answer";
    }
    active_.push_back({std::move(transfer), std::move(answer)});
}

void ScriptedHttpBackend::Cancel(uint64_t id) {
    // A cancelled transfer is dropped and never comes out of Poll.
    std::erase_if(active_, [&](const Active& a) { return a.transfer->id == id; });
}

std::vector<std::shared_ptr<HttpTransfer>> ScriptedHttpBackend::Poll() {
    std::vector<std::shared_ptr<HttpTransfer>> done;
    for (auto it = active_.begin(); it != active_.end();) {
        // With pollsBeforeDone = 2, two polls skip the transfer and the third returns it.
        if (it->answer.pollsBeforeDone-- > 0) {
            ++it;
            continue;
        }
        HttpResponse response = it->answer.response;
        // A scripted finalUrl, such as a redirect target, is kept.
        if (response.finalUrl.empty()) response.finalUrl = it->transfer->url;
        it->transfer->response = std::move(response);
        done.push_back(std::move(it->transfer));
        it = active_.erase(it);
    }
    return done;
}

}  // namespace engine
