#include "core/download/download.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/crypto/sha256.h"
#include "platform/memory.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvane {

Error ProgressReader::read(std::string_view chunk, const std::function<Error(std::string_view)>& sink)
{
    Error e = sink ? sink(chunk) : Error();
    if (!chunk.empty()) {
        m_downloaded += static_cast<std::int64_t>(chunk.size());
        if (m_progress)
            m_progress(m_downloaded);
    }
    return e;
}

namespace {

// Hashes a growing buffer on a second thread while the body arrives, so a large file is verified almost as soon
// as its last byte is in. The buffer may only move (grow past its capacity) while the hasher has caught up.
//
// The body arrives in pieces of one TLS record (16 KiB). Handing each one over on its own woke the hasher thousands
// of times per file, and on two cores those switches took time from the transfer itself; the pieces are handed
// over in batches instead.
class BackgroundHasher {
public:
    BackgroundHasher() : m_thread([this] { run(); }) {}
    ~BackgroundHasher()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    BackgroundHasher(const BackgroundHasher&) = delete;
    BackgroundHasher& operator=(const BackgroundHasher&) = delete;

    // Appends a piece to the buffer; the hasher gets it with the batch it completes.
    void append(std::string& buffer, std::string_view chunk)
    {
        if (buffer.size() + chunk.size() > buffer.capacity())
            waitUntilCaughtUp();
        buffer.append(chunk);
        if (buffer.size() - m_handedOver >= handOverBytes)
            handOver(buffer);
    }

    // The digest of the buffer, which holds everything appended, as 64 lower-case hexadecimal digits.
    std::string finishHex(const std::string& buffer)
    {
        handOver(buffer);
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_wake.notify_all();
        m_thread.join();
        return m_sha.finishHex();
    }

private:
    // Large enough that waking the hasher is rare, small enough that it stays close behind the transfer.
    static constexpr std::size_t handOverBytes = std::size_t{1} << 20;

    void handOver(const std::string& buffer)
    {
        {
            std::lock_guard lock(m_mutex);
            // The hasher reads the bytes through this pointer, never through the string another thread appends to.
            m_base = buffer.data();
            m_published = buffer.size();
        }
        m_handedOver = buffer.size();
        m_wake.notify_all();
    }

    void waitUntilCaughtUp()
    {
        std::unique_lock lock(m_mutex);
        m_caughtUp.wait(lock, [this] { return m_hashed == m_published; });
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_hashed < m_published || m_closed; });
            if (m_hashed == m_published) {
                if (m_closed)
                    return;
                continue;
            }
            const char* data = m_base + m_hashed;
            const std::size_t n = m_published - m_hashed;
            lock.unlock();
            m_sha.update(data, n);
            lock.lock();
            m_hashed += n;
            if (m_hashed == m_published)
                m_caughtUp.notify_all();
        }
    }

    const char* m_base = nullptr;
    Sha256 m_sha;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_caughtUp;
    std::size_t m_published = 0;
    std::size_t m_hashed = 0;
    std::size_t m_handedOver = 0; // only the appending thread reads and writes it
    bool m_closed = false;
    std::thread m_thread;
};

} // namespace

Result<std::string> downloadVerifiedWithProgress(const ServiceConfig& config, const std::string& url,
                                                 const std::string& sha256, std::int64_t size, const std::string& label,
                                                 const ByteProgress& progress, const CancelSignal& cancel)
{
    using R = Result<std::string>;
    std::string bytes;

    HttpRequest request;
    request.Url = url;
    request.Timeout = config.DownloadTimeout;
    request.MaxBody = maxDownloadBytes;
    request.Trust = trustOf(config);
    request.Cancel = &cancel;
    request.WantBody = [&bytes, size](const HttpResponse& r) {
        if (r.StatusCode != 200)
            return false;
        // One allocation for the announced size, so a 100 MiB file does not pass through doubling buffers, on large
        // pages where the system offers them: faulting in fresh memory one small page at a time cost more than
        // receiving and decrypting the bytes that fill it.
        const std::int64_t expected = r.ContentLength >= 0 ? std::min(r.ContentLength, size) : size;
        if (expected > 0 && expected <= maxDownloadBytes) {
            bytes.reserve(static_cast<std::size_t>(expected));
            platform::preferLargePages(bytes.data(), bytes.capacity());
        }
        return true;
    };

    BackgroundHasher hasher;
    const auto collect = [&bytes, &hasher](std::string_view chunk) {
        hasher.append(bytes, chunk);
        return Error();
    };
    ProgressReader counter(progress);
    const Result<HttpResponse> response =
        httpGet(request, progress ? BodySink([&](std::string_view chunk) { return counter.read(chunk, collect); })
                                  : BodySink(collect));
    if (!response.ok())
        return R::failure(Error::wrap("download " + label, response.error));
    if (response.value.StatusCode != 200)
        return R::failure(Error("download " + label + ": server returned " + response.value.Status));

    const auto received = static_cast<std::int64_t>(bytes.size());
    if (received != size)
        return R::failure(Error("download " + label + ": expected " + std::to_string(size) + " bytes, received " +
                                std::to_string(received)));
    if (!equalsIgnoreAsciiCase(hasher.finishHex(bytes), sha256))
        return R::failure(Error("download " + label + " failed SHA-256 verification"));
    return {std::move(bytes), {}};
}

Result<std::vector<DownloadedFile>> downloadManifestFilesWithDetailedProgress(const ServiceConfig& config,
                                                                              const Manifest& manifest,
                                                                              const ProgressCallback& progress,
                                                                              const CancelSignal& cancel)
{
    using R = Result<std::vector<DownloadedFile>>;
    std::int64_t total = 0;
    for (const ManifestFile& file : manifest.Files)
        total += file.Size;

    std::vector<DownloadedFile> files;
    files.reserve(manifest.Files.size());
    std::int64_t completed = 0;
    const std::size_t n = manifest.Files.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (Error e = cancel.check(); e.failed())
            return R::failure(e);
        const ManifestFile& file = manifest.Files[i];
        const std::string message = "Downloading update file " + std::to_string(i + 1) + " of " + std::to_string(n) +
                                    ": " + fileNameOf(file.Path);
        report(progress, message, completed, total);
        ByteProgress perFile;
        if (progress)
            perFile = [&](std::int64_t received) { report(progress, message, completed + received, total); };
        Result<std::string> bytes =
            downloadVerifiedWithProgress(config, file.URL, file.SHA256, file.Size, file.Path, perFile, cancel);
        if (!bytes.ok())
            return R::failure(bytes.error);
        files.push_back({file, std::move(bytes.value)});
        completed += file.Size;
    }
    return {std::move(files), {}};
}

std::string fileNameOf(std::string_view manifestPath)
{
    // From the cleaned path: "Interface/AddOns/Orvane/x.lua/" names x.lua too.
    const std::string cleaned = cleanWindowsPath(manifestPath);
    const std::size_t slash = cleaned.find_last_of('\\');
    return slash == std::string::npos ? cleaned : cleaned.substr(slash + 1);
}

} // namespace orvane
