#pragma once
// Low-level pieces of an append-only, size-capped file (the log and the analytics log): opened
// safely, written whole, rotated to one older generation.
#include <filesystem>
#include <string>
#include <string_view>

namespace fl::appendfile {

// Opens `path` for appending, creating it 0644: never through a symbolic link, never anything
// but a regular file, never blocking on a FIFO. -1 with the reason in `reason` when it cannot.
int Open(const std::filesystem::path& path, std::string* reason);
// Writes all of `text`, going on after interrupted writes; the reason when it cannot.
bool WriteAll(int fd, std::string_view text, std::string* reason = nullptr);
// The open file's size in bytes (0 when it cannot be told).
long long Size(int fd);
// Whether the file's disk has at least `keepFree` bytes free (true when it cannot be told).
bool RoomOnDisk(int fd, long long keepFree);
// Where a full file moves when it is rotated ("name.1").
std::filesystem::path OlderGeneration(const std::filesystem::path& path);

}  // namespace fl::appendfile
