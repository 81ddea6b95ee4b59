// Any manifest for zorn-cli --batch: the input's bytes as the file's text,
// parsed with and without far and near from the command line.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/exit_codes.h"
#include "cli/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zorn::cli::BatchOptions batch;
  batch.manifest = "fuzz.tsv";
  for (const bool withDefaults : {false, true}) {
    batch.hasFar = batch.hasNear = withDefaults;
    try {
      zorn::cli::ParseManifest(text, "base", batch);
    } catch (const zorn::cli::CliError&) {
      // A refusal naming the line and column is the expected way out.
    }
  }
  return 0;
}
