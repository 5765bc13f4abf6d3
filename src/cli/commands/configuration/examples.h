// The example configuration files shown in the help of the commands that
// send configuration documents (to a gateway, or to a site).
#pragma once

#include <string>
#include <string_view>

namespace norvik::cli::commands::configuration {

// One configuration file per type, as users write them: "type", optional
// "meta", and the document under "settings". Every line break of the text is
// followed by a tab, so that the examples stand indented in help texts. The
// credentials in them are placeholders.
const std::string& AppSetExample();
const std::string& TimeExample();
const std::string& NetworkExample();
const std::string& EAPModeExample();

// A text with a tab after every line break.
std::string IndentForHelp(std::string_view text);

}  // namespace norvik::cli::commands::configuration
