#pragma once
// A test double for Http: answers from a table of URL -> response, after a number of polls.
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Http.h"

namespace engine {

class ScriptedHttpBackend final : public HttpBackend {
public:
    struct Answer {
        HttpResponse response;
        int pollsBeforeDone = 0;  // 0: done at the first poll after the start
    };
    // A URL with no answer times out at once.
    void SetAnswer(std::string url, Answer answer);
    void SetStatus(std::string url, long status, int pollsBeforeDone = 0);
    void SetFailure(std::string url, HttpResult result, std::string error = "scripted failure");
    // Every URL started so far, in order.
    const std::vector<std::string>& Requested() const { return requested_; }

    void Start(std::shared_ptr<HttpTransfer> transfer) override;
    void Cancel(uint64_t id) override;
    std::vector<std::shared_ptr<HttpTransfer>> Poll() override;
    size_t ActiveCount() const override { return active_.size(); }

private:
    struct Active {
        std::shared_ptr<HttpTransfer> transfer;
        Answer answer;
    };
    std::vector<std::pair<std::string, Answer>> answers_;
    std::vector<Active> active_;
    std::vector<std::string> requested_;
};

}  // namespace engine
