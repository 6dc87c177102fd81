#include "core/download/download.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/crypto/sha256.h"
#include "core/progress/transfer.h"
#include "platform/files.h"
#include "platform/local_paths.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace orvane {

namespace fs = std::filesystem;

std::filesystem::path partialFileFor(const std::filesystem::path& folder, std::string_view sha256)
{
    if (!isHexSha256(sha256))
        return {};
    return folder / pathFromUtf8(std::string(partialPrefix) + asciiLower(sha256) + std::string(partialSuffix));
}

std::filesystem::path validatorFileFor(const std::filesystem::path& partial)
{
    if (partial.empty())
        return {};
    fs::path file = partial;
    file.replace_extension(pathFromUtf8(std::string(validatorSuffix)));
    return file;
}

void removePartial(const std::filesystem::path& partial)
{
    if (partial.empty())
        return;
    std::error_code ec;
    fs::remove(partial, ec);
    fs::remove(validatorFileFor(partial), ec);
}

namespace {

// Marks an answer of the server worth asking again (HTTP 5xx).
const ErrorKind serverBusyKind{"server busy"};
// Marks an answer that shows the kept part of a file cannot be resumed: start again from the first byte.
const ErrorKind startOverKind{"start over"};
// Marks a body that went on past the file's signed size.
const ErrorKind tooLongKind{"body too long"};

} // namespace

Error checkDownloadDigest(const std::string& label, std::string_view sha256)
{
    if (isHexSha256(sha256))
        return {};
    return Error("download " + label + ": invalid SHA-256 digest " + quote(sha256));
}

bool isTransientDownloadFailure(const Error& error)
{
    return error.is(httpTimeoutKind) || error.is(httpConnectionLostKind) || error.is(serverBusyKind);
}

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

// Writes a download's bytes to its partial file and hashes them on a thread of its own, so the transfer never
// waits for the disk or the digest. The receiving thread fills blocks and hands them over, a few at most in
// flight, so memory stays small whatever the file's size.
//
// The body arrives in pieces of one TLS record (16 KiB) or of curl's buffer; handing each one over on its own woke
// the writer thousands of times per file, and on two cores those switches took time from the transfer itself.
class PartialWriter {
public:
    explicit PartialWriter(std::unique_ptr<platform::GrowingFile> file)
        : m_file(std::move(file)), m_sha(std::make_unique<Sha256>()), m_thread([this] { run(); })
    {
        m_block.reserve(blockBytes);
    }
    ~PartialWriter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    PartialWriter(const PartialWriter&) = delete;
    PartialWriter& operator=(const PartialWriter&) = delete;

    // Hashes what the file already holds; called before any append. Returns the number of bytes kept.
    Result<std::int64_t> hashKept()
    {
        std::string buffer(blockBytes, '\0');
        std::int64_t kept = 0;
        for (;;) {
            const Result<std::size_t> n = m_file->read(buffer.data(), buffer.size());
            if (!n.ok())
                return Result<std::int64_t>::failure(n.error);
            if (n.value == 0)
                return {kept, {}};
            m_sha->update(buffer.data(), n.value);
            kept += static_cast<std::int64_t>(n.value);
        }
    }

    Error append(std::string_view chunk)
    {
        while (!chunk.empty()) {
            const std::size_t take = std::min(chunk.size(), blockBytes - m_block.size());
            m_block.append(chunk.substr(0, take));
            chunk.remove_prefix(take);
            if (m_block.size() == blockBytes) {
                if (Error e = handOver(); e.failed())
                    return e;
            }
        }
        std::lock_guard lock(m_mutex);
        return m_error;
    }

