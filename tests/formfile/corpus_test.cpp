// Real form files from public repositories: every binary form converts to
// text and back (later versions' forms in the encoding that matches them,
// with the same values where not the same bytes), damaged ones fail where
// their damage stands, and every text form survives text -> binary -> text
// -> binary in the encoding that matches it.
#include "corpus.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "canonical_stream.h"
#include "failure_place.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/formreader.h"
#include "formfile/texttobinary.h"
#include "numbertext.h"
#include "resourceheader.h"
#include "temp_folder.h"
#include "test_streams.h"

namespace formfile {
namespace {

using testing_support::CorpusFiles;
using testing_support::ReadFile;
using testing_support::StreamBytes;

// Runs one conversion from bytes to bytes; the error text, or "" on success,
// and where the error was found.
std::string ConvertBytes(void (*convert)(TStream&, TStream&, const TConvertOptions&),
                         const std::string& in, std::string& out, TFailurePlace* place = nullptr,
                         const TConvertOptions& options = {}) {
  TMemoryStream input, output;
  input.WriteBuffer(in.data(), in.size());
  input.SetPosition(0);
  std::string error;
  try {
    convert(input, output, options);
  } catch (const Exception& e) {
    error = e.Message();
    if (place != nullptr) *place = e.Place();
  }
  out = StreamBytes(output);
  return error;
}

// The form stream of a form resource file: what follows its header.
std::string FormStreamOf(const std::string& file) {
  TMemoryStream whole;
  whole.WriteBuffer(file.data(), file.size());
  whole.SetPosition(0);
  SkipResourceHeader(whole);
  return file.substr(static_cast<std::size_t>(whole.Position()));
}

// What of later versions a form stream holds: the tags of its values that
// the classic format lacks (Null as a value, 15 to 21) and the inline flag.
struct LaterShapes {
  std::set<int> tags;
  bool inline_objects = false;
  bool Any() const { return inline_objects || !tags.empty(); }
};

void NoteTags(const TFormValue& value, LaterShapes& shapes) {
  if (value.tag == 0 || value.tag >= kFirstLaterTag) shapes.tags.insert(value.tag);
  for (const TFormValue& item : value.items) NoteTags(item, shapes);
  for (const TCollectionItem& item : value.collection)
    for (const TFormProperty& property : item.properties) NoteTags(property.value, shapes);
}

LaterShapes LaterShapesOf(const std::string& stream) {
  TMemoryStream input;
  input.WriteBuffer(stream.data(), stream.size());
  input.SetPosition(0);
  TFormReader reader(input, TFormReader::Start::FormStream);
  LaterShapes shapes;
  for (FormEvent event = reader.Next(); event != FormEvent::EndOfForm; event = reader.Next()) {
    if (event == FormEvent::Object && reader.Object().Inline()) shapes.inline_objects = true;
    if (event == FormEvent::Property) NoteTags(reader.Value(), shapes);
  }
  return shapes;
}

// The outcome for one binary form file: "" when it converts to text and the
// text converts back to the file's form stream (byte for byte, or in the
// canonical encodings where the file uses others) in `options`, else what
// went wrong.
std::string BinaryRoundTrip(const std::string& file, bool& identical,
                            const TConvertOptions& options = {}) {
  std::string text;
  if (std::string error = ConvertBytes(ResourceToText, file, text, nullptr, options);
      !error.empty())
    return "to text: " + error;
  if (text.size() < 5 || text.substr(text.size() - 5) != "end\r\n") return "text not ended";
  const std::string stream = FormStreamOf(file);
  std::string back;
  if (std::string error = ConvertBytes(TextToBinary, text, back, nullptr, options); !error.empty())
    return "back: " + error;
  identical = back == stream.substr(0, back.size());
  if (identical || back == testing_support::CanonicalIn(stream, options)) return "";
  return "back, but different";
}

// The encoding that matches a later version's form: UTF-8 where it has
// UTF8String values, else wide.
TConvertOptions MatchingOptions(const LaterShapes& shapes) {
  return {.encoding = shapes.tags.contains(20) ? Encoding::Utf8 : Encoding::Wide,
          .exact_numbers = true};
}

TEST(Corpus, EveryBinaryFormComesBack) {
  SKIP_WITHOUT_CORPUS();
  int identical_count = 0, canonical_count = 0, later_count = 0;
  for (const auto& path : CorpusFiles("binary")) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const std::string file = ReadFile(path.string());
    // Forms of later versions go through their own encoding; the classic
    // ones through the default options, as always.
    const LaterShapes shapes = LaterShapesOf(FormStreamOf(file));
    if (shapes.Any()) ++later_count;
    bool identical = false;
    const std::string outcome = BinaryRoundTrip(
        file, identical, shapes.Any() ? MatchingOptions(shapes) : TConvertOptions{});
    EXPECT_EQ(outcome, "");
    if (outcome.empty()) ++(identical ? identical_count : canonical_count);
  }
  std::cout << "[ corpus   ] binary forms back byte for byte: " << identical_count
            << ", back in canonical encodings: " << canonical_count
            << " (of them, later versions' forms: " << later_count << ")\n";
}

// Two form streams value by value, side by side: what differs between each
// pair of values, by the tags of both, when their values are the same
// (strings by their characters, numbers by value), and "VALUE" when they are
// not.
class ValueComparison {
 public:
  // Counts of each kind of difference: "18 -> 20" (a WString came back as a
  // UTF8String), "5 -> 5, one step" (an Extended one step of its 80 bits
  // away), "VALUE", "SHAPE" (the trees differ).
  std::map<std::string, int> differences;
  // The float values compared (tags 5, 15, 17 and 21).
  int floats = 0;

