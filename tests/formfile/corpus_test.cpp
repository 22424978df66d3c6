// Real form files from public repositories: every binary form that converts
// to text converts back, damaged ones and later versions fail where their
// damage stands, and every text form survives text -> binary -> text ->
// binary.
#include "corpus.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "canonical_stream.h"
#include "failure_place.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/texttobinary.h"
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
                         const std::string& in, std::string& out, TFailurePlace* place = nullptr) {
  TMemoryStream input, output;
  input.WriteBuffer(in.data(), in.size());
  input.SetPosition(0);
  std::string error;
  try {
    convert(input, output, {});
  } catch (const Exception& e) {
    error = e.Message();
    if (place != nullptr) *place = e.Place();
  }
  out = StreamBytes(output);
  return error;
}

// The outcome for one binary form file: "" when it converts to text and the
// text converts back to the file's form stream (byte for byte, or in the
// canonical encodings where the file uses others), else what went wrong.
std::string BinaryRoundTrip(const std::string& file, bool& identical) {
  std::string text;
  if (std::string error = ConvertBytes(ResourceToText, file, text); !error.empty())
    return "to text: " + error;
  if (text.size() < 5 || text.substr(text.size() - 5) != "end\r\n") return "text not ended";
  TMemoryStream whole;
  whole.WriteBuffer(file.data(), file.size());
  whole.SetPosition(0);
  SkipResourceHeader(whole);
  const std::string stream = file.substr(static_cast<std::size_t>(whole.Position()));
  std::string back;
  if (std::string error = ConvertBytes(TextToBinary, text, back); !error.empty())
    return "back: " + error;
  identical = back == stream.substr(0, back.size());
  if (identical || back == testing_support::Canonical(stream)) return "";
  return "back, but different";
}

// Binary forms written by later versions of the format: they hold value tags
// above 14 (17, 18, 20) where a value is due, which this format does not
// have. Each fails to convert to text at such a tag.
const std::set<std::string> kLaterVersions = {
    "bravesoftdz__DelphiSave__afiliaciones_comisiones_unManEntidadGranOrganizador.dfm",
    "bravesoftdz__DelphiSave__alertas_abm_unManAlertas.dfm",
    "bravesoftdz__DelphiSave__comunes_forms_unABMAgendaBaseEvento.dfm",
    "bravesoftdz__DelphiSave__comunes_forms_unManATE_TIPOEVENTO.dfm",
    "bravesoftdz__DelphiSave__dinerarias_unPrincipal.dfm",
    "bravesoftdz__DelphiSave__redpres_UnConsTlgCartas.dfm",
};

TEST(Corpus, EveryBinaryFormThatConvertsComesBack) {
  SKIP_WITHOUT_CORPUS();
  int identical_count = 0, canonical_count = 0;
  for (const auto& path : CorpusFiles("binary")) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const std::string file = ReadFile(path.string());
    if (kLaterVersions.count(name) != 0) {
      std::string text;
      TFailurePlace place;
      EXPECT_EQ(ConvertBytes(ResourceToText, file, text, &place), "Invalid property value");
      ASSERT_EQ(place.unit, TFailurePlace::Unit::Byte);
      ASSERT_LT(place.number, static_cast<std::int64_t>(file.size()));
      const auto tag = static_cast<unsigned char>(file[static_cast<std::size_t>(place.number)]);
      EXPECT_TRUE(tag >= 15 && tag <= 21) << "tag " << int{tag};
      continue;
    }
    bool identical = false;
    const std::string outcome = BinaryRoundTrip(file, identical);
    EXPECT_EQ(outcome, "");
    if (outcome.empty()) ++(identical ? identical_count : canonical_count);
  }
  std::cout << "[ corpus   ] binary forms back byte for byte: " << identical_count
            << ", back in canonical encodings: " << canonical_count << "\n";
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

