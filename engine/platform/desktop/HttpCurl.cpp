// The desktop HTTP backend: libcurl's multi interface, advanced without blocking from Http::Poll.
#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/platform/Http.h"

namespace engine {
namespace {

// Following more redirects than this makes curl fail the transfer, which ClassifyCurlError turns
// into ConnectionError.
constexpr long kMaxRedirects = 5;
// 16 << 20 is 16,777,216 bytes. The count is of bytes after curl has undone any content encoding,
// because that is what the write callback receives.
constexpr size_t kMaxBodyBytes = 16u << 20;

// curl's global setup must come before its other calls; call_once keeps it to a single run even if
// backends are created on several threads.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// CURLE_WRITE_ERROR includes OnBody refusing an oversized body, so that case surfaces as
// DataProcessingError. Name lookup, connection and TLS failures take the default.
HttpResult ClassifyCurlError(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return HttpResult::Timeout;
        case CURLE_WRITE_ERROR:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_PARTIAL_FILE:
        case CURLE_FILESIZE_EXCEEDED:
        case CURLE_RECV_ERROR: return HttpResult::DataProcessingError;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: return HttpResult::InvalidUrl;
        default: return HttpResult::ConnectionError;
    }
}

// Start queues a transfer, and Poll both drives the network and hands back the finished ones. A
// transfer waits either in transfers_, attached to the multi handle, or in finishedEarly_ if its
// setup failed.
class CurlHttpBackend final : public HttpBackend {
public:
    CurlHttpBackend() {
        InitCurlOnce();
        multi_ = curl_multi_init();
    }
    ~CurlHttpBackend() override {
        // Easy handles have to leave the multi handle before that is cleaned up.
        for (auto& t : transfers_) Release(t);
        curl_multi_cleanup(multi_);
    }

    void Start(std::shared_ptr<HttpTransfer> transfer) override {
        // Allocated on its own because curl keeps pointers to the entry and its error buffer; they
        // must not move when the vector grows.
        auto entry = std::make_unique<Entry>();
        entry->transfer = std::move(transfer);
        CURL* easy = curl_easy_init();
        entry->easy = easy;
        if (!easy || !Configure(*entry)) {
            Fail(*entry->transfer, HttpResult::ConnectionError, "could not set up the transfer");
            // A setup failure is reported by the next Poll, like any other outcome, so callers
            // need only one path for results.
            finishedEarly_.push_back(entry->transfer);
            if (easy) curl_easy_cleanup(easy);
            return;
        }
        // Adding the handle sends nothing yet; work begins when Poll calls curl_multi_perform.
        curl_multi_add_handle(multi_, easy);
        transfers_.push_back(std::move(entry));
    }

    // A cancelled transfer is dropped without being returned by Poll, and an id not found in the
    // list is ignored.
    void Cancel(uint64_t id) override {
        auto it = std::find_if(transfers_.begin(), transfers_.end(),
                               [&](const auto& e) { return e->transfer->id == id; });
        if (it == transfers_.end()) return;
        Release(*it);
        transfers_.erase(it);
    }

    std::vector<std::shared_ptr<HttpTransfer>> Poll() override {
        std::vector<std::shared_ptr<HttpTransfer>> done = std::move(finishedEarly_);
        finishedEarly_.clear();
        int running = 0;
        // Does whatever can be done without waiting, and calls OnBody from inside, on the polling
        // thread.
        curl_multi_perform(multi_, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto it = std::find_if(transfers_.begin(), transfers_.end(),
                                   [&](const auto& e) { return e->easy == message->easy_handle; });
            if (it == transfers_.end()) continue;
            // This must come before Release: the message becomes invalid once its handle is
            // removed, and Complete still queries that handle.
            Complete(**it, message->data.result);
            done.push_back((*it)->transfer);
            Release(*it);
            transfers_.erase(it);
        }
        return done;
    }

    // Early failures count until Poll hands them over, so a caller that polls while this is
    // non-zero receives them.
    size_t ActiveCount() const override { return transfers_.size() + finishedEarly_.size(); }

private:
    struct Entry {
        std::shared_ptr<HttpTransfer> transfer;
        CURL* easy = nullptr;
        std::string body;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    // Returning fewer bytes than offered makes curl abort. With 16,777,000 bytes held, a chunk of
    // 216 fits exactly and one of 217 is refused.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* entry = static_cast<Entry*>(user);
        size_t bytes = size * count;
        if (entry->body.size() + bytes > kMaxBodyBytes) return 0;  // curl reports a write error
        entry->body.append(data, bytes);
        return bytes;
    }

    // A failed option doesn't stop the rest, but ok stays false and Start then discards the
    // handle.
    static bool Configure(Entry& entry) {
        CURL* easy = entry.easy;
        const HttpTransfer& t = *entry.transfer;
        bool ok = curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str()) == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
        // Redirects are limited separately, so a server can't send the transfer on to a file or
        // another scheme.
        ok &= curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
        // Keeps curl from using signals for timeouts, which would disturb a program with several
        // threads.
        ok &= curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK;
        // Zero or less sets no limit on the whole transfer.
        if (t.options.timeoutSeconds > 0) {
            ok &= curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(t.options.timeoutSeconds)) == CURLE_OK;
        }
        ok &= curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody) == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_WRITEDATA, &entry) == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, entry.errorBuffer) == CURLE_OK;
        return ok;
    }

    static void Fail(HttpTransfer& t, HttpResult result, std::string error) {
        t.response.result = result;
        t.response.error = std::move(error);
    }

    // The status stays 0 if no response arrived. On a curl error the partial body is left behind
    // in the entry and never reaches the response.
    static void Complete(Entry& entry, CURLcode code) {
        HttpResponse& r = entry.transfer->response;
        long status = 0;
        curl_easy_getinfo(entry.easy, CURLINFO_RESPONSE_CODE, &status);
        r.statusCode = status;
        char* finalUrl = nullptr;
        if (curl_easy_getinfo(entry.easy, CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl) {
            r.finalUrl = finalUrl;
        }
        if (code != CURLE_OK) {
            r.result = ClassifyCurlError(code);
            // The buffer holds curl's detailed text when it wrote one; otherwise the generic text
            // for the code is used.
            r.error = entry.errorBuffer[0] ? entry.errorBuffer : curl_easy_strerror(code);
            return;
        }
        r.body = std::move(entry.body);
        // curl treats an error status as a completed transfer, so it is sorted out here. A 404
        // becomes ProtocolError with its body kept, while 399 and below count as success.
        if (status >= 400) {
            r.result = HttpResult::ProtocolError;
            r.error = "HTTP status " + std::to_string(status);
        } else {
            r.result = HttpResult::Success;
        }
    }

    // Removes before cleaning up, as curl requires; clearing the pointer makes a second call
    // harmless.
    void Release(std::unique_ptr<Entry>& entry) {
        if (!entry->easy) return;
        curl_multi_remove_handle(multi_, entry->easy);
        curl_easy_cleanup(entry->easy);
        entry->easy = nullptr;
    }

    CURLM* multi_ = nullptr;
    std::vector<std::unique_ptr<Entry>> transfers_;
    std::vector<std::shared_ptr<HttpTransfer>> finishedEarly_;
};

}  // namespace

std::unique_ptr<HttpBackend> CreateCurlHttpBackend() { return std::make_unique<CurlHttpBackend>(); }

}  // namespace engine