    // Empties the file and the digest: the server sent the whole file in answer to a range request.
    Error restart()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_writing; });
        m_block.clear();
        if (m_error.failed())
            return m_error;
        m_sha = std::make_unique<Sha256>();
        m_error = m_file->truncate();
        return m_error;
    }

    // Writes out what is still held and closes the file; with `digest`, flushes it to the disk first and returns
    // the digest of every byte of the file.
    Result<std::string> finish(bool digest)
    {
        Error e = handOver();
        {
            std::unique_lock lock(m_mutex);
            m_idle.wait(lock, [this] { return m_queue.empty() && !m_writing; });
            if (e.ok())
                e = m_error;
        }
        if (e.ok() && digest)
            e = m_file->flushToDisk();
        const Error closed = m_file->close();
        if (e.ok())
            e = closed;
        if (e.failed())
            return Result<std::string>::failure(e);
        return {digest ? m_sha->finishHex() : std::string(), {}};
    }

private:
    static constexpr std::size_t blockBytes = std::size_t{1} << 18;
    static constexpr std::size_t blocksInFlight = 8;
    static constexpr std::size_t writebackBytes = std::size_t{8} << 20;

    Error handOver()
    {
        if (m_block.empty())
            return {};
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.size() < blocksInFlight; });
        if (m_error.failed())
            return m_error;
        m_queue.push_back(std::exchange(m_block, std::string()));
        lock.unlock();
        m_block.reserve(blockBytes);
        m_wake.notify_all();
        return {};
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_closed; });
            if (m_queue.empty())
                return;
            std::string block = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = true;
            const bool failed = m_error.failed();
            lock.unlock();
            Error e;
            if (!failed) {
                e = m_file->append(block);
                if (e.ok())
                    m_sha->update(block);
                // The disk takes the bytes while more arrive, so the flush before the install is short.
                m_unsynced += block.size();
                if (m_unsynced >= writebackBytes) {
                    m_unsynced = 0;
                    m_file->startWriteback();
                }
            }
            lock.lock();
            m_writing = false;
            if (e.failed() && m_error.ok())
                m_error = e;
            m_idle.notify_all();
        }
    }

    std::unique_ptr<platform::GrowingFile> m_file;
    std::unique_ptr<Sha256> m_sha; // replaced only while the writer is idle
    std::string m_block;           // only the receiving thread touches it

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::string> m_queue;
    bool m_writing = false;
    std::size_t m_unsynced = 0; // only the writing thread reads and writes it
    bool m_closed = false;
    Error m_error;
    std::thread m_thread;
};

std::string readValidator(const fs::path& partial)
{
    const Result<std::string> text = platform::readWholeFile(validatorFileFor(partial));
    return text.ok() ? std::string(trimSpace(text.value)) : std::string();
}

// The validator that binds a range request to the bytes already kept: a strong ETag, else the modification date.
std::string validatorOf(const HttpResponse& response)
{
    if (!response.ETag.empty() && response.ETag.rfind("W/", 0) != 0)
        return response.ETag;
    return response.LastModified;
}

// "bytes 100-199/200" starts at `from` and covers the file to its last byte.
bool rangeContinues(std::string_view contentRange, std::int64_t from, std::int64_t size)
{
    return contentRange ==
           "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" + std::to_string(size);
}

