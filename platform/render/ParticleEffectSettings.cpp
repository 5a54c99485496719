/*
 * Turns a JSON description of a particle burst into checked settings, or into nothing plus an
 * error message. Load fetches the JSON and hands it to FromContent, which reads the fields over
 * the struct's defaults, stops if the reader reports a failure, and only then converts the two
 * enum names and checks ranges. Those checks run in dependency order, because some limits are
 * other fields that must have been accepted first.
 */
#include "platform/render/ParticleEffectSettings.h"

#include <cmath>

#include "platform/content/Resources.h"

namespace fl {
namespace {

std::string Number(float v) {
  std::string s = std::to_string(v);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

const char* ParticleEffectSettings::BlendName(Blend blend) {
  return blend == Blend::Alpha ? "alpha" : "additive";
}

const char* ParticleEffectSettings::ShapeName(Shape shape) {
  return shape == Shape::Sphere ? "sphere" : "cone";
}

std::optional<ParticleEffectSettings> ParticleEffectSettings::FromContent(const ContentReader& r,
                                                                          std::string* error) {
  // A null `error` is allowed: the caller then learns of the failure only from the empty result.
  auto fail = [&](std::string message) -> std::optional<ParticleEffectSettings> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  ParticleEffectSettings s;
  // Each fallback is the member's current value, so the defaults live in the header alone.
  s.burstCount = r.Int("burstCount", s.burstCount);
  s.capacity = r.Int("capacity", s.capacity);
  s.lifetimeMin = r.Float("lifetimeMin", s.lifetimeMin);
  s.lifetimeMax = r.Float("lifetimeMax", s.lifetimeMax);
  s.speedMin = r.Float("speedMin", s.speedMin);
  s.speedMax = r.Float("speedMax", s.speedMax);
  // Kept as text until the reader has been checked. The fallback comes from ShapeName, so its
  // spelling must match the names compared below, or a description without this field would be
  // rejected.
  const std::string shape = r.String("shape", ShapeName(s.shape));
  s.coneAngle = r.Float("coneAngle", s.coneAngle);
  s.startRadius = r.Float("startRadius", s.startRadius);
  s.gravity = r.Vec3("gravity", s.gravity);
  s.drag = r.Float("drag", s.drag);
  s.sizeMin = r.Float("sizeMin", s.sizeMin);
  s.sizeMax = r.Float("sizeMax", s.sizeMax);
  // When both fields are present, the curve wins. An endSizeScale of 0.5 alone gives a line from 1
  // at birth to 0.5 at death.
  if (r.Has("sizeOverLife")) {
    s.sizeOverLife = r.Curve("sizeOverLife");
  } else if (r.Has("endSizeScale")) {
    s.sizeOverLife = Curve::Linear(0.0f, 1.0f, 1.0f, r.Float("endSizeScale"));
  }
  s.startColor = r.Color("startColor", s.startColor);
  s.endColor = r.Color("endColor", s.endColor);
  const std::string blend = r.String("blend", BlendName(s.blend));
  if (!r.Ok()) return fail(r.Error());

  if (shape == "cone")
    s.shape = Shape::Cone;
  else if (shape == "sphere")
    s.shape = Shape::Sphere;
  else
    return fail(r.FieldMessage("shape", "expected \"cone\" or \"sphere\", found \"" + shape + "\""));
  if (blend == "additive")
    s.blend = Blend::Additive;
  else if (blend == "alpha")
    s.blend = Blend::Alpha;
  else
    return fail(r.FieldMessage("blend", "expected \"additive\" or \"alpha\", found \"" + blend + "\""));

  // Checked before burstCount, whose upper limit it is. With the default capacity of 64, a
  // description that sets only burstCount to 100 is refused; it must raise capacity as well.
  if (s.capacity < 1 || s.capacity > kMaxCapacity)
    return fail(r.FieldMessage("capacity", "expected an integer in 1.." + std::to_string(kMaxCapacity) +
                                               ", found " + std::to_string(s.capacity)));
  if (s.burstCount < 0 || s.burstCount > s.capacity)
    return fail(r.FieldMessage("burstCount", "expected an integer in 0..capacity (" +
                                                 std::to_string(s.capacity) + "), found " +
                                                 std::to_string(s.burstCount)));
  // Negated so that NaN is refused along with 0 and negative numbers.
  if (!(s.lifetimeMin > 0.0f))
    return fail(r.FieldMessage("lifetimeMin", "expected a number above 0, found " + Number(s.lifetimeMin)));
  // Equal bounds pass and give a fixed lifetime. Defaults take part too: setting only lifetimeMin
  // to 0.5 fails against the default maximum of 0.4.
  if (s.lifetimeMax < s.lifetimeMin)
    return fail(r.FieldMessage("lifetimeMax", "expected a number at least lifetimeMin (" +
                                                  Number(s.lifetimeMin) + "), found " +
                                                  Number(s.lifetimeMax)));
  if (s.speedMin < 0.0f)
    return fail(r.FieldMessage("speedMin", "expected a number at least 0, found " + Number(s.speedMin)));
  if (s.speedMax < s.speedMin)
    return fail(r.FieldMessage("speedMax", "expected a number at least speedMin (" + Number(s.speedMin) +
                                               "), found " + Number(s.speedMax)));
  if (s.coneAngle < 0.0f || s.coneAngle > 180.0f)
    return fail(r.FieldMessage("coneAngle", "expected degrees in 0..180, found " + Number(s.coneAngle)));
  if (s.startRadius < 0.0f)
    return fail(
        r.FieldMessage("startRadius", "expected a number at least 0, found " + Number(s.startRadius)));
  if (s.drag < 0.0f)
    return fail(r.FieldMessage("drag", "expected a number at least 0, found " + Number(s.drag)));
  if (s.sizeMin < 0.0f)
    return fail(r.FieldMessage("sizeMin", "expected a number at least 0, found " + Number(s.sizeMin)));
  if (s.sizeMax < s.sizeMin)
    return fail(r.FieldMessage("sizeMax", "expected a number at least sizeMin (" + Number(s.sizeMin) +
                                              "), found " + Number(s.sizeMax)));
  return s;
}

std::optional<ParticleEffectSettings> ParticleEffectSettings::Load(std::string_view name,
                                                                   std::string* error) {
  const std::string resource = "Effects/" + std::string(name);
  auto json = Resources::LoadJson(resource, error);
  if (!json) return std::nullopt;
  // The extension is added only to the name given to the reader; LoadJson takes the path without
  // it.
  return FromContent(ContentReader(resource + ".json", std::move(*json)), error);
}

}  // namespace fl
