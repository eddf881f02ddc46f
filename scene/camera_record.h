// The camera as scene text: its record written so that it reads back as the same
// doubles, read from text alone, and put into a scene's text in place of the old.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scene/camera.h"

namespace rt {

// "Camera(x,y,z) (x,y,z) (x,y,z) (x,y,z)": window centre, right, up, eye offset,
// each number in its shortest round-trip form. Nothing when a number is not
// finite, which no scene file can hold.
std::optional<std::string> cameraRecordText(const Camera& camera);

// The camera of a text that holds one complete Camera record and nothing else
// but blanks; otherwise nothing, and `error` says what was wrong.
std::optional<Camera> readCameraRecord(std::string_view text, std::string& error);

struct CameraRewrite {
    std::optional<std::string> text; // the whole new scene text
    std::string error;               // why there is none
};

// `sceneText` with the bytes of its last Camera record (the one that wins)
// replaced by the camera's record, or with the record inserted on its own line
// after the leading comments when there is none. Every other byte stays, line
// ends included; the record uses the text's own line end.
CameraRewrite withCameraRecord(std::string_view sceneText, const Camera& camera);

} // namespace rt