// One try: resumes what the partial file holds, or starts it.
Error attempt(const ServiceConfig& config, const DownloadTarget& target, const DownloadEvents& events,
              const CancelSignal& cancel, std::int64_t& received)
{
    const std::string context = "download " + target.Label;
    std::error_code ec;
    std::int64_t kept = 0;
    if (fs::is_regular_file(target.Partial, ec)) {
        const std::uintmax_t size = fs::file_size(target.Partial, ec);
        kept = ec ? -1 : static_cast<std::int64_t>(size);
    }
    if (kept < 0 || kept > target.Size) {
        removePartial(target.Partial);
        kept = 0;
    }

    Result<std::unique_ptr<platform::GrowingFile>> file = platform::GrowingFile::open(target.Partial, kept == 0);
    if (!file.ok())
        return Error::wrap(context, file.error);
    PartialWriter writer(std::move(file.value));
    if (kept > 0) {
        const Result<std::int64_t> hashed = writer.hashKept();
        if (!hashed.ok())
            return Error::wrap(context, hashed.error);
        kept = hashed.value;
    }
    if (events.Bytes)
        events.Bytes(kept, received);

    std::int64_t held = kept;
    const auto sizeMismatch = [&] {
        removePartial(target.Partial);
        return Error(context + ": expected " + std::to_string(target.Size) + " bytes, received " +
                     std::to_string(held));
    };
    const auto checked = [&](Result<std::string> digest) -> Error {
        if (!digest.ok()) {
            removePartial(target.Partial);
            return Error::wrap(context, digest.error);
        }
        if (held != target.Size)
            return sizeMismatch();
        if (!equalsIgnoreAsciiCase(digest.value, target.SHA256)) {
            removePartial(target.Partial);
            return Error(context + " failed SHA-256 verification", kept > 0 ? &startOverKind : nullptr);
        }
        return {};
    };
    // A file kept whole from an earlier try needs no request.
    if (kept == target.Size && kept > 0)
        return checked(writer.finish(true));

    HttpRequest request;
    request.Url = target.Url;
    request.Timeout = std::chrono::milliseconds(0);
    request.StallTimeout = config.DownloadStall;
    request.Floor = config.DownloadFloor;
    request.Trust = trustOf(config);
    request.Cancel = &cancel;
    if (events.Bytes)
        request.Tick = [&] { events.Bytes(held, received); };
    const std::string validator = kept > 0 ? readValidator(target.Partial) : std::string();
    if (kept > 0) {
        request.Headers.emplace_back("Range", "bytes=" + std::to_string(kept) + "-");
        if (!validator.empty())
            request.Headers.emplace_back("If-Range", validator);
    }
    bool resumable = true;
    Error restartError;
    request.WantBody = [&](const HttpResponse& r) {
        if (r.StatusCode == 206) {
            if (kept == 0 || !rangeContinues(r.ContentRange, kept, target.Size)) {
                resumable = false;
                return false;
            }
        } else if (r.StatusCode == 200) {
            if (kept > 0) {
                // The server ignored the range, or the file changed since the kept part arrived: start over.
                restartError = writer.restart();
                if (restartError.failed())
                    return false;
                held = kept = 0;
            }
        } else {
            return false;
        }
        const std::string fresh = validatorOf(r);
        if (fresh.empty())
            fs::remove(validatorFileFor(target.Partial), ec);
        else if (fresh != validator)
            (void)platform::replaceWholeFile(validatorFileFor(target.Partial), fresh, 0644);
        return true;
    };
    // The body is read up to the signed size and one byte more, whether it continues the kept part or, ignoring the
    // range, brings the whole file again: the byte more shows a longer body, which ends the request at once.
    const BodySink sink = [&](std::string_view chunk) {
        const std::int64_t room = target.Size + 1 - held;
        if (static_cast<std::int64_t>(chunk.size()) > room)
            chunk = chunk.substr(0, static_cast<std::size_t>(room));
        Error e = writer.append(chunk);
        held += static_cast<std::int64_t>(chunk.size());
        received += static_cast<std::int64_t>(chunk.size());
        if (events.Bytes)
            events.Bytes(held, received);
        if (e.ok() && held > target.Size)
            return Error(context + ": body longer than the file", &tooLongKind);
        return e;
    };
    const Result<HttpResponse> response = httpGet(request, sink);
    if (restartError.failed()) {
        (void)writer.finish(false);
        removePartial(target.Partial);
        return Error::wrap(context, restartError);
    }
    if (!response.ok() && response.error.is(tooLongKind)) {
        (void)writer.finish(false);
        return sizeMismatch();
    }
    if (!response.ok()) {
        // What arrived stays for the next try, unless the disk refused it.
        if (!writer.finish(false).ok())
            removePartial(target.Partial);
        return Error::wrap(context, response.error);
    }
    const int status = response.value.StatusCode;
    if (status == 416 || (status == 206 && !resumable)) {
        (void)writer.finish(false);
        removePartial(target.Partial);
        return Error(context + ": server returned " + response.value.Status, &startOverKind);
    }
    if (status != 200 && status != 206) {
        (void)writer.finish(false);
        return Error(context + ": server returned " + response.value.Status,
                     status >= 500 && status <= 599 ? &serverBusyKind : nullptr);
    }
    return checked(writer.finish(true));
}

