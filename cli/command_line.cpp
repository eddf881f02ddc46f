// The options through CLI11. Values are taken as text and checked here, so that
// every mistake gets a message that says what was expected.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "cli/messages.h"
#include "raytracer_version.h"
#include "scene/camera_record.h"

namespace rt {

namespace {

// The whole of `text` as a decimal number no greater than `maximum`.
std::optional<std::uint64_t> wholeNumber(const std::string& text, std::uint64_t maximum) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // For an unsigned value, from_chars accepts no sign and no leading space. Overflow sets an
    // error, and trailing text such as "12a" leaves stop short of end, so all of these are
    // rejected.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || stop != end || error != std::errc() || value > maximum) {
        return std::nullopt;
    }
    return value;
}

struct ClientSize {
    int width;
    int height;
};

// "WxH", for example "640x480".
std::optional<ClientSize> clientSizeFrom(const std::string& text) {
    // The first 'x' or 'X' splits the text. "640x480x2" leaves "480x2" as the height, which is
    // rejected.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return std::nullopt;
    }
    const auto width = wholeNumber(text.substr(0, x), MAX_PICTURE_SIDE);
    const auto height = wholeNumber(text.substr(x + 1), MAX_PICTURE_SIDE);
    // Zero sides are rejected before withinPictureLimits checks the total pixel count. The casts
    // to int are safe from overflow here because each side is at most MAX_PICTURE_SIDE.
    if (!width || !height || *width == 0 || *height == 0 ||
        !withinPictureLimits({static_cast<int>(*width), static_cast<int>(*height)})) {
        return std::nullopt;
    }
    return ClientSize{static_cast<int>(*width), static_cast<int>(*height)};
}

CLI::Validator sizeValidator() {
    // For a CLI11 validator, an empty string means the text passes and any other string is the
    // error message. The empty second argument gives the validator no description of its own in
    // the help.
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            if (clientSizeFrom(text)) {
                return {};
            }
            return "expected WxH with each side from 1 to " + std::to_string(MAX_PICTURE_SIDE) +
                   " and at most " + std::to_string(MAX_PICTURE_PIXELS) + " pixels in all, got '" +
                   text + "'";
        },
        "");
}

CLI::Validator cameraValidator() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            std::string error;
            if (readCameraRecord(text, error)) {
                return {};
            }
            // The record is read only to test it. applyOptions reads it again once all options
            // have passed.
            return "not a camera record (" + error + "): '" + text + "'";
        },
        "");
}

CLI::Validator numberValidator(std::uint64_t minimum, std::uint64_t maximum) {
    return CLI::Validator(
        [minimum, maximum](const std::string& text) -> std::string {
            const auto value = wholeNumber(text, maximum);
            if (value && *value >= minimum) {
                return {};
            }
            return "expected a whole number from " + std::to_string(minimum) + " to " +
                   std::to_string(maximum) + ", got '" + text + "'";
        },
        "");
}

template <typename Value>
CLI::Validator choiceValidator(const std::map<std::string, Value>& choices) {
    // The names are joined once, in the map's alphabetical order: the shadow modes give "hard,
    // off, soft".
    std::string names;
    for (const auto& [name, value] : choices) {
        names += (names.empty() ? "" : ", ") + name;
    }
    return CLI::Validator(
        [&choices, names](const std::string& text) -> std::string {
            if (choices.count(text) != 0) {
                return {};
            }
            return "expected one of " + names + ", got '" + text + "'";
        },
        "");
}

// An option that names one of `choices`, shown as MODE in the help.
template <typename Value>
void addModeOption(CLI::App& app, const std::string& name, std::string& word,
                   const std::string& description, const std::map<std::string, Value>& choices) {
    app.add_option(name, word, description)->type_name("MODE")->check(choiceValidator(choices));
}

CLI::Validator pictureNameValidator() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            if (imageFormatFor(text)) {
                return {};
            }
            return "the picture's name must end in .png, .ppm, .pfm or .exr, got '" + text + "'";
        },
        "");
}

