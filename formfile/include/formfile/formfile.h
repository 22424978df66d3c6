// The public face of the form file library: the two conversions, the byte
// streams they work on, the options they take, the failure kinds they raise,
// the reader of form streams, the locale's settings and the letter case of
// names.
//
//   formfile::TFileStream in("Main.dfm", formfile::TFileStream::Mode::OpenRead);
//   formfile::TReplacingFileStream out("Main.dfm.txt");
//   formfile::ResourceToText(in, out);  // or TextToResource for the other way
//   out.Commit();  // only now does Main.dfm.txt take the new text
#pragma once

#include "formfile/asciitext.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/formreader.h"
#include "formfile/options.h"
#include "formfile/settings.h"
#include "formfile/stream.h"
#include "formfile/texttobinary.h"