// Waits, honouring a cancel request within a tenth of a second, and tells the time left about once a second.
Error pause(std::chrono::milliseconds wait, const CancelSignal& cancel,
            const std::function<void(std::chrono::milliseconds)>& waiting)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + wait;
    auto nextTelling = Clock::now();
    for (auto now = nextTelling; now < end; now = Clock::now()) {
        if (Error e = cancel.check(); e.failed())
            return e;
        if (waiting && now >= nextTelling) {
            nextTelling = now + std::chrono::seconds(1);
            waiting(std::chrono::ceil<std::chrono::milliseconds>(end - now));
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(100), end - now));
    }
    return cancel.check();
}

DownloadHoldReason holdReasonOf(const Error& transientFailure)
{
    if (transientFailure.is(serverBusyKind))
        return DownloadHoldReason::busy;
    if (transientFailure.is(httpConnectionLostKind))
        return DownloadHoldReason::connectionLost;
    return DownloadHoldReason::noAnswer;
}

} // namespace

Error downloadVerifiedWithProgress(const ServiceConfig& config, const DownloadTarget& target,
                                   const DownloadEvents& events, const CancelSignal& cancel)
{
    // The digest names the partial file, which must never be made from text that could name another.
    if (Error e = checkDownloadDigest(target.Label, target.SHA256); e.failed())
        return e;
    const int retries = static_cast<int>(config.DownloadRetryWaits.size());
    int retry = 0;
    bool startedOver = false;
    std::int64_t received = 0;
    for (;;) {
        if (Error e = cancel.check(); e.failed())
            return Error::wrap("download " + target.Label, e);
        Error e = attempt(config, target, events, cancel, received);
        if (e.ok() || e.is(cancelledKind))
            return e;
        if (e.is(startOverKind) && !startedOver) {
            startedOver = true;
            removePartial(target.Partial);
            continue;
        }
        if (!isTransientDownloadFailure(e) || retry >= retries)
            return e;
        ++retry;
        if (events.Retrying)
            events.Retrying(retry, retries, e);
        if (Error stopped =
                pause(config.DownloadRetryWaits[static_cast<std::size_t>(retry - 1)], cancel, events.Waiting);
            stopped.failed())
            return Error::wrap("download " + target.Label, stopped);
    }
}

namespace {

// What a batch shows while it downloads: the transfer's figures while bytes flow, and why it waits and what follows
// from the moment none arrive for a while, or a try fails, until bytes arrive again.
class BatchReports {
public:
    using Clock = TransferMeter::Clock;

    BatchReports(const ServiceConfig& config, const ProgressCallback& progress, std::int64_t total)
        : m_progress(progress), m_total(total),
          m_quietAfter(std::min<std::chrono::milliseconds>(config.DownloadStall / 4, std::chrono::seconds(5))),
          m_retries(static_cast<int>(config.DownloadRetryWaits.size())), m_lastByte(Clock::now())
    {
    }

    void startFile(std::string message, std::int64_t done)
    {
        m_message = std::move(message);
        m_done = done;
        show();
    }

    // `received` counts the batch's bytes over the network, the files before this one included.
    void bytes(std::int64_t done, std::int64_t received)
    {
        const Clock::time_point now = Clock::now();
        m_done = done;
        if (received > m_received) {
            m_received = received;
            m_lastByte = now;
            m_hold.reset();
        } else if (m_hold && m_hold->retry > 0) {
            m_hold->secondsToRetry = -1; // the wait is over: the try runs
        } else if (!m_hold && now - m_lastByte >= m_quietAfter) {
            m_hold = DownloadHold{DownloadHoldReason::noAnswer, 0, m_retries};
        }
        if (now - m_lastSample >= std::chrono::milliseconds(200)) {
            m_meter.add(m_received, now);
            m_lastSample = now;
        }
        show();
    }

