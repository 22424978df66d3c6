// The standard streams of the command-line mode: text for people, with
// colours where the terminal takes them, and bytes for pipelines. One
// implementation per platform.
#pragma once

#include <string_view>

#include "formfile/stream.h"

namespace vormflip {

// Gives a windowed program started from a console the standard streams that
// its starter did not hand it, on the console of its parent process. Started
// with redirected streams, or by a program without a console, it keeps what
// it has. Nothing to do on POSIX systems, where every program has them.
void AttachParentConsole();

// Holds each standard stream that the starter closed with a file that fails
// every use in that stream's direction, so that no file the program opens
// takes its number and receives what is meant for it (or passes for it): a
// closed standard output stays a failure to write. Nothing to do on Windows,
// where no handle takes a standard stream's place.
void HoldClosedStandardStreams();

// Writes text meant to be read to standard output or standard error. On a
// Windows console it goes in as characters, so that any name shows as it is
// (UTF-8 text; bytes that are not UTF-8 are taken in the ANSI code page);
// everywhere else, and when redirected, as its bytes (UTF-8 on Windows).
// False when not all of it went out (a full disk, a closed stream); a
// windowed Windows program started without any standard stream writes
// nowhere, which is no failure.
bool WriteOutput(std::string_view text);
bool WriteError(std::string_view text);

// Whether result lines on standard output get colours: it is a terminal, or a
// Windows console that takes virtual-terminal sequences, and NO_COLOR is
// unset or empty.
bool OutputTakesColours();

// Whether standard error is a terminal (on Windows a console), where a
// progress line can be written over.
bool ErrorIsTerminal();

// Standard input and output as they are, for bytes: nothing translates line
// ends or characters.
formfile::FileHandle StandardInputHandle();
formfile::FileHandle StandardOutputHandle();

}  // namespace vormflip