  void Compare(const std::string& first, const std::string& second) {
    TMemoryStream a_input, b_input;
    a_input.WriteBuffer(first.data(), first.size());
    a_input.SetPosition(0);
    b_input.WriteBuffer(second.data(), second.size());
    b_input.SetPosition(0);
    TFormReader a(a_input, TFormReader::Start::FormStream);
    TFormReader b(b_input, TFormReader::Start::FormStream);
    for (;;) {
      const FormEvent event = a.Next();
      if (b.Next() != event) return Note("SHAPE");
      if (event == FormEvent::EndOfForm) return;
      if (event == FormEvent::Object) {
        const TObjectHeader& x = a.Object();
        const TObjectHeader& y = b.Object();
        if (x.class_name != y.class_name || x.object_name != y.object_name) {
          Note("SHAPE");
        } else if (x.flags != y.flags || (x.HasPosition() && x.position != y.position)) {
          // The prefix of an object: its flags and position, if any.
          auto prefix = [](const TObjectHeader& h) {
            return "prefix " + std::to_string(h.flags) +
                   (h.HasPosition() ? " [" + std::to_string(h.position) + "]" : "");
          };
          Note(prefix(x) + " -> " + prefix(y));
        }
      }
      if (event == FormEvent::Property) {
        if (a.PropertyName() != b.PropertyName()) return Note("SHAPE");
        Values(a.Value(), b.Value());
      }
    }
  }

 private:
  void Note(const std::string& what) { ++differences[what]; }

  // The characters of a string value, bytes as U+0000 to U+00FF.
  static std::u16string Characters(const TFormValue& value) {
    if (value.kind == ValueKind::WideString) return value.units;
    std::u16string units;
    for (const char c : value.bytes) units += static_cast<unsigned char>(c);
    return units;
  }

  // A number as the 80-bit value that holds it, canonical; none for a
  // Currency (which comes back as one) and for what is no number.
  static std::optional<std::array<std::uint8_t, 10>> Number(const TFormValue& value) {
    if (value.kind == ValueKind::Float) return value.extended;
    if (value.kind != ValueKind::Integer) return std::nullopt;
    std::array<std::uint8_t, 10> bytes{};
    if (value.integer == 0) return bytes;
    const bool negative = value.integer < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.integer)
                                       : static_cast<std::uint64_t>(value.integer);
    int exponent = 16383 + 63;
    while ((magnitude >> 63) == 0) {
      magnitude <<= 1;
      --exponent;
    }
    for (int i = 0; i < 8; ++i)
      bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(magnitude >> (8 * i));
    const int sign_exponent = exponent | (negative ? 0x8000 : 0);
    bytes[8] = static_cast<std::uint8_t>(sign_exponent);
    bytes[9] = static_cast<std::uint8_t>(sign_exponent >> 8);
    return bytes;
  }

