#pragma once
// Non-blocking HTTP GET, polled from the main loop (HttpModule::OnFrameBegin calls Http::Poll).
//
//   HttpRequest probe = Http::Get(settings->pingUrl, 2);   // time-out in whole seconds
//   co_await WaitUntil([&] { return probe.IsDone(); });
//   bool online = probe.Succeeded();        // completed with a final status below 400
//
// Only http:// and https:// URLs are sent; anything else completes at once with InvalidUrl and a warning.
// TLS certificates are always verified; at most 5 redirects are followed. Destroying an unfinished
// request (or calling Cancel) aborts the transfer; its callback is then never called.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace engine {

enum class HttpResult {
    InProgress,
    Success,              // a response came; its final status is below 400
    ProtocolError,        // a response came with status 400 or above
    ConnectionError,      // no response: refused, unresolved host, TLS failure, too many redirects
    Timeout,              // no complete response within the time-out
    DataProcessingError,  // the response could not be read (bad encoding, truncated body)
    InvalidUrl,           // not sent: the URL is malformed or not http/https
    Cancelled,
};
const char* ToString(HttpResult result);

struct HttpOptions {
    // Whole seconds for the entire transfer; 0 waits as long as the backend allows.
    int timeoutSeconds = 0;
    // Called once on the main thread, from Http::Poll, when the request completes (not when cancelled).
    std::function<void(const struct HttpResponse&)> onComplete;
};

struct HttpResponse {
    HttpResult result = HttpResult::InProgress;
    long statusCode = 0;  // of the final response after redirects; 0 when none came
    std::string error;    // readable reason when not Success
    std::string body;
    std::string finalUrl;
};

// The state one request shares between its handle and the backend.
struct HttpTransfer {
    uint64_t id = 0;
    std::string url;
    HttpOptions options;
    HttpResponse response;
    bool Done() const { return response.result != HttpResult::InProgress; }
};

// The caller's handle: move-only; destroying it while the request runs cancels the request.
class HttpRequest {
public:
    HttpRequest() = default;
    explicit HttpRequest(std::shared_ptr<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}
    HttpRequest(HttpRequest&&) noexcept = default;
    HttpRequest& operator=(HttpRequest&& other) noexcept;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest();

    bool Valid() const { return transfer_ != nullptr; }
    bool IsDone() const { return !transfer_ || transfer_->Done(); }
    bool Succeeded() const { return transfer_ && transfer_->response.result == HttpResult::Success; }
    HttpResult Result() const { return transfer_ ? transfer_->response.result : HttpResult::Cancelled; }
    long StatusCode() const { return transfer_ ? transfer_->response.statusCode : 0; }
    const HttpResponse& Response() const;
    void Cancel();

private:
    std::shared_ptr<HttpTransfer> transfer_;
};

class HttpBackend {
public:
    virtual ~HttpBackend() = default;
    // The transfer's URL has been checked (http or https). The backend fills transfer->response when done.
    virtual void Start(std::shared_ptr<HttpTransfer> transfer) = 0;
    virtual void Cancel(uint64_t id) = 0;
    // Advances transfers without blocking; returns those that completed since the last call.
    virtual std::vector<std::shared_ptr<HttpTransfer>> Poll() = 0;
    virtual size_t ActiveCount() const = 0;
};

class Http {
public:
    // Without a backend set, the curl backend is created on first use.
    static void SetBackend(std::unique_ptr<HttpBackend> backend);
    static HttpBackend& Backend();
    // timeoutSeconds: whole seconds for the entire transfer, 0 for none. onComplete: see HttpOptions.
    static HttpRequest Get(std::string_view url, int timeoutSeconds = 0,
                           std::function<void(const HttpResponse&)> onComplete = {});
    // Completes finished transfers and runs their callbacks. Called once a frame by HttpModule.
    static void Poll();
    // True for well-formed http:// and https:// URLs with a host.
    static bool IsAllowedUrl(std::string_view url);
    // The URL as logs may show it: no user name or password, query or fragment (they may carry secrets), no
    // control characters, cut when long.
    static std::string ForLog(std::string_view url);
};

class HttpModule final : public Module {
public:
    void OnFrameBegin() override { Http::Poll(); }
};

}  // namespace engine