// Text forms that do not make both round trips unchanged, with the reason.
const std::string kByteOrderMark = "OBJECT expected on line 1";  // EF BB BF before "object"
const std::string kFloatsComeBackAsText = "back in canonical encodings";  // see below
const std::map<std::string, std::string> kTextFailures = {
    // A UTF-8 byte-order mark is three character tokens where "object" is due.
    {"JAM-Software__Virtual-TreeView__Tests_VTCellSelectionTests.VisibilityForm.dfm",
     kByteOrderMark},
    {"marcosgregori__Gestwin-Delphi__Client_Gdm00_a_usr.dfm", kByteOrderMark},
    {"marcosgregori__Gestwin-Delphi__Client_Gdm70_a_lmp.dfm", kByteOrderMark},
    // "inline" frames (later versions): after the properties only object,
    // inherited or end may come, and among properties "inline" is taken for a
    // property name that lacks its "=".
    {"bravesoftdz__DelphiSave__adminanalisis_unMoldeAbmAnalisis.dfm",
     "OBJECT expected on line 592"},
    {"bravesoftdz__DelphiSave__archivo_new_unFrmConsultaCarpetas.dfm",
     "OBJECT expected on line 92"},
    {"bravesoftdz__DelphiSave__comunes_forms_unManCEN_ENCUESTA.dfm", "OBJECT expected on line 233"},
    {"bravesoftdz__DelphiSave__emision_cliente_unFrmEmpresasCodSiniestrados.dfm",
     "OBJECT expected on line 162"},
    {"bravesoftdz__DelphiSave__hys_unManFrecuenciaVisita.dfm", "OBJECT expected on line 125"},
    {"bravesoftdz__DelphiSave__hys_viejo_unInfInvestigacionAccidentes.dfm",
     "''='' expected on line 27"},
    {"bravesoftdz__DelphiSave__redpres_unAutSelPorSiniestro.dfm", "OBJECT expected on line 121"},
    {"bravesoftdz__DelphiSave__redpres_unManPrestador.dfm", "''='' expected on line 33"},
    {"bravesoftdz__DelphiSave__sic_unABMDelegacionTareas.dfm", "OBJECT expected on line 495"},
    {"bravesoftdz__DelphiSave__usuarios_unGestionSistemas.dfm", "OBJECT expected on line 820"},
    {"delphidabbler__codesnip__Src_FrHiliterPrefs.dfm", "OBJECT expected on line 83"},
    // "#" codes above 255: later versions write Unicode characters this way,
    // which no byte of this format holds.
    {"marcosgregori__Gestwin-Delphi__Client_Gdm10_Dashboard_p_con.dfm",
     "Character code out of range on line 41"},
    {"marcosgregori__Gestwin-Delphi__Lib_Custom_EMSDataExport_Source_QExport4Dialog.dfm",
     "Character code out of range on line 11001"},
    {"pyscripter__pyscripter__Source_dmCommands.dfm", "Character code out of range on line 2012"},
    {"tu204f__delphi__library_message_UnitMessageDlgForm.dfm",
     "Character code out of range on line 57"},
    {"tu204f__delphi__project_quik_script_UnitMainForm.dfm",
     "Character code out of range on line 24"},
    {"tu204f__delphi__sample_doc_db_sample_db_UnitMainForm.dfm",
     "Character code out of range on line 25"},
    {"tu204f__delphi__sample_quik_rsi_20.06.2024_UnitMainForm.dfm",
     "Character code out of range on line 30"},
    {"tu204f__delphi__sample_test_task_alta_soft_UnitMainForm.dfm",
     "Character code out of range on line 4"},
    {"tu204f__delphi__sample_traders_app_UnitMainForm.dfm",
     "Character code out of range on line 4"},
    {"tu204f__delphi__sample_websocket_tmp_4_Unit4.dfm", "Character code out of range on line 64"},
    {"zhugecaomao__DelphiSourceCodeCollection__Delphi_CLogin.dfm",
     "Character code out of range on line 6"},
    {"zhugecaomao__DelphiSourceCodeCollection__Delphi_HOTEL_Unit3.dfm",
     "Character code out of range on line 6"},
    {"zhugecaomao__DelphiSourceCodeCollection__Delphi_source_server_ufrmEmpView.dfm",
     "Character code out of range on line 7"},
    {"zhugecaomao__DelphiSourceCodeCollection__Delphi_u06e004_MainForm.dfm",
     "Character code out of range on line 6"},
    {"zhugecaomao__DelphiSourceCodeCollection__V1.0_Client_u630eb4_uf6f576_Untwarn_limit.dfm",
     "Character code out of range on line 5"},
    {"zhugecaomao__DelphiSourceCodeCollection__V1.0_MainFrom_ClientContract.dfm",
     "Character code out of range on line 4"},
    {"zhugecaomao__DelphiSourceCodeCollection__u65f13f_LfSoftHotel_Program_C_Jzfltj.dfm",
     "Character code out of range on line 6"},
    {"zhugecaomao__DelphiSourceCodeCollection__u65f13f_LfSoftHotel_Program_C_Ygkf.dfm",
     "Character code out of range on line 6"},
    {"zhugecaomao__DelphiSourceCodeCollection__u792781_UDM.dfm",
     "Character code out of range on line 920"},
    // Floats whose text has a point but a whole value (1.0) come back as
    // integers, and ones with more than 15 digits come back as their 15-digit
    // value: the second binary then equals the first in canonical encodings.
    {"alberteije__T2TiERP-1-Delphi__paf_PAF-ECF_ACBr_Fontes_ACBrNFe_ACBrNFeDANFeQRRetrato.dfm",
     kFloatsComeBackAsText},
    {"alberteije__T2TiERP-1-Delphi__paf_PAFECF_Desenvolvimento_Configurador_UConfiguracao.dfm",
     kFloatsComeBackAsText},
    {"marcosgregori__Gestwin-Delphi__Client_Gdm30_l_cap.dfm", kFloatsComeBackAsText},
    {"osmanobr__Projetos-Delphi__GeraDanfe_UnitMae.dfm", kFloatsComeBackAsText},
    {"osmanobr__Projetos-Delphi__curvaABC_UCurvaABC.dfm", kFloatsComeBackAsText},
};

TEST(Corpus, TextFormsSurviveTwoRoundTrips) {
  SKIP_WITHOUT_CORPUS();
  int converted = 0;
  for (const auto& path : CorpusFiles("text")) {
    const std::string name = path.filename().string();
    std::string first, text, second, outcome;
    if (std::string error = ConvertBytes(TextToBinary, ReadFile(path.string()), first);
        !error.empty()) {
      outcome = error;
    } else if (error = ConvertBytes(BinaryToText, first, text); !error.empty()) {
      outcome = "to text: " + error;
    } else if (error = ConvertBytes(TextToBinary, text, second); !error.empty()) {
      outcome = "back: " + error;
    } else if (first != second) {
      outcome = second == testing_support::Canonical(first) ? "back in canonical encodings"
                                                            : "back, but different";
    }
    const auto listed = kTextFailures.find(name);
    EXPECT_EQ(outcome, listed == kTextFailures.end() ? "" : listed->second) << name;
    if (outcome.empty()) ++converted;
  }
  std::cout << "[ corpus   ] text forms through two round trips: " << converted << "\n";
}

}  // namespace
}  // namespace formfile
