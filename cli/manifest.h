#pragma once
// The manifest of a batch: tab-separated UTF-8 text whose first line names
// the columns, one pair a line.  The whole file is checked before any pair
// runs, so a fault in line 900 does not surface after hours of work.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace zorn::cli {

struct ManifestLine {
  int number = 0;  // line of the file, the header being line 1
  // Files resolved, missing columns filled from the command line; a pair
  // column leaves right empty, as a single run given one file does.
  CliOptions pair;

  // Every file the line writes.
  std::vector<std::string> Outputs() const;
};

// Parses the manifest's text; relative file names are taken from folder
// (empty: the current one).  Throws CliError (kBadArguments) naming the
// line and the column at fault.
std::vector<ManifestLine> ParseManifest(std::string_view text, const std::string& folder,
                                        const BatchOptions& batch);

// Reads and parses the file batch.manifest; its folder is the base of
// relative file names.
std::vector<ManifestLine> ReadManifest(const BatchOptions& batch);

}  // namespace zorn::cli
