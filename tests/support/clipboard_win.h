#pragma once

// The system clipboard as other programs find it and use it, for the tests of the launcher's secret on the
// clipboard. Windows only.

#include "support/child_process.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

// The formats that keep a clipboard monitor away, by their bare names.
inline const std::vector<std::string> clipboardMarkerFormats = {
    "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard", "ExcludeClipboardContentFromMonitorProcessing"};

// What a program finds on the clipboard.
struct ClipboardReading {
    bool opened = false;
    // Every format in the clipboard's order: its registered name (GetClipboardFormatName), or #<number> for a
    // predefined format.
    std::vector<std::string> formats;
    // Each marker format's value by its name: "absent", "dword <n>" (its first four bytes) or "bytes <n>" when it
    // holds fewer.
    std::map<std::string, std::string> markers;
    // The CF_UNICODETEXT text up to its NUL.
    std::optional<std::string> text;
    // For a monitor's reading: the changes announced after the first one by the time the reading ended.
    int laterChanges = -1;

    // The registered formats' names, sorted.
    std::vector<std::string> registeredFormats() const;
    // Whether every marker holds the DWORD 0 that keeps the text out of the clipboard history and the cloud.
    bool marked() const;
};

// Reads the clipboard from this process, waiting up to ten seconds while another program holds it open.
ClipboardReading readClipboard();

// Prints the reading one line per finding: "format: <name>", "<marker>: <value>", then "text: <UTF-8>" or
// "text absent"; a reading that could not open the clipboard prints nothing.
void printReading(const ClipboardReading& reading, std::FILE* out);

// Runs the reader program (tests/platform/read_clipboard.cpp) at `reader`, a process of its own, and waits for
// what it read.
ClipboardReading readClipboardElsewhere(const std::string& reader);

// The reader program as a clipboard monitor: it listens for the clipboard's changes and reads the clipboard when
// the first one is announced, as the clipboard history does.
class ClipboardMonitor {
public:
    // Returns once the monitor listens; throws when it does not.
    explicit ClipboardMonitor(const std::string& reader);

    // What the monitor read at the first change since it listens; waits for it (the monitor gives up after thirty
    // seconds).
    ClipboardReading firstChange();

private:
    ChildProcess m_child;
};

// Replaces the clipboard's contents with plain text, as another program copies it; with `extraFormat`, a
// registered format of that name (holding a byte) goes beside it. Throws when the clipboard refuses.
void copyPlainText(const std::string& utf8, const std::string& extraFormat = {});

// Keeps the clipboard open from a thread of its own from construction until release() or the end of the object,
// the way a program that reads the clipboard holds it for a moment.
class ClipboardHold {
public:
    ClipboardHold();
    ~ClipboardHold();
    ClipboardHold(const ClipboardHold&) = delete;
    ClipboardHold& operator=(const ClipboardHold&) = delete;

    void release();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace orvane::test
