// A switch of TReplacingFileStream for the tests of the way it takes on file
// systems that cannot make a file without a name.
#pragma once

namespace formfile {

// Whether new files are made without a name where the file system allows
// (the default). Off, every new file has a temporary name until its commit.
void SetUnnamedReplacements(bool allowed);

}  // namespace formfile
