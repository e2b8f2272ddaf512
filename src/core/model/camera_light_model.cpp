#include "core/model/camera_light_model.h"
#include "core/text/numbers.h"

#include <stdexcept>

#include "core/text/fields.h"

namespace kestrin {

LightRecord& LightTable::Light(int number) {
    if (number < 1 || number > kLightCapacity) {
        throw std::out_of_range("Light index out of bounds (" + IntegerText(number) + ")");
    }
    return records_[static_cast<std::size_t>(number - 1)];
}

const LightRecord& LightTable::Light(int number) const { return const_cast<LightTable*>(this)->Light(number); }

bool LightTable::AddLight() {
    if (count_ >= kLightCapacity) return false;
    ++count_;
    LightRecord& light = Light(count_);
    light.PositionX = 1;
    light.PositionY = 1;
    light.PositionZ = 1;
    light.Rotation = 0;
    light.Elevation = 45;
    light.Roll = 0;
    light.Color = {1, 1, 1};
    light.SpotRadius = 40;
    light.SpotFalloff = 70;
    light.LightType = 1;
    light.CastsShadow = 1;
    light.Name = NewLightName();
    // A reused entry would keep an old light's aim and strength, a fresh one would be dark and aim
    // nowhere: a new light is lit and points at the origin, where the model is.
    light.LightOn = 1;
    light.Intensity = 1;
    light.PointAtX = 0;
    light.PointAtY = 0;
    light.PointAtZ = 0;
    return true;
}

// Numbered by its entry; after a Delete that number may be taken, and the next free one is used.
std::string LightTable::NewLightName() const {
    std::string name;
    for (int number = count_; number < count_ + kLightCapacity; ++number) {
        name = Bounded("NewLIGHT" + IntegerText(number), kLightNameCapacity);
        bool taken = false;
        for (int other = 1; other < count_ && !taken; ++other) taken = Light(other).Name == name;
        if (!taken) return name;
    }
    return Bounded("NewLIGHT" + IntegerText(count_), kLightNameCapacity);
}

bool LightTable::RemoveLight(int number) {
    if (number < 1 || number > count_) return false;
    for (int i = number; i < count_; ++i)
        records_[static_cast<std::size_t>(i - 1)] = records_[static_cast<std::size_t>(i)];
    records_[static_cast<std::size_t>(count_ - 1)] = LightRecord{};
    --count_;
    return true;
}

void LightTable::ReplaceAll(std::span<const LightRecord> lights) {
    const std::size_t taken = lights.size() < records_.size() ? lights.size() : records_.size();
    for (std::size_t i = 0; i < taken; ++i) records_[i] = lights[i];
    count_ = static_cast<int>(taken);
}

}  // namespace kestrin
