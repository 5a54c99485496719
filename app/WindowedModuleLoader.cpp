/*
 * Finds the window module's shared library near the program, loads it and hands out its table of
 * functions once it proves to fit this build. LoadWindowedModule is the way in; it runs Open a
 * single time and keeps the outcome, good or bad.
 */
#include "app/WindowedModuleLoader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/content/ProgramFiles.h"

namespace fl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWindowedModuleFile = "fistline-window.so";

// Where the module is looked for, in order, for a program in `programFolder`.
fs::path InstalledWindowedModule(const fs::path& programFolder) {
  return programFolder / ".." / "lib" / "fistline" / kWindowedModuleFile;
}

fs::path BuiltWindowedModule(const fs::path& programFolder) { return programFolder / kWindowedModuleFile; }

const WindowedModule* Open(std::string* error) {
  const fs::path folder = ProgramFiles::ProgramFolder();
  if (folder.empty()) {
    *error = "the program's own folder is not known, so its window module cannot be found";
    return nullptr;
  }
  fs::path file;
  std::error_code ec;
  // The installed place wins when both files exist.
  for (const fs::path& candidate : {InstalledWindowedModule(folder), BuiltWindowedModule(folder)}) {
    if (fs::is_regular_file(candidate, ec)) {
      file = candidate.lexically_normal();
      break;
    }
  }
  if (file.empty()) {
    *error = "the window module " + std::string(kWindowedModuleFile) +
             " is not installed beside the program (" +
             InstalledWindowedModule(folder).lexically_normal().string() + ")";
    return nullptr;
  }
  // Every symbol is bound now, so that a module that does not fit fails here with a reason
  // instead of at its first call.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror may return null, which must not be added to a string.
    const char* why = ::dlerror();
    *error = "the window module " + file.string() + " cannot be loaded: " + (why ? why : "no reason given");
    return nullptr;
  }
  using Entry = const WindowedModule* (*)();
  void* symbol = ::dlsym(handle, kWindowedModuleEntry);
  const WindowedModule* module = symbol ? reinterpret_cast<Entry>(symbol)() : nullptr;
  // Tested from left to right, so a missing entry point or table is caught before its fields are
  // read. The size check catches a module built with a different SdlOptions layout.
  if (!module || std::strcmp(module->version, FL_VERSION) != 0 || module->optionsSize != sizeof(SdlOptions) ||
      !module->create || !module->setScreenshot || !module->screenshotWritten || !module->showMessage ||
      !module->makeHaptics || !module->makeAudioOutput) {
    *error = "the window module " + file.string() + " belongs to another version of the program";
    ::dlclose(handle);
    return nullptr;
  }
  // The handle is not closed, because the table and its functions live inside the module.
  return module;
}

}  // namespace

const WindowedModule* LoadWindowedModule(std::string* error) {
  // Must stand before `module`, whose initialiser writes to it. A failure is kept too: later calls
  // get the same reason without a new attempt.
  static std::string reason;
  static const WindowedModule* const module = Open(&reason);
  if (!module && error) *error = reason;
  return module;
}

}  // namespace fl
