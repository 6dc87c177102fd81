#include "support/clipboard_win.h"

#include "platform/win/wide.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace orvane::test {

namespace {

// The clipboard is opened by a window, as programs that write it do: under Wine two openings without a window
// share the clipboard, and Windows may refuse data for a clipboard opened without one.
struct OpenedClipboard {
    HWND window = nullptr;
    bool open = false;

    explicit OpenedClipboard(std::chrono::milliseconds wait)
    {
        window = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (!window)
            return;
        // Another program may hold the clipboard for a moment.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!(open = OpenClipboard(window) != FALSE) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~OpenedClipboard()
    {
        if (open)
            CloseClipboard();
        if (window)
            DestroyWindow(window);
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
};

std::string formatName(UINT format)
{
    wchar_t name[256] = {};
    const int n = GetClipboardFormatNameW(format, name, 255);
    return n > 0 ? platform::narrow(std::wstring_view(name, static_cast<std::size_t>(n)))
                 : "#" + std::to_string(format);
}

std::string markerValue(const std::string& name)
{
    const UINT format = RegisterClipboardFormatW(platform::widen(name).c_str());
    if (format == 0 || !IsClipboardFormatAvailable(format))
        return "absent";
    HANDLE data = GetClipboardData(format);
    const void* bytes = data ? GlobalLock(data) : nullptr;
    if (!bytes)
        return "bytes 0";
    // GlobalSize may round up what was allocated.
    const SIZE_T size = GlobalSize(data);
    std::string value;
    if (size >= sizeof(DWORD)) {
        DWORD dword = 0;
        std::memcpy(&dword, bytes, sizeof dword);
        value = "dword " + std::to_string(dword);
    } else {
        value = "bytes " + std::to_string(size);
    }
    GlobalUnlock(data);
    return value;
}

std::optional<std::string> clipboardText()
{
    HANDLE data = IsClipboardFormatAvailable(CF_UNICODETEXT) ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    const auto* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (!text)
        return std::nullopt;
    std::string utf8 = platform::narrow(std::wstring_view(text, wcsnlen(text, GlobalSize(data) / sizeof(wchar_t))));
    GlobalUnlock(data);
    return utf8;
}

// One reading, up to its last line, the text's.
ClipboardReading parseReading(ChildProcess& child)
{
    ClipboardReading reading;
    for (std::string line = child.line(); !line.empty(); line = child.line()) {
        reading.opened = true;
        if (line == "text absent")
            return reading;
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos)
            throw std::runtime_error("read_clipboard printed " + line);
        const std::string key = line.substr(0, colon);
        const std::string value = line.substr(colon + 2);
        if (key == "format") {
            reading.formats.push_back(value);
        } else if (key == "text") {
            reading.text = value;
            return reading;
        } else {
            reading.markers[key] = value;
        }
    }
    return reading;
}

void setData(UINT format, const void* bytes, std::size_t size)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(memory), bytes, size);
    GlobalUnlock(memory);
    if (!SetClipboardData(format, memory)) {
        GlobalFree(memory);
        throw std::runtime_error("SetClipboardData: " + platform::systemMessage(GetLastError()));
    }
}

} // namespace

std::vector<std::string> ClipboardReading::registeredFormats() const
{
    std::vector<std::string> names;
    for (const std::string& format : formats)
        if (!format.starts_with('#'))
            names.push_back(format);
    std::sort(names.begin(), names.end());
    return names;
}

bool ClipboardReading::marked() const
{
    for (const std::string& marker : clipboardMarkerFormats) {
        const auto found = markers.find(marker);
        if (found == markers.end() || found->second != "dword 0")
            return false;
    }
    return true;
}

ClipboardReading readClipboard()
{
    // Reading needs no window of its own; it only waits while a writer holds the clipboard.
    ClipboardReading reading;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(reading.opened = OpenClipboard(nullptr) != FALSE) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!reading.opened)
        return reading;
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
        reading.formats.push_back(formatName(format));
    for (const std::string& marker : clipboardMarkerFormats)
        reading.markers[marker] = markerValue(marker);
    reading.text = clipboardText();
    CloseClipboard();
    return reading;
}

void printReading(const ClipboardReading& reading, std::FILE* out)
{
    if (!reading.opened)
        return;
    std::string lines;
    for (const std::string& format : reading.formats)
        lines += "format: " + format + "\n";
    for (const auto& [marker, value] : reading.markers)
        lines += marker + ": " + value + "\n";
    lines += reading.text ? "text: " + *reading.text + "\n" : std::string("text absent\n");
    std::fwrite(lines.data(), 1, lines.size(), out);
    std::fflush(out);
}

ClipboardReading readClipboardElsewhere(const std::string& reader)
{
    ChildProcess child({reader});
    ClipboardReading reading = parseReading(child);
    if (child.wait() != 0)
        reading.opened = false;
    return reading;
}

ClipboardMonitor::ClipboardMonitor(const std::string& reader) : m_child({reader, "--watch"})
{
    const std::string first = m_child.line();
    if (first != "listening")
        throw std::runtime_error("the clipboard monitor printed \"" + first + "\" instead of listening");
}

ClipboardReading ClipboardMonitor::firstChange()
{
    ClipboardReading reading = parseReading(m_child);
    const std::string later = m_child.line();
    constexpr std::string_view prefix = "later changes: ";
    if (later.starts_with(prefix))
        reading.laterChanges = std::stoi(later.substr(prefix.size()));
    if (m_child.wait() != 0)
        reading.opened = false;
    return reading;
}

void copyPlainText(const std::string& utf8, const std::string& extraFormat)
{
    const OpenedClipboard clipboard(std::chrono::seconds(10));
    if (!clipboard.open)
        throw std::runtime_error("OpenClipboard: " + platform::systemMessage(GetLastError()));
    EmptyClipboard();
    const std::wstring text = platform::widen(utf8);
    setData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    if (!extraFormat.empty())
        setData(RegisterClipboardFormatW(platform::widen(extraFormat).c_str()), "x", 1);
}

struct ClipboardHold::State {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    std::thread holder;
};

ClipboardHold::ClipboardHold() : m_state(std::make_unique<State>())
{
    std::promise<bool> opened;
    std::future<bool> isOpen = opened.get_future();
    m_state->holder = std::thread([state = m_state.get(), opened = std::move(opened)]() mutable {
        // The clipboard is open for the thread that opened it: the test's own thread finds it taken.
        const OpenedClipboard clipboard(std::chrono::seconds(10));
        opened.set_value(clipboard.open);
        if (!clipboard.open)
            return;
        std::unique_lock<std::mutex> held(state->lock);
        state->changed.wait(held, [state] { return state->released; });
    });
    if (!isOpen.get()) {
        m_state->holder.join();
        throw std::runtime_error("the holding thread could not open the clipboard");
    }
}

void ClipboardHold::release()
{
    if (!m_state->holder.joinable())
        return;
    {
        std::lock_guard<std::mutex> held(m_state->lock);
        m_state->released = true;
    }
    m_state->changed.notify_all();
    m_state->holder.join();
}

ClipboardHold::~ClipboardHold()
{
    release();
}

} // namespace orvane::test