  // Whether two 80-bit values of one sign lie one step apart.
  static bool OneStepApart(const std::array<std::uint8_t, 10>& x,
                           const std::array<std::uint8_t, 10>& y) {
    auto significand = [](const std::array<std::uint8_t, 10>& v) {
      std::uint64_t m = 0;
      for (int i = 7; i >= 0; --i) m = m << 8 | v[static_cast<std::size_t>(i)];
      return m;
    };
    auto sign_exponent = [](const std::array<std::uint8_t, 10>& v) { return v[8] | v[9] << 8; };
    const std::uint64_t mx = significand(x), my = significand(y);
    const int ex = sign_exponent(x), ey = sign_exponent(y);
    if (ex == ey) return mx - my == 1 || my - mx == 1;
    const std::uint64_t top = ~std::uint64_t{0}, bottom = std::uint64_t{1} << 63;
    return (ey == ex + 1 && mx == top && my == bottom) ||
           (ex == ey + 1 && my == top && mx == bottom);
  }

  void Values(const TFormValue& x, const TFormValue& y) {
    const std::string tags = std::to_string(x.tag) + " -> " + std::to_string(y.tag);
    if (x.kind == ValueKind::Float) ++floats;
    const bool strings = (x.kind == ValueKind::String || x.kind == ValueKind::WideString) &&
                         (y.kind == ValueKind::String || y.kind == ValueKind::WideString);
    if (strings) {
      if (Characters(x) != Characters(y)) return Note("VALUE");
      if (x.tag != y.tag) Note(tags);
      return;
    }
    const auto nx = Number(x), ny = Number(y);
    if (nx && ny) {
      if (*nx == *ny) {
        if (x.tag != y.tag) Note(tags);
      } else if (OneStepApart(*nx, *ny)) {
        Note(tags + ", one step");
      } else {
        Note("VALUE");
      }
      return;
    }
    if (x.kind != y.kind || x.tag != y.tag) return Note("VALUE");
    if (x.kind == ValueKind::List) {
      if (x.items.size() != y.items.size()) return Note("VALUE");
      for (std::size_t i = 0; i < x.items.size(); ++i) Values(x.items[i], y.items[i]);
      return;
    }
    if (x.kind == ValueKind::Collection) {
      if (x.collection.size() != y.collection.size()) return Note("VALUE");
      for (std::size_t i = 0; i < x.collection.size(); ++i) {
        const TCollectionItem& p = x.collection[i];
        const TCollectionItem& q = y.collection[i];
        if (p.index != q.index || p.properties.size() != q.properties.size()) return Note("VALUE");
        for (std::size_t k = 0; k < p.properties.size(); ++k) {
          if (p.properties[k].name != q.properties[k].name) return Note("VALUE");
          Values(p.properties[k].value, q.properties[k].value);
        }
      }
      return;
    }
    if (!(x == y)) Note("VALUE");
  }
};

// The binary forms of the corpus through the filter recipe: to text with
// exact numbers, back with them in the encoding that matches the form. Each
// comes back byte for byte, or in the canonical encodings with the same
// values; every difference is counted by its kind.
struct FilterOutcome {
  int forms = 0, identical = 0;
  ValueComparison comparison;
  std::map<std::string, std::set<std::string>> forms_by_difference;
};

// Of the later versions' forms, or of the classic ones.
FilterOutcome ThroughTheFilter(bool later_forms) {
  FilterOutcome outcome;
  for (const auto& path : CorpusFiles("binary")) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const std::string file = ReadFile(path.string());
    const std::string stream = FormStreamOf(file);
    const LaterShapes shapes = LaterShapesOf(stream);
    if (shapes.Any() != later_forms) continue;
    ++outcome.forms;
    const TConvertOptions options =
        later_forms ? MatchingOptions(shapes) : TConvertOptions{.exact_numbers = true};
    std::string text, back;
    EXPECT_EQ(ConvertBytes(ResourceToText, file, text, nullptr, options), "");
    EXPECT_EQ(ConvertBytes(TextToBinary, text, back, nullptr, options), "");
    if (back == stream.substr(0, back.size())) {
      ++outcome.identical;
    } else {
      EXPECT_EQ(back, testing_support::CanonicalIn(stream, options));
    }
    const std::map<std::string, int> before = outcome.comparison.differences;
    outcome.comparison.Compare(stream, back);
    for (const auto& [kind, count] : outcome.comparison.differences)
      if (!before.contains(kind) || before.at(kind) != count)
        outcome.forms_by_difference[kind].insert(name);
  }
  return outcome;
}

