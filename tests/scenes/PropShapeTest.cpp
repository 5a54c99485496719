// Reading the drawn parts of arena pieces and level decoration from their content entries.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/content/ContentReader.h"
#include "scenes/PropShape.h"

namespace {

// Wraps one or more JSON objects in a "decoration" array, so that PropShape::Read sees them as
// content entries and errors name the full path, such as decoration[1].shape. The tests cover two
// ways of failing: an unknown shape gives no result and fills the error string, while a missing
// required colour still gives a shape but leaves the reader not Ok. A caller therefore has to
// check both.
fl::ContentReader Entry(const char* text) {
  return fl::ContentReader("Levels/Test.json",
                           nlohmann::json::parse(std::string(R"({"decoration": [)") + text + "]}"));
}

TEST(PropShape, LeftOutFieldsTakeTheCallersDefaults) {
  const fl::ContentReader file = Entry(R"({"shape": "RoundedBox", "size": [2, 1, 3]})");
  std::string error;
  // The two flags are the default for castsShadow and whether a colour is required; here the
  // colour may be left out and becomes white.
  const auto shape = PropShape::Read(file.Array("decoration")[0], "Decoration", true, false, &error);
  ASSERT_TRUE(shape) << error;
  EXPECT_TRUE(file.Ok()) << file.Error();
  EXPECT_EQ(shape->name, "Decoration");
  EXPECT_EQ(shape->primitive, fl::Shape::Primitive::RoundedBox);
  EXPECT_EQ(shape->size, fl::Vec3(2.0f, 1.0f, 3.0f));
  EXPECT_TRUE(shape->castsShadow);
  EXPECT_EQ(shape->color, fl::Color(1.0f));
}

TEST(PropShape, UnknownShapeNamesFileAndField) {
  // The faulty entry stands second, so the message must carry its real index, 1.
  const fl::ContentReader file = Entry(R"({"color": [1, 0, 0]}, {"shape": "pyramid", "color": [1, 0, 0]})");
  std::string error;
  EXPECT_FALSE(PropShape::Read(file.Array("decoration")[1], "Part", false, true, &error));
  EXPECT_EQ(error,
            "Levels/Test.json: field \"decoration[1].shape\": expected Box, RoundedBox, Sphere, Capsule, "
            "Cylinder, Cone or Plane, found \"pyramid\"");
}

TEST(PropShape, RequiredColourLeftOutIsAnErrorOnTheReader) {
  const fl::ContentReader file = Entry(R"({"shape": "Sphere"})");
  std::string error;
  EXPECT_TRUE(PropShape::Read(file.Array("decoration")[0], "Part", false, true, &error));
  EXPECT_FALSE(file.Ok());
  EXPECT_NE(file.Error().find("decoration[0].color"), std::string::npos) << file.Error();
}

}  // namespace
