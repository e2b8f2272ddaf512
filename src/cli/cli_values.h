#pragma once

#include <string>

#include "core/model/camera_light_model.h"

namespace kestrin::cli {

struct LightOption;

// What is wrong with text as one number of the scene, which holds 32-bit values: empty when the
// whole text is such a number.
std::string NumberProblem(const std::string& text);

// A whole number above 0, nothing else in the text.
bool ParsePositive(const std::string& text, int& value);

// A render size "320x240", both above 0.
bool ParseSize(const std::string& text, int& width, int& height);

// An argument after a bare --render that can only have been meant as its size.
bool LooksLikeSize(const std::string& text);

// "X,Y,Z" of three numbers into x, y and z as typed; what is wrong, naming option, else empty.
std::string ParseTriple(const std::string& option, const std::string& text, std::string& x, std::string& y,
                        std::string& z);

// "spot|parallel[,key=value...]", each value checked; what is wrong, else empty.
std::string ParseLight(const std::string& text, LightOption& light);

// Applies one key=value of a --light option to a light. Returns what is wrong with the key or the
// value, naming both; empty when it was applied.
std::string ApplyLightValue(LightRecord& light, const std::string& key, const std::string& value);

}  // namespace kestrin::cli
