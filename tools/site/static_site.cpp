/*
 * Serves the regular files of one folder over HTTPS. StaticSite::bind parses the certificate and
 * key, installs a single GET handler and takes the port; serve then answers requests until stop is
 * called. For each request servedFile turns the URL path into a file inside the folder, and the
 * handler adds the validators and content type and streams the bytes. The server and its settings
 * live in State, which the StaticSite object owns.
 */
#include "site/static_site.h"

#include "base/time_stamp.h"

#include "base/paths.h"

#include <httplib.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace orvane::site {

namespace fs = std::filesystem;

namespace {

// The handler recognises this error by its text and answers 403, and 404 for any other. The text
// must therefore stay different from "not found".
const Error outsideFolder("outside the served folder");

// True when `inner` is `outer` or lies below it; both are canonical.
bool within(const fs::path& outer, const fs::path& inner)
{
    auto o = outer.begin();
    auto i = inner.begin();
    // Compares whole path elements, not characters: /srv/site2 is not within /srv/site, although
    // the strings share a beginning.
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *o != *i)
            return false;
    }
    return true;
}

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// The BIO reads straight from the string without copying it, so the string has to outlive the BIO.
std::unique_ptr<BIO, BioFree> memoryBio(const std::string& pem)
{
    return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

} // namespace

// Works in two stages: the text of the path is filtered element by element, then the resolved path
// is compared with the resolved folder. The second stage is needed because a symbolic link can
// lead outside without any ".." in the request.
Result<fs::path> servedFile(const fs::path& folder, std::string_view requestPath)
{
    fs::path file = folder;
    std::size_t start = 0;
    // Reaching the end counts as one more separator, hence the <=. For "/a/b" the elements are "",
    // "a" and "b"; start then becomes 5, past the size of 4, and the loop ends.
    while (start <= requestPath.size()) {
        std::size_t end = requestPath.find('/', start);
        if (end == std::string_view::npos)
            end = requestPath.size();
        const std::string_view element = requestPath.substr(start, end - start);
        start = end + 1;
        if (element.empty() || element == ".")
            continue;
        // The length of 3 is given because the set contains a NUL, at which a plain literal would
        // be cut off. On Windows a backslash separates folders and a colon can name a drive.
        if (element == ".." || element.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos)
            return Result<fs::path>::failure(outsideFolder);
        file /= pathFromUtf8(element);
    }

    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec)
        return Result<fs::path>::failure(Error("not found"));
    // Also fails for a file that does not exist, so a missing file is reported before the folder
    // check.
    const fs::path target = fs::canonical(file, ec);
    if (ec)
        return Result<fs::path>::failure(Error("not found"));
    if (!within(root, target))
        return Result<fs::path>::failure(outsideFolder);
    // A folder, the root included, is answered as not found: there is no listing and no index
    // page.
    if (!fs::is_regular_file(target, ec))
        return Result<fs::path>::failure(Error("not found"));
    return {target, {}};
}

std::string contentTypeOf(const fs::path& file)
{
    std::string extension = file.extension().string();
    // Lowers only A to Z, independent of the locale, so "A.ZIP" matches ".zip". A name without an
    // extension falls through to the general binary type.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    const std::pair<std::string_view, std::string_view> types[] = {
        {".json", "application/json"},         {".zip", "application/zip"}, {".html", "text/html; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"}, {".png", "image/png"},       {".md", "text/markdown; charset=utf-8"},
    };
    for (const auto& [known, type] : types)
        if (extension == known)
            return std::string(type);
    return "application/octet-stream";
}

Validators validatorsOf(std::uintmax_t size, fs::file_time_type modified)
{
    using namespace std::chrono;
    const auto when = time_point_cast<system_clock::duration>(file_clock::to_sys(modified));
    // Two 64-bit numbers in hex take at most 32 characters, so with the dash, the quotes and the
    // end mark 36 bytes suffice. A file of 3145728 bytes gets a tag beginning with "300000-. The
    // tag changes with the size or the modification time, not with the content as such.
    char etag[64];
    std::snprintf(etag, sizeof etag, "\"%llx-%llx\"", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(duration_cast<nanoseconds>(when.time_since_epoch()).count()));
    return {etag, httpDate(when)};
}

struct StaticSite::State {
    ServeOptions options;
    std::unique_ptr<httplib::SSLServer> server;
    int port = 0;
};

StaticSite::StaticSite(std::unique_ptr<State> s) : m_state(std::move(s)) {}

// The stop does not wait for serve to return. A thread still inside serve has to be joined before
// the object goes, since it uses the server held in State.
StaticSite::~StaticSite()
{
    stop();
}