void PrintDifferences(const FilterOutcome& outcome,
                      const std::map<std::string, std::string>& reasons = {}) {
  for (const auto& [kind, count] : outcome.comparison.differences)
    std::cout << "[ corpus   ]   " << kind
              << (reasons.contains(kind) ? " (" + reasons.at(kind) + ")" : "") << ": " << count
              << " values in " << outcome.forms_by_difference.at(kind).size() << " forms\n";
}

// Later versions' forms through the filter: those that do not come back byte
// for byte come back with the same values; each change of a tag is counted.
TEST(Corpus, LaterBinaryFormsComeBackWithTheirValues) {
  SKIP_WITHOUT_CORPUS();
  const FilterOutcome outcome = ThroughTheFilter(true);
  EXPECT_EQ(outcome.comparison.differences.count("VALUE"), 0u);
  EXPECT_EQ(outcome.comparison.differences.count("SHAPE"), 0u);
  std::cout << "[ corpus   ] later versions' binary forms: " << outcome.forms
            << ", back byte for byte: " << outcome.identical << "\n";
  PrintDifferences(outcome);
}

// The classic forms through the filter: byte for byte, except where a form
// uses an encoding that its text cannot carry; each such encoding is counted
// by its reason.
TEST(Corpus, ClassicFormsComeBackByteForByteWithExactNumbers) {
  SKIP_WITHOUT_CORPUS();
  const std::map<std::string, std::string> reasons = {
      {"3 -> 2", "a 16-bit integer tag for a value that 8 bits hold"},
      {"4 -> 2", "a 32-bit integer tag for a value that 8 bits hold"},
      {"4 -> 3", "a 32-bit integer tag for a value that 16 bits hold"},
      {"12 -> 6", "a long string of fewer than 256 bytes"},
      {"prefix 2 [0] -> prefix 0", "a child position of 0, which the classic text drops"},
  };
  const FilterOutcome outcome = ThroughTheFilter(false);
  for (const auto& [kind, count] : outcome.comparison.differences)
    EXPECT_EQ(reasons.count(kind), 1u) << kind;
  std::cout << "[ corpus   ] classic binary forms: " << outcome.forms
            << ", back byte for byte with exact numbers: " << outcome.identical << "\n";
  PrintDifferences(outcome, reasons);
}

// Every float value of every binary form comes back through the filter with
// the same bits, the tag kept (a Double as an Extended).
TEST(Corpus, EveryFloatComesBackWithItsBits) {
  SKIP_WITHOUT_CORPUS();
  int floats = 0;
  for (const bool later_forms : {false, true}) {
    const FilterOutcome outcome = ThroughTheFilter(later_forms);
    floats += outcome.comparison.floats;
    for (const auto& [kind, count] : outcome.comparison.differences) {
      // The tag the value had; 0 for VALUE and SHAPE.
      const int from = kind[0] >= '0' && kind[0] <= '9' ? std::stoi(kind) : 0;
      EXPECT_TRUE(kind == "21 -> 5" || kind.starts_with("prefix ") ||
                  (from != 0 && from != 5 && from != 15 && from != 17 && from != 21))
          << kind << ": " << count;
    }
  }
  EXPECT_GT(floats, 0);
  std::cout << "[ corpus   ] float values back with their bits: " << floats << "\n";
}

TEST(Corpus, DamagedFormsFailWhereTheDamageStands) {
  SKIP_WITHOUT_CORPUS();
  struct Damage {
    std::string error;
    std::int64_t byte;
  };
  // Line-end damage turns the header's 0A into 0D 0A, so the type (at byte 1)
  // is no longer 10. The TAB damage turned the length 9 of an identifier into
  // a space (32), so that the identifier runs on over its neighbours, the
  // next space first.
  const std::map<std::string, Damage> expected = {
      {"coderserdar__DelphiComponents__Other_TurboPower_Visual_PlanIt_examples_Delphi_DataStore_"
       "Examples_FF2_ExFF2SimplePlannerU1.dfm",
       {"Invalid name", 145}},
      {"marcosgregori__Gestwin-Delphi__Client_Complementos_GwInst_b_din.dfm",
       {"Invalid stream format", 1}},
      {"marcosgregori__Gestwin-Delphi__Client_Complementos_GwInst_b_ins1.dfm",
       {"Invalid stream format", 1}},
      {"marcosgregori__Gestwin-Delphi__Client_Utilidades_Formatear_main.dfm",
       {"Invalid stream format", 1}},
  };
  const auto files = CorpusFiles("damaged");
  EXPECT_EQ(files.size(), expected.size());
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    ASSERT_EQ(expected.count(name), 1u);
    std::string text;
    TFailurePlace place;
    EXPECT_EQ(ConvertBytes(ResourceToText, ReadFile(path.string()), text, &place),
              expected.at(name).error);
    EXPECT_EQ(place, TFailurePlace::Byte(expected.at(name).byte));
  }
}