// The keys are the exact words accepted. applyOptions looks them up with .at, which cannot throw
// once choiceValidator has passed the word.
const std::map<std::string, RenderMode> MODES{{"preview", RenderMode::Preview},
                                              {"render", RenderMode::Render},
                                              {"normals", RenderMode::Normals},
                                              {"depth", RenderMode::Depth}};
const std::map<std::string, ShadowMode> SHADOW_MODES{
    {"off", ShadowMode::Off}, {"hard", ShadowMode::Hard}, {"soft", ShadowMode::Soft}};
const std::map<std::string, AntiAliasMode> ANTI_ALIAS_MODES{{"off", AntiAliasMode::Off},
                                                            {"uniform", AntiAliasMode::Uniform},
                                                            {"jittered", AntiAliasMode::Jittered}};

int allCores() {
    // hardware_concurrency returns 0 when the count is unknown, so at least 1 is used.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The option values as text, turned into a CommandLine once all have passed their checks.
struct RawOptions {
    std::string scene;
    std::string output;
    std::string mode = "render";
    // CLI11 checks only values given on the command line, not these defaults. The default size
    // must therefore be valid itself, since applyOptions dereferences clientSizeFrom without
    // testing it.
    std::string size = "400x400";
    std::string shadows = "hard";
    std::string antiAlias = "off";
    // An empty string here means the option was not given.
    std::string threads;
    std::string seed;
    std::string camera;
    bool noSpecular = false;
    bool noAmbient = false;
    bool noReflection = false;
    bool noTransmission = false;
    bool noAttenuation = false;
};

void describeOptions(CLI::App& app, RawOptions& raw, CommandLine& line) {
    app.set_version_flag("--version", versionLine(app.get_name()), "print the version and exit");
    // The empty type name leaves nothing after SCENE in the help.
    app.add_option("SCENE", raw.scene, "the scene file to render")->required()->type_name("");
    // Required unless --check, which parseCommandLine sees to.
    CLI::Option* output =
        app.add_option("-o,--output", raw.output,
                       "the picture to write: OUT.png, OUT.ppm (binary), or the linear colours "
                       "before packing as OUT.pfm or OUT.exr (32-bit float)")
            ->type_name("OUT")
            ->check(pictureNameValidator());
    addModeOption(app, "--mode", raw.mode,
                  "preview, render, normals or depth (default render); --shadows, --aa and "
                  "the --no-* switches apply to render only",
                  MODES);
    app.add_option("--size", raw.size,
                   "the area the picture is fitted into (default 400x400); the picture written "
                   "is the fitted part only")
        ->type_name("WxH")
        ->check(sizeValidator());
    addModeOption(app, "--shadows", raw.shadows, "off, hard or soft (default hard)", SHADOW_MODES);
    addModeOption(app, "--aa", raw.antiAlias,
                  "anti-aliasing: off, uniform or jittered (default off)", ANTI_ALIAS_MODES);
    app.add_option("--camera", raw.camera,
                   "a camera record that replaces the scene file's, such as "
                   "\"Camera(0,1,4) (1,0,0) (0,0.75,0) (0,0,2)\"")
        ->type_name("RECORD")
        ->check(cameraValidator());
    app.add_flag("--no-specular", raw.noSpecular, "no highlights");
    app.add_flag("--no-ambient", raw.noAmbient, "no ambient light");
    app.add_flag("--no-reflection", raw.noReflection, "no reflected rays");
    app.add_flag("--no-transmission", raw.noTransmission, "no transmitted rays");
    app.add_flag("--no-attenuation", raw.noAttenuation, "no attenuation by distance");
    app.add_option("--threads", raw.threads, "worker threads (default: all cores)")
        ->type_name("N")
        ->check(numberValidator(1, MAX_THREADS));
    app.add_option("--seed", raw.seed,
                   "fixes the random source and the jitter clock, so that soft shadows and "
                   "jitter are reproducible")
        ->type_name("N")
        ->check(numberValidator(0, UINT32_MAX));
    app.add_flag("--stats", line.statistics,
                 "after the render: time, primary rays, all rays, and rays per second");
    app.add_flag("--strict", line.strict,
                 "a scene file with a read problem or a warning is an error");
    app.add_flag("--quiet", line.quiet, "no progress bar");
    // With excludes, giving both --check and --output is a parse error.
    app.add_flag("--check", line.check,
                 "only load the scene: tell what it holds, every warning and its first problem "
                 "(exit status 1 on a problem)")
        ->excludes(output);
}

// This requires every check to have passed: the size, the numbers and the map lookups are
// dereferenced without tests. With --check and no output, the format falls back to PNG.
void applyOptions(const RawOptions& raw, CommandLine& line) {
    line.scene = raw.scene;
    line.output = raw.output;
    line.format = imageFormatFor(line.output).value_or(ImageFormat::Png);
    line.mode = MODES.at(raw.mode);
    const ClientSize size = *clientSizeFrom(raw.size);
    line.clientWidth = size.width;
    line.clientHeight = size.height;
    line.shadows = SHADOW_MODES.at(raw.shadows);
    line.antiAlias = ANTI_ALIAS_MODES.at(raw.antiAlias);
    line.specular = !raw.noSpecular;
    line.ambient = !raw.noAmbient;
    line.reflection = !raw.noReflection;
    line.transmission = !raw.noTransmission;
    line.attenuation = !raw.noAttenuation;
    line.threads =
        raw.threads.empty() ? allCores() : static_cast<int>(*wholeNumber(raw.threads, MAX_THREADS));
    if (!raw.seed.empty()) {
        // When no seed is given, line.seed keeps whatever CommandLine holds by default.
        line.seed = static_cast<std::uint32_t>(*wholeNumber(raw.seed, UINT32_MAX));
    }
    if (!raw.camera.empty()) {
        // The error text is thrown away because cameraValidator has already accepted the record.
        std::string unused;
        line.camera = readCameraRecord(raw.camera, unused);
    }
}

// The options that only the full render reads; the other modes draw without them.
constexpr const char* RENDER_ONLY_OPTIONS[] = {"--shadows",       "--aa",
                                               "--no-specular",   "--no-ambient",
                                               "--no-reflection", "--no-transmission",
                                               "--no-attenuation"};

// A note for each such option given with another mode, so that nobody waits for a
// picture to change that cannot.
void noteOptionsWithoutEffect(const CLI::App& app, const CommandLine& line) {
    // --quiet silences these notes as well as the progress bar.
    if (line.mode == RenderMode::Render || line.quiet) {
        return;
    }
    for (const char* option : RENDER_ONLY_OPTIONS) {
        // app.count reports how many times the option appeared on the command line, so it is
        // non-zero only if the user wrote it.
        if (app.count(option) > 0) {
            reportNote(std::string(option) + " applies to --mode render only");
        }
    }
}

} // namespace