    // Shown by the wait that follows, or by the try once it reports.
    void retrying(int retry, int retries, DownloadHoldReason reason) { m_hold = DownloadHold{reason, retry, retries}; }

    void waiting(std::chrono::milliseconds left)
    {
        if (!m_hold)
            return;
        m_hold->secondsToRetry = std::chrono::ceil<std::chrono::seconds>(left).count();
        show();
    }

private:
    void show()
    {
        if (m_hold) {
            report(m_progress, m_message, m_done, m_total, holdText(*m_hold), holdBriefText(*m_hold));
            return;
        }
        const double speed = m_meter.bytesPerSecond();
        report(m_progress, m_message, m_done, m_total, transferText(m_done, m_total, speed),
               transferBriefText(m_done, m_total, speed));
    }

    const ProgressCallback& m_progress;
    const std::int64_t m_total;
    const std::chrono::milliseconds m_quietAfter;
    const int m_retries;
    std::string m_message;
    std::int64_t m_done = 0;
    std::int64_t m_received = 0;
    Clock::time_point m_lastByte;
    Clock::time_point m_lastSample;
    TransferMeter m_meter;
    std::optional<DownloadHold> m_hold;
};

} // namespace

Result<std::vector<DownloadedFile>> downloadManifestFilesWithDetailedProgress(const ServiceConfig& config,
                                                                              const std::vector<ManifestFile>& files,
                                                                              const std::filesystem::path& clientRoot,
                                                                              const ProgressCallback& progress,
                                                                              const CancelSignal& cancel)
{
    using R = Result<std::vector<DownloadedFile>>;
    std::int64_t total = 0;
    for (const ManifestFile& file : files) {
        // Before any folder or file of the batch is made.
        if (Error e = checkDownloadDigest(file.Path, file.SHA256); e.failed())
            return R::failure(e);
        total += file.Size;
    }

    std::vector<DownloadedFile> downloaded;
    downloaded.reserve(files.size());
    std::int64_t completed = 0;
    std::int64_t receivedBefore = 0; // over the network, by the files before this one
    BatchReports reports(config, progress, total);
    const std::size_t n = files.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (Error e = cancel.check(); e.failed())
            return R::failure(e);
        const ManifestFile& file = files[i];
        if (progress)
            reports.startFile("Downloading update file " + std::to_string(i + 1) + " of " + std::to_string(n) + ": " +
                                  fileNameOf(file.Path),
                              completed);

        const fs::path folder = platform::resolveGamePath(clientRoot, file.Path).parent_path();
        if (Error e = platform::makeDirectories(folder); e.failed())
            return R::failure(Error::wrap("download " + file.Path, e));
        DownloadTarget target{file.URL, file.SHA256, file.Size, file.Path, partialFileFor(folder, file.SHA256)};

        DownloadEvents events;
        std::int64_t receivedHere = 0;
        events.Bytes = [&](std::int64_t held, std::int64_t received) {
            receivedHere = received;
            if (progress)
                reports.bytes(completed + held, receivedBefore + received);
        };
        if (progress) {
            events.Retrying = [&](int retry, int retries, const Error& cause) {
                reports.retrying(retry, retries, holdReasonOf(cause));
            };
            events.Waiting = [&](std::chrono::milliseconds left) { reports.waiting(left); };
        }
        if (Error e = downloadVerifiedWithProgress(config, target, events, cancel); e.failed())
            return R::failure(e);
        receivedBefore += receivedHere;
        downloaded.push_back({file, target.Partial});
        completed += file.Size;
    }
    return {std::move(downloaded), {}};
}

std::string fileNameOf(std::string_view manifestPath)
{
    // From the cleaned path: "Interface/AddOns/Orvane/x.lua/" names x.lua too.
    const std::string cleaned = cleanWindowsPath(manifestPath);
    const std::size_t slash = cleaned.find_last_of('\\');
    return slash == std::string::npos ? cleaned : cleaned.substr(slash + 1);
}

} // namespace orvane
