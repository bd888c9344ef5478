// Screenshots and golden-image files: round trip, comparison, and damaged
// files (a script names them), which must fail cleanly.
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "gdi_fixture.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The IHDR chunk's checksum after its fields were changed (CRC-32 over
// bytes 12..28: the type and the data).
std::string FixHeaderCrc(std::string png) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<uint8_t>(png[i]);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  crc ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class PngTest : public GdiTest {
 protected:
  void SetUp() override {
    kern::Config() = kern::DeviceConfig{};
    kern::Config().screenWidth = 8;
    kern::Config().screenHeight = 4;
    kern::Init(kern::ClockMode::Virtual);
    gdi::InitScreen();
    // Unique per process: the normal and the sanitizer builds run at once.
    file = ::testing::TempDir() + "gdi_png_test_" + std::to_string(getpid()) + ".png";
  }
  std::string file;
};

TEST_F(PngTest, RoundTripAndComparison) {
  gdi::FillScreen(RGB(10, 20, 30));
  std::string error, detail;
  ASSERT_TRUE(gdi::SavePng(file, &error)) << error;
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(gdi::LoadPng(file, &w, &h, &px, &error)) << error;
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(px[0], 0x0A141Eu);  // 0x00RRGGBB, as the screen holds it
  EXPECT_TRUE(gdi::ComparePng(file, &detail)) << detail;
  HDC dc = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  SetPixel(dc, 3, 2, RGB(255, 0, 0));
  SetPixel(dc, 5, 3, RGB(255, 0, 0));
  EXPECT_FALSE(gdi::ComparePng(file, &detail));
  EXPECT_NE(detail.find("2 pixels differ; first at (3, 2): 0x0000FF, expected 0x1E140A"),
            std::string::npos)
      << detail;
  DeleteDC(dc);
  // Another size is reported as such.
  std::vector<uint32_t> other(4, 0);
  ASSERT_TRUE(gdi::SavePixelsPng(file, 2, 2, other.data(), &error));
  EXPECT_FALSE(gdi::ComparePng(file, &detail));
  EXPECT_NE(detail.find("2x2"), std::string::npos) << detail;
}

TEST_F(PngTest, DamagedFilesFailCleanly) {
  std::string error;
  ASSERT_TRUE(gdi::SavePng(file, &error));
  const std::string good = Slurp(file);
  ASSERT_GT(good.size(), 40u);
  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"signature only", good.substr(0, 8)},
      {"cut in the header", good.substr(0, 20)},
      {"cut before the data", good.substr(0, 33)},
      {"cut in the data", good.substr(0, good.size() - 20)},
      {"not a png", "GIF89a this is something else"},
  };
  std::string huge = good;  // IHDR width 0x7FFFFFFF (bytes 16..19)
  huge[16] = '\x7F';
  huge[17] = huge[18] = huge[19] = '\xFF';
  cases.push_back({"huge width", FixHeaderCrc(huge)});
  std::string zero = good;
  zero[16] = zero[17] = zero[18] = zero[19] = '\0';
  cases.push_back({"zero width", FixHeaderCrc(zero)});
  std::string badCrc = good;
  badCrc[29] ^= 0x55;  // the IHDR checksum
  cases.push_back({"bad checksum", badCrc});
  std::string badDepth = good;
  badDepth[24] = 3;  // bit depth 3 does not exist
  cases.push_back({"bad depth", FixHeaderCrc(badDepth)});
  std::string bigger = good;  // 20000 x 4: over the limit of 16384 a side
  bigger[16] = 0;
  bigger[17] = 0;
  bigger[18] = '\x4E';
  bigger[19] = '\x20';
  cases.push_back({"over the limit", FixHeaderCrc(bigger)});
  ASSERT_EQ(FixHeaderCrc(good), good);  // the checksum is computed right
  for (const auto& [name, bytes] : cases) {
    Spit(file, bytes);
    int w = -1, h = -1;
    std::vector<uint32_t> px{1, 2, 3};
    error.clear();
    EXPECT_FALSE(gdi::LoadPng(file, &w, &h, &px, &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
    if (name == "huge width" || name == "bad depth" || name == "over the limit") {
      EXPECT_EQ(error.find("CRC"), std::string::npos) << name << ": " << error;
    }
    EXPECT_EQ(w, -1) << name;
    std::string detail;
    EXPECT_FALSE(gdi::ComparePng(file, &detail)) << name;
  }
  EXPECT_FALSE(gdi::LoadPng(file + ".missing", nullptr, nullptr, nullptr, &error));
  EXPECT_FALSE(gdi::SavePng("/nonexistent-dir/x.png", &error));
}

}  // namespace
