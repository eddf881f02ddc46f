// RenderOptions: the menu switches as atomic flags, written by the user's
// thread at any time and read by the render thread at each point of use.
#pragma once

#include <atomic>

namespace rt {

enum class ShadowMode { Off, Hard, Soft };
enum class AntiAliasMode { Off, Uniform, Jittered };

struct RenderOptions {
    std::atomic<bool> specular{true};
    std::atomic<bool> ambient{true};
    std::atomic<bool> reflection{true};
    std::atomic<bool> transmission{true};
    std::atomic<bool> attenuation{true};

    // Radio groups: exactly one flag of each is set at rest.
    std::atomic<bool> shadowsOff{false};
    std::atomic<bool> shadowsHard{true};
    std::atomic<bool> shadowsSoft{false};
    std::atomic<bool> antiAliasOff{true};
    std::atomic<bool> antiAliasUniform{false};
    std::atomic<bool> antiAliasJittered{false};
};

// The member of the shadow group in force, tested Hard, then Soft, otherwise Off.
inline ShadowMode shadowMode(const RenderOptions& options) {
    if (options.shadowsHard) {
        return ShadowMode::Hard;
    }
    if (options.shadowsSoft) {
        return ShadowMode::Soft;
    }
    return ShadowMode::Off;
}

// Sets member `chosen` of a radio group, clearing the old member first (in group
// order): a render that looks in between may see none set, and shows that pixel red.
inline void selectRadioMember(std::atomic<bool>* const (&group)[3], int chosen) {
    if (*group[chosen]) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (i != chosen && *group[i]) {
            *group[i] = false;
        }
    }
    *group[chosen] = true;
}

inline void selectShadowMode(RenderOptions& options, ShadowMode mode) {
    std::atomic<bool>* const group[3] = {&options.shadowsOff, &options.shadowsHard,
                                         &options.shadowsSoft};
    selectRadioMember(group, static_cast<int>(mode));
}

inline void selectAntiAliasMode(RenderOptions& options, AntiAliasMode mode) {
    std::atomic<bool>* const group[3] = {&options.antiAliasOff, &options.antiAliasUniform,
                                         &options.antiAliasJittered};
    selectRadioMember(group, static_cast<int>(mode));
}

} // namespace rt