// This returns the parsed line, or nullopt with the exit status the caller should return.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    // Named as it was started, so that raytracer-render-mpi introduces itself too.
    const std::string name =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "raytracer-render";
    CLI::App app{"Renders a scene file to a PNG, PPM, PFM or OpenEXR picture without a window.",
                 name};
    RawOptions raw;
    CommandLine line;
    describeOptions(app, raw, line);
    try {
        app.parse(argc, argv);
        // The output is checked here rather than marked required, since it is needed only without
        // --check. It is thrown as CLI11's RequiredError so that it takes the same reporting path
        // as any other parse error.
        if (!line.check && raw.output.empty()) {
            throw CLI::RequiredError(app.get_option("--output")->get_name());
        }
    } catch (const CLI::Success& helpOrVersion) {
        std::ostringstream unshown;
        // app.exit prints the help or version and returns its status. When messages are not shown,
        // that text goes to a stream that is discarded, and the status is still returned.
        return {std::nullopt, messagesShown() ? app.exit(helpOrVersion)
                                              : app.exit(helpOrVersion, unshown, unshown)};
    } catch (const CLI::ParseError& error) {
        // Every parse error is reported with a pointer to --help and ends with the usage status.
        reportError(std::string(error.what()) + " (see --help)");
        return {std::nullopt, EXIT_USAGE_ERROR};
    }
    // Runs only after parsing succeeds, so applyOptions' precondition holds.
    applyOptions(raw, line);
    noteOptionsWithoutEffect(app, line);
    return {line, EXIT_RENDERED};
}

} // namespace rt