// The encoding that matches a text form: the classic one, unless the text
// holds what only later versions write (it does not convert classic, or
// converts otherwise in the wide encoding). Then UTF-8 where it holds "#"
// codes above 255 or starts with a UTF-8 byte-order mark, as the Unicode
// versions write, else wide.
TConvertOptions MatchingOptions(const std::string& text) {
  std::string classic, wide;
  const std::string error = ConvertBytes(TextToBinary, text, classic);
  ConvertBytes(TextToBinary, text, wide, nullptr, {.encoding = Encoding::Wide});
  if (error.empty() && classic == wide) return {};
  if (error.starts_with(messages::kCharCodeOutOfRange) || text.starts_with("\xEF\xBB\xBF"))
    return {.encoding = Encoding::Utf8};
  return {.encoding = Encoding::Wide};
}

// Text forms that do not make both round trips unchanged, with the reason:
// floats whose text has a point but a whole value (1.0) come back as
// integers, and ones with more than 15 digits come back as their 15-digit
// value, so the second binary equals the first in canonical encodings.
const std::string kFloatsComeBackAsText = "back in canonical encodings";
const std::set<std::string> kFloatsChange = {
    "alberteije__T2TiERP-1-Delphi__paf_PAF-ECF_ACBr_Fontes_ACBrNFe_ACBrNFeDANFeQRRetrato.dfm",
    "alberteije__T2TiERP-1-Delphi__paf_PAFECF_Desenvolvimento_Configurador_UConfiguracao.dfm",
    "marcosgregori__Gestwin-Delphi__Client_Gdm30_l_cap.dfm",
    "osmanobr__Projetos-Delphi__GeraDanfe_UnitMae.dfm",
    "osmanobr__Projetos-Delphi__curvaABC_UCurvaABC.dfm",
    // Later versions write every float with 18 digits after the point
    // ("50.000000000000000000").
    "bravesoftdz__DelphiSave__adminanalisis_unMoldeAbmAnalisis.dfm",
    "bravesoftdz__DelphiSave__hys_viejo_unInfInvestigacionAccidentes.dfm",
    "bravesoftdz__DelphiSave__redpres_unAutSelPorSiniestro.dfm",
    "bravesoftdz__DelphiSave__redpres_unManPrestador.dfm",
    "bravesoftdz__DelphiSave__usuarios_unGestionSistemas.dfm",
    "marcosgregori__Gestwin-Delphi__Client_Gdm00_a_usr.dfm",
    "marcosgregori__Gestwin-Delphi__Client_Gdm10_Dashboard_p_con.dfm",
    "marcosgregori__Gestwin-Delphi__Client_Gdm70_a_lmp.dfm",
    "marcosgregori__Gestwin-Delphi__Lib_Custom_EMSDataExport_Source_QExport4Dialog.dfm",
    "pyscripter__pyscripter__Source_dmCommands.dfm",
    "tu204f__delphi__sample_quik_rsi_20.06.2024_UnitMainForm.dfm",
    "tu204f__delphi__sample_test_task_alta_soft_UnitMainForm.dfm",
    "zhugecaomao__DelphiSourceCodeCollection__V1.0_MainFrom_ClientContract.dfm",
};

TEST(Corpus, TextFormsSurviveTwoRoundTrips) {
  SKIP_WITHOUT_CORPUS();
  std::map<Encoding, int> converted;
  for (const auto& path : CorpusFiles("text")) {
    const std::string name = path.filename().string();
    const std::string input = ReadFile(path.string());
    const TConvertOptions options = MatchingOptions(input);
    std::string first, text, second, outcome;
    if (std::string error = ConvertBytes(TextToBinary, input, first, nullptr, options);
        !error.empty()) {
      outcome = error;
    } else if (error = ConvertBytes(BinaryToText, first, text, nullptr, options); !error.empty()) {
      outcome = "to text: " + error;
    } else if (error = ConvertBytes(TextToBinary, text, second, nullptr, options); !error.empty()) {
      outcome = "back: " + error;
    } else if (first != second) {
      outcome = second == testing_support::CanonicalIn(first, options) ? kFloatsComeBackAsText
                                                                       : "back, but different";
    }
    EXPECT_EQ(outcome, kFloatsChange.contains(name) ? kFloatsComeBackAsText : "") << name;
    if (outcome.empty()) ++converted[options.encoding];
  }
  std::cout << "[ corpus   ] text forms through two round trips unchanged: classic "
            << converted[Encoding::Classic] << ", wide " << converted[Encoding::Wide] << ", UTF-8 "
            << converted[Encoding::Utf8] << "\n";
}

