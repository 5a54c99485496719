/*
 * Turns argv into a CommandLine with CLI11. Options bind straight to the result's fields, and the
 * validators built here check an option's text before CLI11 converts it, answering an empty string
 * for good input or the message to print. Seed, presses and window size go through locals instead
 * and are copied over once the parse has succeeded. Combinations of options are judged last,
 * partly by CLI11's needs and excludes and partly by hand, so those checks can rely on single
 * values being in range.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <iostream>

#include "scenes/DemoScene.h"

namespace fl {

namespace {

// Succeeds only when the number uses up the whole text: "450" passes, while "450px" stops at the p
// and fails. A minus sign is accepted here, so a negative side is left to the caller's range
// check.
bool ParseSide(std::string_view text, int* value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

// Whole numbers are plain digits: no sign, so "-1" is not read as a huge unsigned value.
template <class T>
CLI::Validator WholeNumber(T minimum, const char* what) {
  // T comes from the type of `minimum` and should match the field the option fills, so that a text
  // accepted here also fits the field: 1LL goes with the long long frame numbers, a plain 1 with
  // the int levels. `what` is kept as a bare pointer and must outlive the validator, as string
  // literals do.
  return CLI::Validator(
      [minimum, what](std::string& text) {
        T value{};
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        // A number too large for T has only digits but comes back from from_chars with an error
        // code, so it is refused rather than wrapped.
        if (!digits || ec != std::errc() || ptr != end || value < minimum)
          return std::string(what) + ", got '" + text + "'";
        return std::string();
      },
      "");
}

CLI::Validator PositiveSeconds() {
  return CLI::Validator(
      [](std::string& text) {
        double value = 0.0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        // from_chars also reads "inf" and "nan". A nan would slip past `value <= 0.0`, since
        // comparisons with it are false, so isfinite has to be asked as well.
        if (ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0.0)
          return "expected a positive number of seconds, got '" + text + "'";
        return std::string();
      },
      "");
}

}  // namespace

// Splits at the first x of either case: "450x800" gives 450 and 800, while "450x800x2" fails
// because the second side, "800x2", is not a whole number. `width` and `height` are written only
// on success, so a caller's defaults survive a bad text; `error` may be null.
bool CommandLine::ParseWindowSize(const std::string& text, int* width, int* height, std::string* error) {
  const size_t x = text.find_first_of("xX");
  int w = 0, h = 0;
  // The missing x must be tested first: npos + 1 wraps to 0, and the second side would then be
  // read from the start of the text.
  if (x == std::string::npos || !ParseSide(std::string_view(text).substr(0, x), &w) ||
      !ParseSide(std::string_view(text).substr(x + 1), &h)) {
    if (error) *error = "expected WIDTHxHEIGHT in pixels, e.g. 450x800, got '" + text + "'";
    return false;
  }
  if (w < kMinWindowSide || w > kMaxWindowSide || h < kMinWindowSide || h > kMaxWindowSide) {
    if (error)
      *error = "window sides must be between " + std::to_string(kMinWindowSide) + " and " +
               std::to_string(kMaxWindowSide) + " pixels, got '" + text + "'";
    return false;
  }
  *width = w;
  *height = h;
  return true;
}

std::optional<CommandLine> CommandLine::Parse(int argc, char** argv, int* exitCode) {
  CommandLine cl;
  CLI::App app{"Fistline: a one-finger arcade fighter.", "fistline"};
  app.set_version_flag("--version", std::string("fistline ") + FL_VERSION, "Print the version and stop");
  app.add_flag("--dev", cl.development,
               "Development build: the developer panel and keys (Space: +10000 coins, I: immortal, A: "
               "auto-hit)");
  app.add_flag("--headless", cl.headless, "No window and no audio device; fixed 1/60 s frames");
  app.add_flag("--verbose", cl.verbose,
               "Information lines (the analytics dump among them) on stderr as well as in the log file; "
               "without it stderr shows warnings and errors");
  app.add_flag("--autoplay", cl.autoplay, "The game plays itself through the inputs a person uses");
  // The option is kept because the value alone cannot tell "--tap-rate 3" from the default of 3;
  // its count can.
  CLI::Option* tapRate =
      app.add_option("--tap-rate", cl.tapRate,
                     "Autoplay taps per second while a level runs (default 3, at most 30; with --balance "
                     "the only rate played)")
          ->type_name("R")
          ->check(CLI::Validator(
              [](std::string& text) {
                double value = 0.0;
                const char* end = text.data() + text.size();
                auto [ptr, ec] = std::from_chars(text.data(), end, value);
                // The upper limit is inclusive: 30 passes and 30.5 does not.
                if (ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0.0 ||
                    value > CommandLine::kMaxTapRate)
                  return "expected taps per second above 0 and at most 30, got '" + text + "'";
                return std::string();
              },
              ""));
  CLI::Option* frames = app.add_option("--frames", cl.frames, "Stop after N frames")
                            ->type_name("N")
                            ->check(WholeNumber(1LL, "expected a whole number of frames, 1 or more"));
  CLI::Option* seconds =
      app.add_option("--seconds", cl.seconds,
                     "Stop after S seconds (game time headless or with --fixed-step, real time in a window)")
          ->type_name("S")
          ->check(PositiveSeconds());
  // One call is enough, as CLI11 makes an exclusion hold both ways.
  frames->excludes(seconds);
  // Read into a plain integer and copied to the optional field only if the option was given,
  // because 0 is a valid seed and cannot stand for "none".
  std::uint64_t seed = 0;
  CLI::Option* seedOption =
      app.add_option("--seed", seed, "Seed of the shared random source (default: from the clock)")
          ->type_name("N")
          ->check(WholeNumber(std::uint64_t{0}, "expected a whole number from 0 to 2^64-1"));
  app.add_option("--data-dir", cl.dataDir, "Folder for the save, the log and the analytics log")
      ->type_name("DIR");
  CLI::Option* shot =
      app.add_option("--screenshot", cl.screenshot, "Write one frame of the window to this PNG")
          ->type_name("FILE");
  CLI::Option* shotFrame =
      app.add_option("--screenshot-frame", cl.screenshotFrame, "The frame (1-based) to write")
          ->type_name("N")
          ->check(WholeNumber(1LL, "expected a frame number, 1 or more"));
  // Unlike an exclusion, a need holds one way only, so it takes both calls to make each of the two
  // options require the other.
  shotFrame->needs(shot);
  shot->needs(shotFrame);
  app.add_flag("--fixed-step", cl.fixedStep,
               "In a window: every frame advances game and real time by exactly 1/60 s, as headless, and "
               "frames are not paced, so a run (and --screenshot-frame) is the same every time");
  app.add_flag("--no-physics", cl.noPhysics,
               "Development: the fighters' ragdolls copy the animation instead of being simulated (the "
               "game plays the same)");
  app.add_option("--trace-pose", cl.tracePose,
                 "Development: write one JSON line per frame to FILE with the fighters' head, chest and hips "
                 "as animated and as simulated, and the strikes that landed")
      ->type_name("FILE");
  // An option bound to a vector would go on taking the plain arguments behind it; with extra
  // arguments off, each --press takes one text and repeats add to the list in order.
  std::vector<std::string> presses;
  app.add_option("--press", presses,
                 "Development: tap the centre of the interface control named NAME from frame N on, as soon "
                 "as it is shown and not covered (e.g. '60:Settings Button'); repeatable, pressed in order")
      ->type_name("N:NAME")
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [](std::string& text) {
            // The parsed press is thrown away: only the verdict matters here, and the text is
            // parsed again for its value after the parse.
            ScriptedPresses::Press press;
            std::string error;
            return ScriptedPresses::ParsePress(text, &press, &error) ? std::string() : error;
          },
          ""));
  app.add_option("--record-audio", cl.recordAudio,
                 "Development: write the mixed sound of the run to this WAV file, and one JSON line per "
                 "sound started to FILE.jsonl (headless or windowed)")
      ->type_name("FILE.wav");
  std::string window;
  app.add_option("--window", window, "Window size in pixels (default 450x800)")
      ->type_name("WxH")
      ->check(CLI::Validator(
          [](std::string& text) {
            int w = 0, h = 0;
            std::string error;
            return CommandLine::ParseWindowSize(text, &w, &h, &error) ? std::string() : error;
          },
          ""));
  app.add_option("--demo", cl.demo, "Show a demo scene instead of the game: presentation")
      ->type_name("NAME")
      ->check(CLI::Validator(
          [](std::string& text) {
            return IsDemoName(text) ? std::string()
                                    : "unknown demo '" + text + "'; the demos are: " + DemoNameList();
          },
          ""));

  CLI::Option* balance = app.add_flag(
      "--balance", cl.balance,
      "With --headless: play --levels levels at 2, 3 and 5 taps per second, each from a fresh save, and "
      "write the balance report");
  app.add_option("--levels", cl.levels, "Levels to play (--balance: default 50)")
      ->type_name("N")
      ->check(WholeNumber(1, "expected a whole number of levels, 1 or more"));
  app.add_option("--report", cl.report, "The balance report's HTML file (default balance-report.html)")
      ->type_name("FILE")
      ->needs(balance);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version also arrive as a ParseError. exit() prints what fits the case and
    // returns 0 for those two; the various codes CLI11 has for real errors all become 1.
    const int code = app.exit(e);
    *exitCode = code == 0 ? 0 : 1;
    return std::nullopt;
  }

  // Returns nullopt so that a failed check can report, set the exit code and leave Parse in one
  // return statement.
  auto usageError = [&](const std::string& message) {
    std::cerr << message << "\nRun with --help for more information.\n";
    *exitCode = 1;
    return std::nullopt;
  };
  if (seedOption->count() > 0) cl.seed = seed;
  cl.tapRateGiven = tapRate->count() > 0;
  for (const std::string& text : presses) {
    ScriptedPresses::Press press;
    // No error text is asked for, since the validator has already accepted each of these strings.
    ScriptedPresses::ParsePress(text, &press, nullptr);
    cl.presses.push_back(press);
  }
  // --balance is enough on its own: there the rate picks what is played, and --autoplay is not
  // required.
  if (cl.tapRateGiven && !cl.autoplay && !cl.balance)
    return usageError("--tap-rate needs --autoplay or --balance");
  if (cl.balance && !cl.headless) return usageError("--balance plays headless: add --headless");
  if (cl.balance && !cl.recordAudio.empty()) return usageError("--balance takes no --record-audio");
  if (cl.balance && (cl.fixedStep || !cl.presses.empty()))
    return usageError("--balance plays headless on its own; it takes no --fixed-step or --press");
  // Comparing with 0 works as "was given" because the validators refuse zero for both --frames and
  // --seconds.
  if (cl.balance && (cl.frames > 0 || cl.seconds > 0.0 || !cl.demo.empty() || !cl.dataDir.empty()))
    return usageError(
        "--balance plays until its levels are won, each rate from a fresh save in a temporary folder; it "
        "takes no --frames, --seconds, --demo or --data-dir");
  // Without --window the string is empty, the 450x800 defaults stay and windowGiven remains false.
  if (!window.empty()) cl.windowGiven = ParseWindowSize(window, &cl.windowWidth, &cl.windowHeight, nullptr);
  if (cl.headless && !cl.screenshot.empty())
    return usageError(
        "--screenshot needs a window and does not work with --headless; to render without a "
        "screen, run with SDL_VIDEODRIVER=offscreen instead");
  // Frames count from 1, so with --frames 100 the screenshot frame 100 is still written and 101 is
  // refused.
  if (!cl.screenshot.empty() && cl.frames > 0 && cl.screenshotFrame > cl.frames)
    return usageError("--screenshot-frame " + std::to_string(cl.screenshotFrame) +
                      " is after the last frame (--frames " + std::to_string(cl.frames) + ")");
  *exitCode = 0;
  return cl;
}

}  // namespace fl
