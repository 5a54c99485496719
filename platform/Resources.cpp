/*
 * Turns content names into JSON paths under one folder and parses the files found there. A name is
 * checked, joined to the folder, then read through Storage; a failure gives an empty result and,
 * if the caller passed a string, a message. The mutex guards the folder override.
 */
#include "platform/Resources.h"

#include <cstdlib>
#include <mutex>

#include "platform/Storage.h"

namespace fl {
namespace fs = std::filesystem;
namespace {

std::mutex g_mutex;
fs::path g_contentOverride;

void SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

void Resources::SetContentFolder(fs::path folder) {
    std::lock_guard lock(g_mutex);
    g_contentOverride = std::move(folder);
}

// The override wins, then a non-empty FISTLINE_CONTENT, then the built-in default. Nothing is
// cached, so a change applies from the next call.
fs::path Resources::ContentFolder() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_contentOverride.empty()) return g_contentOverride;
    }
    if (const char* env = std::getenv("FISTLINE_CONTENT"); env && *env) return env;
    return FL_DEFAULT_CONTENT_DIR;
}

// Inner slashes pass, as in "Animations/Idle", but ".." is refused even within a longer name such
// as "a..b".
bool Resources::IsValidName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    if (name.find("..") != std::string_view::npos) return false;
    if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    return true;
}

std::optional<fs::path> Resources::PathOf(std::string_view name) {
    if (!IsValidName(name)) return std::nullopt;
    return ContentFolder() / (std::string(name) + ".json");
}

bool Resources::Exists(std::string_view name) {
    auto path = PathOf(name);
    // With an error code the check returns false on a file system error instead of throwing.
    std::error_code ec;
    return path && fs::is_regular_file(*path, ec);
}

std::optional<nlohmann::json> Resources::LoadJson(std::string_view name, std::string* error) {
    auto path = PathOf(name);
    if (!path) {
        SetError(error, "invalid content name \"" + std::string(name) +
                            "\": names must not be empty, contain \"..\" or start with '/'");
        return std::nullopt;
    }
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec)) {
        SetError(error, path->string() + ": content file not found");
        return std::nullopt;
    }
    std::string readError;
    auto text = Storage::ReadText(*path, &readError);
    if (!text) {
        SetError(error, path->string() + ": " + readError);
        return std::nullopt;
    }
    try {
        // The two flags make syntax errors throw, to be caught below, and let files contain
        // comments.
        return nlohmann::json::parse(*text, nullptr, true, true);
    } catch (const nlohmann::json::exception& e) {
        SetError(error, path->string() + ": " + e.what());
        return std::nullopt;
    }
}

}  // namespace fl
