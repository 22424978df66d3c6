// The main window's form: its form stream assembled by hand field by field,
// and the text form it converts to.
#pragma once

#include <string>

#include "bytes.h"

namespace testing_support {

// The main window's form stream, assembled by hand field by field.
inline std::string MainWindowBytes() {
  // Covers the four font properties that the form and the labels share, with only the colour
  // varying. Font.Style is left to the caller because the form's set is empty and a label's holds
  // fsBold. The height byte F5 is signed: 245 - 256 = -11, as in the text form.
  auto font = [](const char* color) {
    return Counted("Font.Charset") + Hex("07") + Counted("DEFAULT_CHARSET") +
           Counted("Font.Color") + Hex("07") + Counted(color) + Counted("Font.Height") +
           Hex("02 F5") + Counted("Font.Name") + Hex("06") + Counted("MS Sans Serif");
  };
  // Integers take one signed byte after 02 and two bytes, low byte first, after 03. Left is 07 01,
  // so 0x0107 = 263. ClientWidth 179 needs the wide form because B3 alone would read as -77. The
  // last 00 ends the form's own properties, so the labels must come after it.
  std::string bytes =
      "TPF0" + Counted("TForm1") + Counted("Form1") + Counted("Left") + Hex("03 07 01") +
      Counted("Top") + Hex("02 62") + Counted("BorderStyle") + Hex("07") + Counted("bsDialog") +
      Counted("Caption") + Hex("06") + Counted("Vormflip") + Counted("ClientHeight") +
      Hex("02 6E") + Counted("ClientWidth") + Hex("03 B3 00") + Counted("Color") + Hex("07") +
      Counted("clInfoBk") + font("clWindowText") + Counted("Font.Style") + Hex("0B 00") +
      Counted("FormStyle") + Hex("07") + Counted("fsStayOnTop") + Counted("OnCreate") + Hex("07") +
      Counted("FormCreate") + Counted("OnShow") + Hex("07") + Counted("FormShow") +
      Counted("PixelsPerInch") + Hex("02 60") + Counted("TextHeight") + Hex("02 0D") + Hex("00");
  // Hexadecimal twins of the decimal tops in MainWindowText: 08, 20, 38, 50 are 8, 32, 56, 80.
  // Change both lists together.
  const char* tops[] = {"08", "20", "38", "50"};
  for (int i = 0; i < 4; ++i) {
    // The 00 after fsBold is an empty name that ends the set. The closing 00 00 ends the label's
    // properties, then its empty list of children.
    bytes += Counted("TLabel") + Counted("Label" + std::to_string(i + 1)) + Counted("Left") +
             Hex("02 38") + Counted("Top") + Hex(std::string("02 ") + tops[i]) + Counted("Width") +
             Hex("02 20") + Counted("Height") + Hex("02 0D") + Counted("Alignment") + Hex("07") +
             Counted("taCenter") + Counted("AutoSize") + Hex("08") + Counted("Caption") +
             Hex("06") + Counted("Label1") + font("clRed") + Counted("Font.Style") + Hex("0B") +
             Counted("fsBold") + Hex("00") + Counted("ParentFont") + Hex("08") + Hex("00 00");
  }
  // Ends the form's list of children, after the last label.
  return bytes + Hex("00");
}

// The same stream inside its resource header, as the form file holds it.
inline std::string MainWindowResource() {
  const std::string stream = MainWindowBytes();
  std::string size;
  // Stores the length low byte first, counting the stream without its header: 0x0312 bytes would
  // give 12 03 00 00.
  for (int i = 0; i < 4; ++i) size.push_back(static_cast<char>(stream.size() >> (8 * i)));
  // The zero after TFORM1 ends the name, and the size must come directly before the stream it
  // measures.
  return Hex("FF 0A 00") + "TFORM1" + Hex("00 30 10") + size + stream;
}

// The text of the main window's form, line by line.
inline std::string MainWindowText() {
  std::string text =
      "object Form1: TForm1\r\n"
      "  Left = 263\r\n"
      "  Top = 98\r\n"
      "  BorderStyle = bsDialog\r\n"
      "  Caption = 'Vormflip'\r\n"
      "  ClientHeight = 110\r\n"
      "  ClientWidth = 179\r\n"
      "  Color = clInfoBk\r\n"
      "  Font.Charset = DEFAULT_CHARSET\r\n"
      "  Font.Color = clWindowText\r\n"
      "  Font.Height = -11\r\n"
      "  Font.Name = 'MS Sans Serif'\r\n"
      "  Font.Style = []\r\n"
      "  FormStyle = fsStayOnTop\r\n"
      "  OnCreate = FormCreate\r\n"
      "  OnShow = FormShow\r\n"
      "  PixelsPerInch = 96\r\n"
      "  TextHeight = 13\r\n";
  const char* tops[] = {"8", "32", "56", "80"};
  for (int i = 0; i < 4; ++i) {
    // Names run from Label1 to Label4 while every caption stays 'Label1', just as in the binary
    // stream.
    text += "  object Label" + std::to_string(i + 1) +
            ": TLabel\r\n"
            "    Left = 56\r\n"
            "    Top = " +
            std::string(tops[i]) +
            "\r\n"
            "    Width = 32\r\n"
            "    Height = 13\r\n"
            "    Alignment = taCenter\r\n"
            "    AutoSize = False\r\n"
            "    Caption = 'Label1'\r\n"
            "    Font.Charset = DEFAULT_CHARSET\r\n"
            "    Font.Color = clRed\r\n"
            "    Font.Height = -11\r\n"
            "    Font.Name = 'MS Sans Serif'\r\n"
            "    Font.Style = [fsBold]\r\n"
            "    ParentFont = False\r\n"
            "  end\r\n";
  }
  return text + "end\r\n";
}

}  // namespace testing_support
