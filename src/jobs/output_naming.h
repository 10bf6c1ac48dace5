// How the second command line names what it writes: the output beside the
// input with its extension replaced, unless --output names it; a table's
// constant named by --name, or else after the output's stem. And why it will
// not write an output, said before the input is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// `input` with the extension of its last path element replaced by
// `extension` (or `extension` added when it has none): art/logo.png gives
// art/logo.bas. A gzipped bitmap font loses both its extensions:
// fonts/jis.pcf.gz gives fonts/jis.bas (so do .bdf.gz, in any case).
std::string output_beside(std::string_view input, std::string_view extension);

// The constant's name for a table written to `output`: `name` when given,
// else the output's stem with every character other than an ASCII letter,
// digit or underscore replaced by `_`. False, with the reason in `problem`,
// when that does not begin with a letter or `name` is not such a name.
bool constant_name(std::string_view output, const std::optional<std::string>& name, std::string& constant,
                   std::string& problem);

// Why the output `output` of `input` cannot be written: a folder stands
// there, the user may not write the file there, or it is the input itself (in
// the job's words, `the_input_itself`). Empty when nothing stands in the way.
std::string output_refusal(const std::string& output, const std::string& input, std::string_view the_input_itself);
