#include "formfile/formreader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "exactnumber.h"
#include "formfile/errors.h"
#include "littleendian.h"
#include "nesting.h"
#include "reader.h"
#include "resourceheader.h"
#include "valuetag.h"

namespace formfile {

static_assert(TObjectHeader::kInheritedFlag == InheritedFlag);
static_assert(TObjectHeader::kPositionFlag == PositionFlag);
static_assert(TObjectHeader::kInlineFlag == InlineFlag);

namespace {

// Binary values are gathered in pieces of this size, so that a damaged
// length costs memory only as its bytes actually arrive.
constexpr std::size_t kBinaryPiece = 64 * 1024;

// The kind of value that each tag names (see valuetag.h): Null, List, Int8,
// Int16, Int32, Extended, ShortString, Identifier, False, True, Binary, Set,
// LongString, Nil, Collection; then Single, Currency, Date, WString, Int64,
// UTF8String, Double.
constexpr std::array<ValueKind, 22> kKindOfTag = {
    ValueKind::Null,       ValueKind::List,       ValueKind::Integer,    ValueKind::Integer,
    ValueKind::Integer,    ValueKind::Float,      ValueKind::String,     ValueKind::Identifier,
    ValueKind::Identifier, ValueKind::Identifier, ValueKind::Binary,     ValueKind::Set,
    ValueKind::String,     ValueKind::Identifier, ValueKind::Collection, ValueKind::Float,
    ValueKind::Currency,   ValueKind::Float,      ValueKind::WideString, ValueKind::Integer,
    ValueKind::WideString, ValueKind::Float,
};

// The kind of a value's tag byte, as the renderer tells them: List to
// Collection by the tag's low seven bits, Null and the later tags only as
// they are (with the high bit set they name no value).
std::optional<ValueKind> KindOfTag(std::uint8_t tag) {
  if (tag < kKindOfTag.size()) return kKindOfTag[tag];
  const std::uint8_t low = tag & 0x7Fu;
  if (low == TagByte(ValueTag::Null) || low > TagByte(ValueTag::Collection)) return std::nullopt;
  return kKindOfTag[low];
}

// Rounds the 80-bit value to the nearest double, ties to even, subnormal
// results included: the significand, made to start with its top bit, keeps
// the bits a double has at that exponent, and the rest decides the rounding.
double DoubleOfExtended(const std::array<std::uint8_t, 10>& bytes) {
  std::uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = significand << 8 | bytes[static_cast<std::size_t>(i)];
  const unsigned sign_exponent = LittleEndian16(bytes.data() + 8);
  const double sign = (sign_exponent & 0x8000u) != 0 ? -1.0 : 1.0;
  const int biased = static_cast<int>(sign_exponent & 0x7FFFu);
  if (biased == 0x7FFF) {
    // The integer bit is no part of what tells an infinity from a NaN.
    return std::copysign(significand << 1 == 0 ? std::numeric_limits<double>::infinity()
                                               : std::numeric_limits<double>::quiet_NaN(),
                         sign);
  }
  if (significand == 0) return std::copysign(0.0, sign);
  const int leading_zeros = std::countl_zero(significand);
  significand <<= leading_zeros;
  // The value is significand * 2^(exponent - 63), with 2^63 <= significand.
  const int exponent = (biased == 0 ? 1 : biased) - 16383 - leading_zeros;
  if (exponent > 1023) return std::copysign(std::numeric_limits<double>::infinity(), sign);
  // 53 bits stay for a normal double; fewer below 2^-1022.
  const int drop = 11 + (exponent < -1022 ? -1022 - exponent : 0);
  if (drop > 64) return std::copysign(0.0, sign);  // below half the smallest subnormal
  std::uint64_t kept = 0, rest = significand, half = 1ull << 63;
  if (drop < 64) {
    kept = significand >> drop;
    rest = significand & ((1ull << drop) - 1);
    half = 1ull << (drop - 1);
  }
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  return std::copysign(std::ldexp(static_cast<double>(kept), exponent - 63 + drop), sign);
}

}  // namespace

double TFormValue::Double() const {
  if (kind == ValueKind::Integer) return static_cast<double>(integer);
  // The amount times 10000 holds at most 19 digits: one correctly rounded
  // reading of its decimal.
  if (kind == ValueKind::Currency) return ParseDouble(CurrencyText(integer));
  return DoubleOfExtended(extended);
}

// The reader walks the stream as the text renderer does: the same fetches in
// the same order, the same levels counted, so that a stream fails here where
// and as its conversion fails.
class TFormReader::Impl {
 public:
  explicit Impl(TStream& input) : reader_(input) {}

