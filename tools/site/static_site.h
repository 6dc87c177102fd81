#pragma once

#include "base/error.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// A static HTTPS server for a published folder: operators preview a release on their own machine before they upload
// it, and the demo world is served by it. It answers GET and HEAD (with byte ranges) for regular files inside the
// folder and nothing else.
namespace orvane::site {

// The file inside the folder that a request's decoded path names. Fails with "outside the served folder" for a
// path with a ".." element, a backslash, a colon or a NUL byte, or one that a link leads out of the folder, and with
// "not found" when nothing, or a folder, lies there. The query is not part of the path.
Result<std::filesystem::path> servedFile(const std::filesystem::path& folder, std::string_view requestPath);

// The Content-Type for a file name: JSON, ZIP, HTML, text and PNG by their extension, else octet-stream.
std::string contentTypeOf(const std::filesystem::path& file);

// What a web server tells a client to ask again with: an ETag made of the file's size and modification time, and
// that time as Last-Modified ("Sun, 06 Nov 1994 08:49:37 GMT"). Both change when the file does, so the launcher's
// addon update check and its resumed downloads see a preview as they see the real server.
struct Validators {
    std::string etag;
    std::string lastModified;
};
Validators validatorsOf(std::uintmax_t size, std::filesystem::file_time_type modified);

struct ServeOptions {
    std::filesystem::path folder;
    std::string address = "127.0.0.1";
    int port = 8443; // 0 picks a free port
    std::string certificatePem;
    std::string keyPem;
    // Receives one line per request: "GET /path 200".
    std::function<void(const std::string& line)> log;
};

class StaticSite {
public:
    // Binds the port; fails with "listen on <address>:<port>: ..." when it cannot, or when the certificate is
    // refused.
    static Result<std::unique_ptr<StaticSite>> bind(ServeOptions options);
    ~StaticSite();
    StaticSite(const StaticSite&) = delete;
    StaticSite& operator=(const StaticSite&) = delete;

    int port() const;
    // Serves until stop() is called from another thread.
    void serve();
    void stop();

private:
    struct State;
    explicit StaticSite(std::unique_ptr<State> s);
    std::unique_ptr<State> m_state;
};

} // namespace orvane::site