Result<std::unique_ptr<StaticSite>> StaticSite::bind(ServeOptions options)
{
    const std::string where = "listen on " + options.address + ":" + std::to_string(options.port);
    const auto certBio = memoryBio(options.certificatePem);
    const auto keyBio = memoryBio(options.keyPem);
    // Both objects may be freed when this function returns, as OpenSSL takes its own reference
    // when the server's context is set up.
    std::unique_ptr<X509, X509Free> cert(certBio ? PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr)
                                                 : nullptr);
    std::unique_ptr<EVP_PKEY, KeyFree> key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr)
                                                  : nullptr);
    if (!cert || !key)
        return Result<std::unique_ptr<StaticSite>>::failure(Error(where + ": the certificate or its key is not PEM"));

    auto s = std::make_unique<State>();
    s->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    if (!s->server->is_valid())
        return Result<std::unique_ptr<StaticSite>>::failure(Error(where + ": the certificate does not match its key"));

    // The handler gets its own copy of the folder, because `options` is moved into the state
    // further down.
    const fs::path folder = options.folder;
    s->server->Get(".*", [folder](const httplib::Request& request, httplib::Response& response) {
        const Result<fs::path> file = servedFile(folder, request.path);
        if (!file.ok()) {
            response.status = file.error.text() == outsideFolder.text() ? 403 : 404;
            response.set_content(file.error.text() + "\n", "text/plain; charset=utf-8");
        } else {
            std::error_code ec;
            const std::uintmax_t size = fs::file_size(file.value, ec);
            if (ec) {
                response.status = 404;
                response.set_content("not found\n", "text/plain; charset=utf-8");
            } else {
                // Without a modification time the file is still served, only without the two
                // validator headers.
                const fs::file_time_type modified = fs::last_write_time(file.value, ec);
                if (!ec) {
                    const Validators validators = validatorsOf(size, modified);
                    response.set_header("ETag", validators.etag);
                    response.set_header("Last-Modified", validators.lastModified);
                }
                // Streamed from the file, so a large patch archive is never held in memory; httplib cuts the
                // requested byte ranges out of it.
                auto stream = std::make_shared<std::ifstream>(file.value, std::ios::binary);
                // The provider runs after this handler has returned, once per chunk, so the stream
                // is shared with the lambda to keep it open.
                response.set_content_provider(
                    static_cast<std::size_t>(size), contentTypeOf(file.value),
                    [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                        // Sends at most 256 KiB per call; httplib calls again with the next offset
                        // until the length is reached. A file of 3 MiB takes 12 full chunks.
                        std::vector<char> buffer(std::min<std::size_t>(length, 256 * 1024));
                        // A read that met the end of the file leaves the stream in a failed state,
                        // in which the next seek would do nothing.
                        stream->clear();
                        stream->seekg(static_cast<std::streamoff>(offset));
                        stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                        const std::streamsize got = stream->gcount();
                        // Nothing read means that the file became shorter or unreadable after its
                        // size was announced; returning false ends the transfer.
                        if (got <= 0)
                            return false;
                        return sink.write(buffer.data(), static_cast<std::size_t>(got));
                    });
            }
        }
    });
    if (options.log)
        s->server->set_logger([log = options.log](const httplib::Request& request, const httplib::Response& response) {
            log(request.method + " " + request.path + " " + std::to_string(response.status));
        });

#ifndef _WIN32
    // httplib's own choice here is SO_REUSEPORT, with which a second server binds a port another already listens
    // on and the two take turns answering. SO_REUSEADDR alone still rebinds a port a stopped server left behind.
    // (On Windows httplib already asks for exclusive use.)
    s->server->set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
#endif
    // For port 0 the system chooses, and the chosen number is kept for port() to report.
    if (options.port == 0) {
        s->port = s->server->bind_to_any_port(options.address);
        if (s->port <= 0)
            return Result<std::unique_ptr<StaticSite>>::failure(Error(where + ": no free port"));
    } else {
        if (!s->server->bind_to_port(options.address, options.port))
            return Result<std::unique_ptr<StaticSite>>::failure(
                Error(where + ": the port is already in use (another server listens there: stop it or choose "
                              "another port) or the address is not one of this machine's"));
        s->port = options.port;
    }
    // Moved only now, since the address, port and log were still needed above.
    s->options = std::move(options);
    return {std::unique_ptr<StaticSite>(new StaticSite(std::move(s))), {}};
}

int StaticSite::port() const
{
    return m_state->port;
}

// Blocks the calling thread until stop is called from another one. The port is already taken by
// then, as bind returns an object only after that succeeded.
void StaticSite::serve()
{
    m_state->server->listen_after_bind();
}

void StaticSite::stop()
{
    if (m_state && m_state->server)
        m_state->server->stop();
}

} // namespace orvane::site
