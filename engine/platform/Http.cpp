/*
 * Runs HTTP GET requests whose state is shared between the caller's handle and a replaceable
 * backend. A request is checked, given an id and started on the backend, which fills in the
 * response that the handle reads. Polling once a frame collects finished transfers and runs their
 * callbacks on the polling thread. Dropping or cancelling a handle stops an unfinished transfer
 * and removes its callback.
 */
#include "engine/platform/Http.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/platform/desktop/DesktopBackends.h"

namespace engine {

const char* ToString(HttpResult result) {
    switch (result) {
        case HttpResult::InProgress: return "InProgress";
        case HttpResult::Success: return "Success";
        case HttpResult::ProtocolError: return "ProtocolError";
        case HttpResult::ConnectionError: return "ConnectionError";
        case HttpResult::Timeout: return "Timeout";
        case HttpResult::DataProcessingError: return "DataProcessingError";
        case HttpResult::InvalidUrl: return "InvalidUrl";
        case HttpResult::Cancelled: return "Cancelled";
    }
    return "?";
}

namespace {
std::unique_ptr<HttpBackend>& CurrentBackend() {
    static std::unique_ptr<HttpBackend> backend;
    return backend;
}
}  // namespace

// ---- the caller's handle ----

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
    // Without this test a self-move would cancel the request it is meant to keep.
    if (this != &other) {
        Cancel();
        transfer_ = std::move(other.transfer_);
    }
    return *this;
}

HttpRequest::~HttpRequest() { Cancel(); }

// An empty handle gets one shared placeholder, so the returned reference is valid and its
// Cancelled result agrees with Result().
const HttpResponse& HttpRequest::Response() const {
    static const HttpResponse kNone{HttpResult::Cancelled, 0, "no request", {}, {}};
    return transfer_ ? transfer_->response : kNone;
}

void HttpRequest::Cancel() {
    if (!transfer_) return;
    if (!transfer_->Done()) {
        // CurrentBackend is used instead of Backend() so that cancelling never creates a backend.
        // The result is written and the callback cleared here as well, because the backend may
        // still share this transfer.
        if (auto& backend = CurrentBackend()) backend->Cancel(transfer_->id);
        transfer_->response.result = HttpResult::Cancelled;
        transfer_->response.error = "cancelled";
        transfer_->options.onComplete = nullptr;
    }
    transfer_.reset();
}

// ---- facade ----

namespace {
uint64_t nextTransferId = 0;

// The prefix must be lower case, since only the text is lowered. The cast is needed because
// std::tolower is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}
}  // namespace

void Http::SetBackend(std::unique_ptr<HttpBackend> backend) { CurrentBackend() = std::move(backend); }

HttpBackend& Http::Backend() {
    auto& backend = CurrentBackend();
    if (!backend) backend = CreateCurlHttpBackend();
    return *backend;
}

bool Http::IsAllowedUrl(std::string_view url) {
    size_t schemeLength;
    if (StartsWithNoCase(url, "https://")) schemeLength = 8;
    else if (StartsWithNoCase(url, "http://")) schemeLength = 7;
    else return false;
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
        return false;
    std::string_view rest = url.substr(schemeLength);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // User info ends at the last '@'. After the scheme, "u:p@host:80/x" gives the authority
    // "u:p@host:80", then "host:80", and finally the host "host"; ":80" alone leaves an empty host
    // and is refused.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        // A bracketed IPv6 host contains colons, so it must be handled before the port is split
        // off at the first ':'. Empty brackets put the close at index 1 and are refused.
        size_t close = host.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        return true;
    }
    host = host.substr(0, host.find(':'));
    return !host.empty();
}

std::string Http::ForLog(std::string_view url) {
    std::string_view shown = url.substr(0, url.find_first_of("?#"));
    size_t authorityStart = shown.find("://");
    if (authorityStart == std::string_view::npos) {
        // No authority to keep apart ("mailto:", "javascript:"): the scheme says enough.
        size_t colon = shown.find(':');
        return colon == std::string_view::npos ? std::string("(not a URL)") : SafeForLog(shown.substr(0, colon)) + ":...";
    }
    authorityStart += 3;
    size_t authorityEnd = shown.find('/', authorityStart);
    // The search stops at the end of the authority, so an '@' in the path is not taken for user
    // info. After the scheme, "u:p@host/a?k=1" is logged as "***@host/a?...".
    size_t at = shown.substr(0, authorityEnd).rfind('@');
    std::string out;
    if (at != std::string_view::npos && at >= authorityStart) {
        out = std::string(shown.substr(0, authorityStart)) + "***@" + std::string(shown.substr(at + 1));
    } else {
        out = std::string(shown);
    }
    out = SafeForLog(out);
    if (shown.size() < url.size()) out += "?...";
    return out;
}

HttpRequest Http::Get(std::string_view url, int timeoutSeconds, std::function<void(const HttpResponse&)> onComplete) {
    auto transfer = std::make_shared<HttpTransfer>();
    transfer->id = ++nextTransferId;
    transfer->url = std::string(url);
    transfer->options.timeoutSeconds = timeoutSeconds;
    transfer->options.onComplete = std::move(onComplete);
    // A refused URL gives a handle that is already done, and the backend never sees the transfer.
    if (!IsAllowedUrl(url)) {
        Log::Warning("[Http] refused '{}': only http and https URLs with a host are allowed", ForLog(url));
        transfer->response.result = HttpResult::InvalidUrl;
        transfer->response.error = "only http and https URLs are allowed";
        return HttpRequest(std::move(transfer));
    }
    Backend().Start(transfer);
    return HttpRequest(std::move(transfer));
}

void Http::Poll() {
    auto& backend = CurrentBackend();
    if (!backend || backend->ActiveCount() == 0) return;
    // The backend returns its finished transfers by value, so a callback can start another request
    // without disturbing this loop.
    for (auto& transfer : backend->Poll()) {
        // Running the callback from a local releases its captures right after the call, even if a
        // handle keeps the transfer for longer.
        if (auto callback = std::move(transfer->options.onComplete)) callback(transfer->response);
    }
}

}  // namespace engine
