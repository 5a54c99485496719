/*
 * Turns a progress record into the bytes of the save file and back. Both directions walk the same
 * fixed layout: header, library, class description, values, end mark. The writer appends each
 * piece to one buffer; the reader checks each piece against the same constants and member table,
 * so a change to the layout must be made on both sides. Reading keeps only the first error and
 * carries on harmlessly after it, which lets the decoder run straight through and test the outcome
 * once at the end.
 */
#include "framework/SaveFile.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <cstring>
#include <exception>

namespace StandardAssets {
namespace {

// Equal values here do not clash, because position tells them apart: 0x0B is the end record where
// a record kind is expected, but a float where a member type is expected.
constexpr std::uint8_t kHeaderRecord = 0x00;
constexpr std::uint8_t kClassWithMembersAndTypes = 0x05;
constexpr std::uint8_t kMessageEnd = 0x0B;
constexpr std::uint8_t kBinaryLibrary = 0x0C;
constexpr std::uint8_t kPrimitive = 0x00;
constexpr std::uint8_t kBoolean = 0x01;
constexpr std::uint8_t kInt32 = 0x08;
constexpr std::uint8_t kSingle = 0x0B;

constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kHeaderId = -1;
constexpr std::int32_t kMajorVersion = 1;
constexpr std::int32_t kMinorVersion = 0;
// Written twice, in the library record and again after the member types, where the class refers
// back to that library; the two must agree.
constexpr std::int32_t kLibraryId = 2;
constexpr std::string_view kClassName = "StandardAssets.SaveData";

struct Member {
  std::string_view name;
  std::uint8_t type;
};
// The order is part of the format: names, types and values are each written in this order. The
// values are listed by hand in Encode and Decode, so all three lists must change together. Decode
// demands this exact count, so adding a member makes it refuse files written before, and loading
// then starts from a fresh record.
constexpr std::array<Member, 10> kMembers{{
    {"privacyPolicyAccepted", kBoolean},
    {"level", kInt32},
    {"money", kSingle},
    {"enemyIndex", kInt32},
    {"upgradeLevelHealth", kInt32},
    {"upgradeLevelPower", kInt32},
    {"upgradeLevelIncome", kInt32},
    {"tapTutCompleted", kBoolean},
    {"upgradeTutCompleted", kBoolean},
    {"levelStarts", kInt32},
}};

class Writer {
 public:
  void Byte(std::uint8_t b) { out.push_back(b); }
  void Int32(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    // Lowest byte first, whatever the machine's own order: 1 becomes 01 00 00 00, and -1 becomes
    // FF FF FF FF.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  void Single(float f) { Int32(std::bit_cast<std::int32_t>(f)); }
  void Bool(bool b) { Byte(b ? 1 : 0); }
  void String(std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    // Seven bits a byte, lowest first, with the top bit set while more follow: a length of 300
    // becomes AC 02. The loop runs at least once, so an empty string still gets its 00 length
    // byte.
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      out.push_back(b);
    } while (n);
    out.insert(out.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t> out;
};

// Reads the stream front to back; the first failure is kept and every later read fails.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : in_(bytes) {}

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  std::size_t Left() const { return in_.size() - pos_; }

  // The text takes its offset from pos_, so callers that have already read a value put pos_ back
  // to its start before failing.
  void Fail(std::string what) {
    if (error_.empty()) error_ = fmt::format("at byte {}: {}", pos_, what);
  }

  std::optional<std::uint8_t> Byte(const char* what) {
    if (!Ok()) return std::nullopt;
    if (Left() < 1) {
      Fail(fmt::format("the file ends where {} was expected", what));
      return std::nullopt;
    }
    return in_[pos_++];
  }

  std::optional<std::int32_t> Int32(const char* what) {
    if (!Ok()) return std::nullopt;
    if (Left() < 4) {
      Fail(fmt::format("the file ends where {} was expected", what));
      return std::nullopt;
    }
    std::uint32_t u = 0;
    // Assembled in unsigned arithmetic, so a top byte of 0x80 or more shifts without touching a
    // sign bit.
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(in_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return static_cast<std::int32_t>(u);
  }

  void ExpectByte(std::uint8_t expected, const char* what) {
    std::size_t at = pos_;
    auto b = Byte(what);
    // After an earlier failure the read gives nothing, so no second complaint is made.
    if (b && *b != expected) {
      pos_ = at;
      Fail(fmt::format("expected {} 0x{:02X}, found 0x{:02X}", what, expected, *b));
    }
  }

  void ExpectInt32(std::int32_t expected, const char* what) {
    std::size_t at = pos_;
    auto v = Int32(what);
    if (v && *v != expected) {
      pos_ = at;
      Fail(fmt::format("expected {} {}, found {}", what, expected, *v));
    }
  }

  // A length-prefixed string: a 7-bit length of at most five bytes, then that many bytes.
  std::optional<std::string_view> String(const char* what) {
    if (!Ok()) return std::nullopt;
    std::size_t at = pos_;
    std::uint32_t length = 0;
    for (int i = 0; i < 5; ++i) {
      auto b = Byte(what);
      if (!b) return std::nullopt;
      // The fifth byte carries the top bits of a 31-bit length and never continues.
      if (i == 4 && (*b & 0xF8) != 0) {
        pos_ = at;
        Fail(fmt::format("the length of {} runs past five bytes or 31 bits", what));
        return std::nullopt;
      }
      length |= static_cast<std::uint32_t>(*b & 0x7F) << (7 * i);
      if (!(*b & 0x80)) break;
    }
    // Compared with what is left rather than added to pos_, so a huge claimed length cannot
    // overflow the check.
    if (length > Left()) {
      Fail(fmt::format("{} claims {} bytes, only {} are left", what, length, Left()));
      return std::nullopt;
    }
    // A view into the input, not a copy; it is valid only while the caller's bytes are.
    std::string_view s(reinterpret_cast<const char*>(in_.data() + pos_), length);
    pos_ += length;
    return s;
  }

  void ExpectString(std::string_view expected, const char* what) {
    std::size_t at = pos_;
    auto s = String(what);
    if (s && *s != expected) {
      pos_ = at;
      Fail(fmt::format("expected {} \"{}\", found \"{}\"", what, expected, Printable(*s)));
    }
  }

  bool Bool(const char* what) {
    std::size_t at = pos_;
    auto b = Byte(what);
    if (b && *b > 1) {
      pos_ = at;
      Fail(fmt::format("expected {} as 0x00 or 0x01, found 0x{:02X}", what, *b));
    }
    // False after any failure; the caller must check Ok before using it.
    return b.value_or(0) == 1;
  }

  // The bit pattern is taken as it is, so NaN or infinity gets through here; Repair deals with
  // such money after loading.
  float Single(const char* what) { return std::bit_cast<float>(Int32(what).value_or(0)); }

 private:
  // Makes text from a damaged file fit for a log line: bytes outside printable ASCII become
  // question marks, and anything past 64 is cut.
  static std::string Printable(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 64)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (s.size() > 64) out += "...";
    return out;
  }

  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

std::vector<std::uint8_t> SaveFile::Encode(const SaveData& record) {
  Writer w;
  // Room for the whole file in one allocation: everything but the library name and its length byte
  // takes 260 bytes.
  w.out.reserve(256 + 1 + kLibraryName.size() + 9);

  w.Byte(kHeaderRecord);
  w.Int32(kRootId);
  w.Int32(kHeaderId);
  w.Int32(kMajorVersion);
  w.Int32(kMinorVersion);

  w.Byte(kBinaryLibrary);
  w.Int32(kLibraryId);
  w.String(kLibraryName);

  w.Byte(kClassWithMembersAndTypes);
  w.Int32(kRootId);
  w.String(kClassName);
  w.Int32(static_cast<std::int32_t>(kMembers.size()));
  for (const Member& m : kMembers) w.String(m.name);
  for (std::size_t i = 0; i < kMembers.size(); ++i) w.Byte(kPrimitive);
  for (const Member& m : kMembers) w.Byte(m.type);
  w.Int32(kLibraryId);

  w.Bool(record.privacyPolicyAccepted);
  w.Int32(record.level);
  w.Single(record.money);
  w.Int32(record.enemyIndex);
  w.Int32(record.upgradeLevelHealth);
  w.Int32(record.upgradeLevelPower);
  w.Int32(record.upgradeLevelIncome);
  w.Bool(record.tapTutCompleted);
  w.Bool(record.upgradeTutCompleted);
  w.Int32(record.levelStarts);

  w.Byte(kMessageEnd);
  // A member of a local is not moved on return by itself; without the move the buffer would be
  // copied.
  return std::move(w.out);
}

std::optional<SaveData> SaveFile::Decode(std::span<const std::uint8_t> bytes, std::string* error) try {
  Reader r(bytes);

  r.ExpectByte(kHeaderRecord, "the header record kind");
  r.ExpectInt32(kRootId, "the root object id");
  r.ExpectInt32(kHeaderId, "the header id");
  r.ExpectInt32(kMajorVersion, "the major version");
  r.ExpectInt32(kMinorVersion, "the minor version");

  r.ExpectByte(kBinaryLibrary, "the library record kind");
  r.ExpectInt32(kLibraryId, "the library id");
  r.String("the library name");  // any name is accepted

  r.ExpectByte(kClassWithMembersAndTypes, "the class record kind");
  r.ExpectInt32(kRootId, "the object id");
  r.ExpectString(kClassName, "the class name");
  r.ExpectInt32(static_cast<std::int32_t>(kMembers.size()), "the member count");
  for (const Member& m : kMembers) r.ExpectString(m.name, "a member name");
  for (std::size_t i = 0; i < kMembers.size(); ++i) r.ExpectByte(kPrimitive, "the member kind (primitive)");
  for (const Member& m : kMembers) r.ExpectByte(m.type, "a member's primitive type");
  r.ExpectInt32(kLibraryId, "the class's library id");

  // Values after a failure are placeholders and are dropped below with the record. Ranges are not
  // checked here: a negative level decodes normally.
  SaveData record;
  record.privacyPolicyAccepted = r.Bool("privacyPolicyAccepted");
  record.level = r.Int32("level").value_or(0);
  record.money = r.Single("money");
  record.enemyIndex = r.Int32("enemyIndex").value_or(0);
  record.upgradeLevelHealth = r.Int32("upgradeLevelHealth").value_or(0);
  record.upgradeLevelPower = r.Int32("upgradeLevelPower").value_or(0);
  record.upgradeLevelIncome = r.Int32("upgradeLevelIncome").value_or(0);
  record.tapTutCompleted = r.Bool("tapTutCompleted");
  record.upgradeTutCompleted = r.Bool("upgradeTutCompleted");
  record.levelStarts = r.Int32("levelStarts").value_or(0);

  r.ExpectByte(kMessageEnd, "the end record kind");
  // Asked only when all else matched, so leftover bytes never hide the real cause.
  if (r.Ok() && r.Left() != 0) r.Fail(fmt::format("{} bytes follow the end record", r.Left()));

  if (!r.Ok()) {
    if (error) *error = r.Error();
    return std::nullopt;
  }
  return record;
} catch (const std::exception& e) {
  // Only the error texts allocate; a failure there still means "not read".
  if (error) *error = e.what();
  return std::nullopt;
}

}  // namespace StandardAssets
