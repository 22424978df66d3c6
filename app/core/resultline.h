// The pieces of one result line and their colours, as the log window and the
// command line show them: "PATH: conversie geslaagd." or
// "PATH: conversie niet geslaagd (REASON).".
#pragma once

#include <string>
#include <vector>

namespace vormflip {

enum class PieceColour { Default, Green, Red };

struct TLinePiece {
  std::string text;
  PieceColour colour;
};

// The pieces in order, without the line break (which takes the colour of the
// last piece: green after a success, the default after a failure).
inline std::vector<TLinePiece> ResultLinePieces(const std::string& path, bool success,
                                                const std::string& reason) {
  if (success)
    return {{path + ": ", PieceColour::Default}, {"conversie geslaagd.", PieceColour::Green}};
  return {{path + ": ", PieceColour::Default}, {"conversie ", PieceColour::Default},
          {"niet", PieceColour::Red},          {" geslaagd (", PieceColour::Default},
          {reason, PieceColour::Red},          {").", PieceColour::Default}};
}

}  // namespace vormflip
