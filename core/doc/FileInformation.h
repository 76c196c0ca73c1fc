#pragma once
// The rows of the "Datei Information" dialog for a wave file.

#include <string>
#include <utility>
#include <vector>

namespace faceton {

class Prompter;

// (label, value) in the dialog's order. A header that cannot be read is reported and leaves
// "Länge:" reading "Error Reading File".
std::vector<std::pair<std::string, std::string>> FileInformation(const std::string& path, Prompter& prompter);

} // namespace faceton