  void Start() {
    Guarded([&] { reader_.CheckSignature(); });
  }

  FormEvent Next() {
    return Guarded([&] {
      if (value_pending_) {
        value_pending_ = false;
        ReadValue(nullptr);
      }
      return Step();
    });
  }

  TFormValue Value() {
    if (!value_pending_) throw std::logic_error("TFormReader::Value: no value to read");
    value_pending_ = false;
    TFormValue value;
    Guarded([&] { ReadValue(&value); });
    return value;
  }

  const TObjectHeader& Object() const { return object_; }
  const std::string& PropertyName() const { return property_name_; }
  int Depth() const { return objects_; }

 private:
  enum class State : std::uint8_t { Root, Properties, Children, Done };

  // Runs `read`, placing a failure that has no place yet where reading stopped.
  template <typename Read>
  std::invoke_result_t<Read> Guarded(Read&& read) {
    try {
      return read();
    } catch (Exception& error) {
      reader_.PlaceWhereStopped(error);
      throw;
    }
  }

  FormEvent Step() {
    switch (state_) {
      case State::Root:
        OpenObject();
        return FormEvent::Object;
      case State::Properties:
        if (!reader_.AtEndMarker()) {
          property_name_ = reader_.FetchName();
          value_pending_ = true;
          return FormEvent::Property;
        }
        reader_.ExpectEndMarker();
        state_ = State::Children;
        [[fallthrough]];
      case State::Children:
        if (!reader_.AtEndMarker()) {
          OpenObject();
          return FormEvent::Object;
        }
        reader_.ExpectEndMarker();
        --objects_;
        --levels_;
        if (objects_ == 0) {
          // The input stands just after the form stream from now on.
          reader_.Release();
          state_ = State::Done;
        }
        return FormEvent::EndOfObject;
      case State::Done:
        break;
    }
    return FormEvent::EndOfForm;
  }

  void OpenObject() {
    CheckLevel();
    const ObjectPrefix prefix = reader_.FetchObjectPrefix();
    object_.flags = prefix.flags;
    object_.position = prefix.position;
    object_.class_name = reader_.FetchName();
    object_.object_name = reader_.FetchName();
    ++levels_;
    ++objects_;
    state_ = State::Properties;
  }

  // One more level of objects, lists, collections or items would be too many.
  void CheckLevel() const {
    if (levels_ >= kMaxNestingDepth) throw EReadError(std::string(messages::kNestingTooDeep));
  }
  NestingGuard Level() {
    return NestingGuard(levels_, [] { throw EReadError(std::string(messages::kNestingTooDeep)); });
  }

  // One value, chosen by the low seven bits of its tag as the renderer
  // chooses; into `value`, or passed over when it is null.
  void ReadValue(TFormValue* value) {
    const std::uint8_t tag = reader_.PeekTag();
    const std::optional<ValueKind> kind = KindOfTag(tag);
    // A tag that names no value fails where it stands.
    if (!kind) reader_.Fail(messages::kInvalidPropertyValue);
    TFormValue ignored;
    TFormValue& out = value != nullptr ? *value : ignored;
    out.tag = tag;
    out.kind = *kind;
    switch (out.kind) {
      case ValueKind::Null:
        reader_.FetchTag();
        break;
      case ValueKind::Integer:
        if (tag == TagByte(ValueTag::Int64)) {
          reader_.FetchTag();
          out.integer = static_cast<std::int64_t>(reader_.FetchBits64());
        } else {
          out.integer = reader_.FetchInteger();
        }
        break;
      case ValueKind::Currency:
        reader_.FetchTag();
        out.integer = static_cast<std::int64_t>(reader_.FetchBits64());
        break;
      case ValueKind::Float:
        out.extended = ReadFloat(tag).Bytes();
        break;
      case ValueKind::WideString:
        reader_.FetchUnits(out.units);
        break;
      case ValueKind::String:
      case ValueKind::Identifier:
        // False, True and nil come as words of the reader's own.
        out.bytes = out.kind == ValueKind::String ? reader_.FetchStringView()
                                                  : reader_.FetchIdentifierView();
        break;
      case ValueKind::Binary:
        ReadBinary(value != nullptr ? &out.bytes : nullptr);
        break;
      case ValueKind::Set:
        reader_.FetchSet([&](std::string_view name) {
          if (value != nullptr) out.elements.emplace_back(name);
        });
        break;
      case ValueKind::List:
        ReadList(value != nullptr ? &out.items : nullptr);
        break;
      case ValueKind::Collection:
        ReadCollection(value != nullptr ? &out.collection : nullptr);
        break;
    }
  }

