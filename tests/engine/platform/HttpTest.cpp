#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/TempFolder.h"

#include "support/LocalHttpServer.h"
#include "engine/core/Log.h"
#include "engine/platform/Http.h"
#include "engine/platform/desktop/DesktopBackends.h"
#include "engine/platform/testing/ScriptedHttpBackend.h"

using namespace engine;
using testing_support::LocalHttpServer;

namespace {

class CurlHttp : public ::testing::Test {
protected:
    void SetUp() override {
        Http::SetBackend(CreateCurlHttpBackend());
        server_.SetRoute("/generate_204", {204, "", "", false});
        server_.SetRoute("/fail", {500, "", "oops", false});
        server_.SetRoute("/missing", {404, "", "", false});
        server_.SetRoute("/hello", {200, "", "hello", false});
        server_.SetRoute("/moved", {302, "Location: /hello\r\n", "", false});
        server_.SetRoute("/loop", {302, "Location: /loop\r\n", "", false});
        server_.SetRoute("/hang", {200, "", "", true});
        server_.SetRoute("/to-file", {302, "Location: file:///etc/passwd\r\n", "", false});
    }
    void TearDown() override { Http::SetBackend(nullptr); }

    // Polls as the main loop would, until the request is done (or 10 s pass).
    static void WaitFor(const HttpRequest& request) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
            Http::Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    LocalHttpServer server_;
    LogCapture log_;
};

TEST_F(CurlHttp, FinalStatusDecidesTheResult) {
    struct Case {
        const char* path;
        HttpResult result;
        long status;
        const char* body;
    };
    const Case cases[] = {
        {"/generate_204", HttpResult::Success, 204, ""},
        {"/hello", HttpResult::Success, 200, "hello"},
        {"/moved", HttpResult::Success, 200, "hello"},  // redirect followed
        {"/fail", HttpResult::ProtocolError, 500, "oops"},
        {"/missing", HttpResult::ProtocolError, 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpRequest request = Http::Get(server_.Url(c.path), 5);
        WaitFor(request);
        EXPECT_EQ(request.Result(), c.result) << request.Response().error;
        EXPECT_EQ(request.StatusCode(), c.status);
        EXPECT_EQ(request.Succeeded(), c.result == HttpResult::Success);
        EXPECT_EQ(request.Response().body, c.body);
    }
    HttpRequest moved = Http::Get(server_.Url("/moved"), 5);
    WaitFor(moved);
    EXPECT_EQ(moved.Response().finalUrl, server_.Url("/hello"));
}

TEST_F(CurlHttp, RedirectsStopAfterFiveAndNeverLeaveHttp) {
    HttpRequest loop = Http::Get(server_.Url("/loop"), 5);
    WaitFor(loop);
    EXPECT_EQ(loop.Result(), HttpResult::ConnectionError);
    EXPECT_EQ(server_.RequestCount(), 6);  // the first request and five redirects

    HttpRequest toFile = Http::Get(server_.Url("/to-file"), 5);
    WaitFor(toFile);
    EXPECT_FALSE(toFile.Succeeded());
    EXPECT_TRUE(toFile.Response().body.empty());
}

TEST_F(CurlHttp, AnUnansweredRequestTimesOut) {
    auto start = std::chrono::steady_clock::now();
    HttpRequest request = Http::Get(server_.Url("/hang"), 1);
    WaitFor(request);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(request.Result(), HttpResult::Timeout);
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 5.0);
}

TEST_F(CurlHttp, ARefusedConnectionIsAConnectionError) {
    HttpRequest request =
        Http::Get("http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/", 2);
    WaitFor(request);
    EXPECT_EQ(request.Result(), HttpResult::ConnectionError);
    EXPECT_EQ(request.StatusCode(), 0);
    EXPECT_FALSE(request.Response().error.empty());
}

TEST_F(CurlHttp, CompletionCallbackRunsOnceFromPoll) {
    int calls = 0;
    long status = 0;
    HttpRequest request = Http::Get(server_.Url("/generate_204"), 5, [&](const HttpResponse& r) {
        ++calls;
        status = r.statusCode;
    });
    EXPECT_EQ(calls, 0);  // never inside Get
    WaitFor(request);
    Http::Poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, 204);
}

