/*
 * Turns facts gathered elsewhere into text for people and reads nothing itself. An empty system or
 * game folder, or a missing environment, becomes a few words in its place. The log part comes last
 * and ends the text early at the first thing it lacks: a log path, a readable log, or lines in it.
 */
#include "launcher/flows/diagnostics.h"

#include "base/text.h"

namespace orvane::ui {

namespace {

std::string orNone(const std::string& text, const char* none)
{
    return text.empty() ? std::string(none) : text;
}

std::string wineText(const platform::WineVersion& wine)
{
    std::string text = orNone(wine.Version, "unknown version");
    // A release without a system name is dropped. Version "9.0", system "Linux" and release "6.1"
    // give "9.0 on Linux 6.1".
    if (!wine.HostSystem.empty())
        text += " on " + wine.HostSystem + (wine.HostRelease.empty() ? "" : " " + wine.HostRelease);
    return text;
}

std::string environmentText(const std::optional<RealmEnvironment>& environment)
{
    if (!environment)
        return "none selected";
    return environment->Name + " (" + environment->ID + "), realmlist " + environment->Realmlist + ", realm " +
           environment->RealmName;
}

} // namespace

std::string diagnosticsText(const Diagnostics& facts)
{
    std::string text = "Orvane Launcher diagnostics\n";
    text += "Launcher version: " + facts.LauncherVersion + "\n";
    text += "System: " + orNone(facts.System, "unknown") + "\n";
    // Without a Wine version the whole line is left out, with no placeholder.
    if (facts.Wine)
        text += "Wine: " + wineText(*facts.Wine) + "\n";
    text += "Game folder: " + orNone(facts.GameFolder, "none chosen") + "\n";
    text += "Server environment: " + environmentText(facts.Environment) + "\n";
    if (facts.LogFile.empty())
        return text + "Log: none is kept, the per-user state folder is unknown\n";
    text += "Log file: " + facts.LogFile + "\n\n";
    // Tested before the value is used, so a failed read is not reported as an empty log.
    if (facts.LogLines.error.failed())
        return text + "The log could not be read: " + facts.LogLines.error.text() + "\n";
    const std::vector<std::string>& lines = facts.LogLines.value;
    if (lines.empty())
        return text + "The log holds no lines yet.\n";
    text += "The log's last " + countText(lines.size(), "line", "lines") + ":\n";
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::string logFolderStatus(const Error& shown)
{
    if (shown.ok())
        return {};
    return "The log folder could not be opened: " + shown.text() +
           ". Copy the log file's path above to find it in a file manager.";
}

} // namespace orvane::ui