// The lines of a text, without their line ends (CR LF or LF).
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The characters of the string pieces (quoted runs and "#" codes) at the
// start of `text`, and what follows them.
std::pair<std::u16string, std::string> StringPieces(std::string_view text) {
  std::u16string units;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '#') {
      unsigned code = 0;
      for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        code = code * 10 + static_cast<unsigned>(text[i] - '0');
      units += static_cast<char16_t>(code);
    } else if (text[i] == '\'') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '\'' && (i + 1 == text.size() || text[i + 1] != '\'')) break;
        if (text[i] == '\'') ++i;
        units += static_cast<unsigned char>(text[i]);
      }
      ++i;
    } else {
      break;
    }
  }
  return {units, std::string(text.substr(std::min(i, text.size())))};
}

// Why a line of a later version's text comes back otherwise: "byte-order
// mark" (the first line lost its mark), "string" (the same characters
// written otherwise: later versions write every byte above 126 as a "#"
// code), "float" (the same number written otherwise: later versions write 18
// digits after the point), "float to 15 digits" (a number of more digits,
// written with 15), else "other".
std::string LineDifference(const std::string& original, const std::string& back, bool first) {
  if (first && original == "\xEF\xBB\xBF" + back) return "byte-order mark";
  // The same indentation and property name, if any, then the value.
  std::size_t body = original.find_first_not_of(' ');
  if (const std::size_t equals = original.find(" = ");
      body != std::string::npos && original[body] != '\'' && original[body] != '#' &&
      equals != std::string::npos)
    body = equals + 3;
  if (body == std::string::npos || back.compare(0, body, original, 0, body) != 0) return "other";
  const std::string_view a = std::string_view{original}.substr(body);
  const std::string_view b = std::string_view{back}.substr(body);
  if (a.starts_with('\'') || a.starts_with('#'))
    return StringPieces(a) == StringPieces(b) ? "string" : "other";
  try {
    if (ParseFloat(a) == ParseFloat(b)) return "float";
    if (FloatText(ParseFloat(a)) == b) return "float to 15 digits";
  } catch (const EConvertError&) {
  }
  return "other";
}

// Later versions' text forms to binary in the encoding that matches them and
// back to text: how many come back byte for byte (line ends aside), and why
// each line of the others differs.
TEST(Corpus, LaterTextFormsComeBack) {
  SKIP_WITHOUT_CORPUS();
  int later = 0, identical = 0;
  std::map<std::string, std::set<std::string>> forms_by_difference;
  std::map<std::string, int> lines_by_difference;
  for (const auto& path : CorpusFiles("text")) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const std::string input = ReadFile(path.string());
    const TConvertOptions options = MatchingOptions(input);
    if (options.encoding == Encoding::Classic) continue;
    ++later;
    std::string binary, text;
    ASSERT_EQ(ConvertBytes(TextToBinary, input, binary, nullptr, options), "");
    ASSERT_EQ(ConvertBytes(BinaryToText, binary, text), "");
    const std::vector<std::string> before = LinesOf(input), after = LinesOf(text);
    ASSERT_EQ(before.size(), after.size());
    bool same = true;
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i] == after[i]) continue;
      same = false;
      const std::string kind = LineDifference(before[i], after[i], i == 0);
      EXPECT_NE(kind, "other") << "line " << i + 1 << ": " << before[i] << " / " << after[i];
      forms_by_difference[kind].insert(name);
      ++lines_by_difference[kind];
    }
    if (same) ++identical;
  }
  std::cout << "[ corpus   ] later versions' text forms: " << later
            << ", back byte for byte (line ends aside): " << identical << "\n";
  for (const auto& [kind, forms] : forms_by_difference)
    std::cout << "[ corpus   ]   " << kind << ": " << lines_by_difference[kind] << " lines in "
              << forms.size() << " forms\n";
}

}  // namespace
}  // namespace formfile