TEST_F(CurlHttp, CancelAndDestroyAbortTheTransfer) {
    bool called = false;
    {
        HttpRequest dropped = Http::Get(server_.Url("/hang"), 5, [&](const HttpResponse&) { called = true; });
        Http::Poll();
    }
    EXPECT_EQ(Http::Backend().ActiveCount(), 0u);

    HttpRequest cancelled = Http::Get(server_.Url("/hang"), 5);
    Http::Poll();
    cancelled.Cancel();
    EXPECT_TRUE(cancelled.IsDone());
    EXPECT_EQ(cancelled.Result(), HttpResult::Cancelled);
    EXPECT_EQ(Http::Backend().ActiveCount(), 0u);
    for (int i = 0; i < 20; ++i) Http::Poll();
    EXPECT_FALSE(called);
}

// A TLS server with a self-signed certificate (openssl's test server), stopped with the object.
class UntrustedTlsServer {
public:
    explicit UntrustedTlsServer(const std::filesystem::path& folder) : port_(LocalHttpServer::ClosedPort()) {
        std::string key = (folder / "key.pem").string(), cert = (folder / "cert.pem").string();
        std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                           "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            std::string accept = "127.0.0.1:" + std::to_string(port_);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-cert",
                   cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ready_ = WaitUntilListening();
    }
    ~UntrustedTlsServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Ready() const { return ready_; }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    bool WaitUntilListening() {
        for (int attempt = 0; attempt < 200; ++attempt) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(port_));
            bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(fd);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int port_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

TEST_F(CurlHttp, AnUntrustedCertificateIsRefused) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl tool to make a certificate";
    testing_support::TempFolder folder;
    UntrustedTlsServer server(folder.Path());
    ASSERT_TRUE(server.Ready());
    HttpRequest request = Http::Get(server.Url(), 5);
    WaitFor(request);
    EXPECT_EQ(request.Result(), HttpResult::ConnectionError);
    EXPECT_NE(request.Response().error.find("certificate"), std::string::npos) << request.Response().error;
}

TEST(HttpUrls, OnlyHttpAndHttpsWithAHostAreSent) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/generate_204", true},
        {"HTTP://example.com", true},
        {"http://user@host:8080/x?y#z", true},
        {"http://[::1]:80/", true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"http://", false},
        {"http:///path", false},
        {"https://exa mple.com", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Http::IsAllowedUrl(c.url), c.allowed) << c.url;

    auto backend = std::make_unique<ScriptedHttpBackend>();
    ScriptedHttpBackend* scripted = backend.get();
    Http::SetBackend(std::move(backend));
    LogCapture log;
    HttpRequest refused = Http::Get("file:///etc/passwd");
    EXPECT_TRUE(refused.IsDone());
    EXPECT_EQ(refused.Result(), HttpResult::InvalidUrl);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(scripted->Requested().empty());
    Http::SetBackend(nullptr);
}

TEST(HttpUrls, LogsNeverShowCredentialsOrQueries) {
    struct Case {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"https://example.com/generate_204", "https://example.com/generate_204"},
        {"https://user:secret@example.com/x", "https://***@example.com/x"},
        {"https://example.com/cb?token=abc#frag", "https://example.com/cb?..."},
        {"ftp://me:pw@host/file", "ftp://***@host/file"},
        {"mailto:someone@example.com?subject=hi", "mailto:..."},
        {"example.com", "(not a URL)"},
        {"http://x/\r\nerror: forged line", "http://x/\\r\\nerror: forged line"},
        {"java\nscript:alert(1)", "java\\nscript:..."},
    };
    for (const Case& c : cases) EXPECT_EQ(Http::ForLog(c.url), c.shown) << c.url;
    EXPECT_EQ(Http::ForLog("https://example.com/" + std::string(5000, 'a')),
              "https://example.com/" + std::string(180, 'a') + "... (5020 bytes)");
}

TEST(ScriptedHttp, AnswersAfterTheScriptedNumberOfPolls) {
    auto backend = std::make_unique<ScriptedHttpBackend>();
    backend->SetStatus("https://probe.test/generate_204", 204, 2);
    backend->SetStatus("https://probe.test/fail", 500);
    Http::SetBackend(std::move(backend));

    HttpRequest ok = Http::Get("https://probe.test/generate_204");
    HttpRequest fail = Http::Get("https://probe.test/fail");
    HttpRequest unknown = Http::Get("https://probe.test/other");
    Http::Poll();
    EXPECT_FALSE(ok.IsDone());
    EXPECT_EQ(fail.Result(), HttpResult::ProtocolError);
    EXPECT_EQ(unknown.Result(), HttpResult::Timeout);
    Http::Poll();
    Http::Poll();
    EXPECT_TRUE(ok.Succeeded());
    EXPECT_EQ(ok.StatusCode(), 204);
    Http::SetBackend(nullptr);
}

}  // namespace