  // An Extended as it stands; a Single, Date or Double as the 80-bit value
  // that holds it exactly.
  Extended ReadFloat(std::uint8_t tag) {
    if (tag == TagByte(ValueTag::Single)) {
      reader_.FetchTag();
      return Extended::FromDouble(std::bit_cast<float>(reader_.FetchBits32()));
    }
    if (tag == TagByte(ValueTag::Date) || tag == TagByte(ValueTag::Double)) {
      reader_.FetchTag();
      return Extended::FromDouble(std::bit_cast<double>(reader_.FetchBits64()));
    }
    return reader_.FetchFloat();
  }

  void ReadList(std::vector<TFormValue>* items) {
    const NestingGuard level = Level();
    reader_.FetchTag();
    while (!reader_.AtEndMarker()) ReadValue(items != nullptr ? &items->emplace_back() : nullptr);
    reader_.ExpectEndMarker();
  }

  void ReadBinary(std::string* bytes) {
    reader_.FetchTag();
    std::uint8_t count_bytes[4];
    reader_.FetchBytes(count_bytes, 4);
    const std::int32_t count = LittleEndian32(count_bytes);
    std::size_t left = count > 0 ? static_cast<std::size_t>(count) : 0;
    try {
      while (left > 0) {
        const std::size_t take = std::min(left, kBinaryPiece);
        if (bytes == nullptr) {
          for (std::size_t done = 0; done < take;) {
            const std::size_t piece = std::min<std::size_t>(take - done, 255);
            reader_.FetchView(piece);
            done += piece;
          }
        } else {
          const std::size_t have = bytes->size();
          bytes->resize(have + take);
          reader_.FetchBytes(bytes->data() + have, take);
        }
        left -= take;
      }
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory(std::string(messages::kOutOfMemory));
    }
  }

  void ReadCollection(std::vector<TCollectionItem>* items) {
    const NestingGuard level = Level();
    reader_.FetchTag();
    while (!reader_.AtEndMarker()) {
      const NestingGuard item_level = Level();
      TCollectionItem ignored;
      TCollectionItem& item = items != nullptr ? items->emplace_back() : ignored;
      if (IsIntegerTag(reader_.PeekTag())) item.index = reader_.FetchInteger();
      reader_.ExpectListStart();
      while (!reader_.AtEndMarker()) {
        TFormProperty& property = item.properties.emplace_back();
        property.name = reader_.FetchName();
        ReadValue(items != nullptr ? &property.value : nullptr);
        if (items == nullptr) item.properties.clear();
      }
      reader_.ExpectEndMarker();
    }
    reader_.ExpectEndMarker();
  }

  TReader reader_;
  State state_ = State::Root;
  int levels_ = 0;   // objects, lists, collections and items open
  int objects_ = 0;  // objects open
  bool value_pending_ = false;
  TObjectHeader object_;
  std::string property_name_;
};

TFormReader::TFormReader(TStream& input, Start start) {
  if (start == Start::ResourceFile) SkipResourceHeader(input);
  impl_ = std::make_unique<Impl>(input);
  impl_->Start();
}

TFormReader::~TFormReader() = default;

FormEvent TFormReader::Next() { return impl_->Next(); }
const TObjectHeader& TFormReader::Object() const { return impl_->Object(); }
const std::string& TFormReader::PropertyName() const { return impl_->PropertyName(); }
TFormValue TFormReader::Value() { return impl_->Value(); }
int TFormReader::Depth() const { return impl_->Depth(); }

}  // namespace formfile
